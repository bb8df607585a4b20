#include "core/text_table.h"

#include <fstream>

void loadLanguagefile(TextTable& text, std::string language) {
    std::ifstream file("Languages/" + language + ".txt");
    for (std::string& entry : text) {
        // std::getline empties its target before it reads, but not once the
        // stream has failed: so the first read past the end of a file whose
        // last line ends with a line break yields an empty entry, and every
        // later entry (or all of them, when the file is missing) keeps what it
        // held before.
        if (!std::getline(file, entry)) continue;
        if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    }
}
