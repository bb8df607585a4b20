/*
 * Gives tests a throwaway working directory, small hand-built worlds and a scripted session of
 * play that can be cut at any step. A scratch directory moves the whole process into itself, so
 * relative paths such as "Saves/w.txtsave" resolve there until its destructor moves back. Because
 * the working directory is shared by the process, nested scratch directories must end in the
 * reverse order of their making. The script helpers count steps with the same half-open bounds, so
 * the keys of a prefix can be matched with the journal entries it makes.
 */
#include "test_support.h"

#include "core/blocks.h"
#include "core/game.h"
#include "core/text_table.h"
#include "persistence/journal.h"
#include "virtual_console.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Every game the tests start keeps its worlds in the directory it starts in
// (a scratch directory), never in the data directory of whoever runs them.
const bool worldsStayInTheScratchDirectory = setenv("VORNDALE_DATA_DIR", ".", 1) == 0;
} // namespace

ScratchDirectory::ScratchDirectory(bool withGameData) {
    static std::atomic<int> counter{0};
    previous_ = fs::current_path();
    // The process id keeps test programs running at once apart, and the counter keeps directories
    // of one process apart: process 812 gets vorndale-test-812-0, then vorndale-test-812-1.
    path_ = fs::temp_directory_path() /
            ("vorndale-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // Process ids are used again, so a directory left by an ended process may already have this
    // name.
    fs::remove_all(path_);
    fs::create_directories(path_);
    if (withGameData) {
        const fs::path source = VORNDALE_SOURCE_DIR;
        fs::copy(source / "data/Languages", path_ / "Languages", fs::copy_options::recursive);
        fs::copy(source / "data/Structures", path_ / "Structures", fs::copy_options::recursive);
    }
    fs::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
    // A destructor must not throw, so failures go into this code. The process leaves the directory
    // before it is removed.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& relativePath, const std::string& contents) const {
    const fs::path file = path_ / relativePath;
    fs::create_directories(file.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when this returns.
    std::ofstream(file, std::ios::binary) << contents;
}

std::string ScratchDirectory::read(const std::string& relativePath) const {
    std::ifstream file(path_ / relativePath, std::ios::binary);
    std::ostringstream contents;
    // A file that is missing and one that is empty both read as "".
    contents << file.rdbuf();
    return contents.str();
}

World makeWorld(int width, int groundRow) {
    World world = allocateWorld(width);
    for (int x = 0; x < width; ++x) {
        // Stone goes in first and the borders overwrite it. The edge loop below stops short of the
        // last row, so the bottom corners stay bedrock.
        for (int y = groundRow; y < Ysize; ++y) world.columns[x][y] = 1;
        world.columns[x][0] = worldBorderId;
        world.columns[x][Ysize - 1] = bedrockId;
    }
    for (int y = 1; y < Ysize - 1; ++y) {
        world.columns[0][y] = worldBorderId;
        world.columns[width - 1][y] = worldBorderId;
    }
    return world;
}

TextTable englishText() {
    ScratchDirectory scratch(true);
    TextTable text{};
    loadLanguagefile(text, "English");
    return text;
}

int revealedCells(const LoadMap& picture) {
    int count = 0;
    for (const auto& row : picture)
        for (const std::int16_t cell : row) count += cell >= 0;
    return count;
}

std::vector<ScriptStep> replayScript() {
    std::ifstream file(std::string(VORNDALE_SOURCE_DIR) + "/tests/support/replay_script.txt");
    std::vector<ScriptStep> steps;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        ScriptStep step;
        std::size_t used = 0;
        // The number ends at the first character that is no digit: "3m abc" gives 3 entries, used
        // 1, mines true and the keys "abc".
        step.entries = std::stoi(line, &used);
        step.mines = line[used] == 'm';
        for (std::size_t i = line.find(' ') + 1; i < line.size(); ++i) {
            // Only a backslash followed by r becomes Enter; any other backslash is kept as a key.
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'r') {
                step.keys += '\r';
                ++i;
            } else {
                step.keys += line[i];
            }
        }
        steps.push_back(step);
    }
    return steps;
}

std::string scriptKeys(const std::vector<ScriptStep>& steps, std::size_t from, std::size_t to) {
    std::string keys;
    for (std::size_t i = from; i < to && i < steps.size(); ++i) keys += steps[i].keys;
    return keys;
}

int scriptEntries(const std::vector<ScriptStep>& steps, std::size_t to) {
    int entries = 0;
    for (std::size_t i = 0; i < to && i < steps.size(); ++i) entries += steps[i].entries;
    return entries;
}

std::string uninterruptedScriptSave(const std::string& keys) {
    ScratchDirectory scratch(true);
    // The opening answers are the name w, the seed 42 and the width 300. The hex escape ends
    // before the w, which is no hex digit.
    VirtualConsole console("\rw\r42\r300\r" + keys + "\x1Bw\r");
    GameState state;
    playGame(state);
    return scratch.read("Saves/w.txtsave");
}

std::size_t journalEntriesIn(const std::string& journalText) {
    const std::optional<JournalContents> journal = parseJournal(journalText);
    return journal ? journal->entries.size() : 0;
}

std::string withLineFeeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Only a CR directly before an LF is dropped, so a lone CR stays and "a\r\r\n" becomes
    // "a\r\n".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

bool everyLineBreakIsCrLf(const std::string& text) {
    std::size_t breaks = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1), ++breaks)
        if (at == 0 || text[at - 1] != '\r') return false;
    return breaks > 0;
}
