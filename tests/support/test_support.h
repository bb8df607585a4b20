// Shared helpers of the tests: a scratch working directory and hand-made
// worlds.
#pragma once

#include "core/game_state.h"

#include <filesystem>
#include <string>
#include <vector>

// Creates an empty directory, makes it the working directory for the life of
// the object, and optionally copies the game's Languages/ and Structures/.
class ScratchDirectory {
  public:
    explicit ScratchDirectory(bool withGameData = false);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& relativePath, const std::string& contents) const;
    std::string read(const std::string& relativePath) const;

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// A world of the given width: border in row 0 and the edge columns, bedrock in
// row 299, air elsewhere, and solid stone from `groundRow` down.
World makeWorld(int width, int groundRow = 200);

// How many cells of the loading picture are revealed.
int revealedCells(const LoadMap& picture);

// The English text table of the game.
TextTable englishText();

// One step of tests/support/replay_script.txt: a session of play on the world of seed
// 42, 300 columns wide, that the journal tests kill and replay.
struct ScriptStep {
    // How many entries the journal gains with it.
    int entries = 0;
    // Its last key mines a block (keys sent meanwhile would be dropped).
    bool mines = false;
    std::string keys;
};
std::vector<ScriptStep> replayScript();
// The keys of steps [from, to).
std::string scriptKeys(const std::vector<ScriptStep>& steps, std::size_t from, std::size_t to);
// How many journal entries steps [0, to) make.
int scriptEntries(const std::vector<ScriptStep>& steps, std::size_t to);
// The save an uninterrupted run of `keys` gives: the world of the script made
// in the new world dialog (in a scratch directory of its own), the keys
// played, Escape.
std::string uninterruptedScriptSave(const std::string& keys);
// The journal entries in a journal's text (0 when it is none).
std::size_t journalEntriesIn(const std::string& journalText);

// A text with each CR LF as LF: Windows writes its save files with CR LF,
// Linux and the browser with LF, and the worlds they hold are the same.
std::string withLineFeeds(const std::string& text);
// Whether every line break of a text is CR LF (and there is at least one).
bool everyLineBreakIsCrLf(const std::string& text);
