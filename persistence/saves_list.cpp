#include "persistence/saves_list.h"

#include <fstream>

namespace {

bool readName(std::istream& in, std::string& name) {
    if (!std::getline(in, name)) return false;
    if (!name.empty() && name.back() == '\r') name.pop_back();
    return true;
}

} // namespace

std::vector<std::string> readSavesList() {
    std::vector<std::string> names;
    std::ifstream file(savesListPath);
    std::string name;
    while (readName(file, name))
        if (!name.empty()) names.push_back(name);
    return names;
}

bool savesListContains(const std::string& worldName) {
    std::ifstream file(savesListPath);
    std::string name;
    while (readName(file, name))
        if (name == worldName) return true;
    return false;
}

bool appendToSavesList(const std::string& worldName) {
    std::ofstream file(savesListPath, std::ios::app);
    file << '\n' << worldName;
    file.flush();
    return static_cast<bool>(file);
}
