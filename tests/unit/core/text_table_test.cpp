// The text table: the loading rules for every shape of language file, the
// game's own messages in every language and their English fallback.
#include "core/blocks.h"
#include "core/game_state.h"
#include "core/random.h"
#include "core/text_table.h"
#include "platform/data_paths.h"
#include "platform/memory.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace {

struct LanguageFileCase {
    const char* description;
    std::string contents;
    // Expected entries: index -> text; every other entry must read "old".
    std::map<int, std::string> changed;
};

TEST(TextTable, LoadingRulesForEveryFileShape) {
    std::string full;
    std::map<int, std::string> allLines;
    for (int i = 0; i < 105; ++i) {
        full += "line" + std::to_string(i) + "\n";
        allLines[i] = "line" + std::to_string(i);
    }
    std::string fifty;
    std::map<int, std::string> fiftyLines;
    for (int i = 0; i < 50; ++i) {
        fifty += "l" + std::to_string(i) + "\n";
        fiftyLines[i] = "l" + std::to_string(i);
    }
    fiftyLines[50] = "";
    std::map<int, std::string> fiftyNoBreak = fiftyLines;
    fiftyNoBreak.erase(50);

    const std::vector<LanguageFileCase> cases = {
        {"105 lines with a final line break", full, allLines},
        {"105 lines without a final line break", full.substr(0, full.size() - 1), allLines},
        {"extra lines after the 105th are not read", full + "extra\nmore\n", allLines},
        {"50 lines ending with a line break empty entry 50", fifty, fiftyLines},
        {"50 lines without a final line break", fifty.substr(0, fifty.size() - 1), fiftyNoBreak},
        {"an empty file empties entry 0 only", "", {{0, ""}}},
        {"CRLF line ends are not part of the entry", "a\r\nb \r\n", {{0, "a"}, {1, "b "}, {2, ""}}},
        {"spaces at either end belong to the entry", "  Play  \n", {{0, "  Play  "}, {1, ""}}},
    };
    for (const LanguageFileCase& c : cases) {
        SCOPED_TRACE(c.description);
        ScratchDirectory scratch;
        scratch.write("Languages/Test.txt", c.contents);
        TextTable text;
        text.fill("old");
        loadLanguagefile(text, "Test");
        for (int i = 0; i < 105; ++i) {
            const auto expected = c.changed.find(i);
            ASSERT_EQ(text[i], expected == c.changed.end() ? "old" : expected->second) << "entry " << i;
        }
    }
}

TEST(TextTable, MissingFileKeepsThePreviousLanguage) {
    ScratchDirectory scratch(true);
    TextTable text{};
    loadLanguagefile(text, "Klingon");
    EXPECT_TRUE(text[0].empty());
    loadLanguagefile(text, "English");
    const std::string english = text[1];
    loadLanguagefile(text, "Klingon");
    EXPECT_EQ(text[1], english);
}

TEST(TextTable, ANameThatIsAPathOrHiddenReadsNoFile) {
    ScratchDirectory scratch(true);
    scratch.write("secret.txt", "SECRET\n");
    scratch.write("Languages/.hidden.txt", "HIDDEN\n");
    TextTable text{};
    loadLanguagefile(text, "English");
    const TextTable english = text;
    for (const char* name : {"../secret", ".hidden", "..", "sub/English", "..\\secret", "/etc/passwd"}) {
        loadLanguagefile(text, name);
        EXPECT_TRUE(text == english) << name;
        EXPECT_FALSE(languageNameIsAFileName(name)) << name;
    }
    EXPECT_TRUE(languageNameIsAFileName("Polski"));
}

TEST(TextTable, OnlyRegularFilesAreReadAndOnlySoFar) {
    ScratchDirectory scratch(true);
    ASSERT_EQ(mkfifo("Languages/Fifo.txt", 0644), 0);
    std::filesystem::create_symlink("/dev/zero", "Languages/Zero.txt");
    // An entry of 5,000 letters of two bytes each is cut at a letter's start.
    std::string longLine;
    for (int i = 0; i < 5000; ++i) longLine += "ł";
    scratch.write("Languages/Long.txt", longLine + "\nsecond\n");
    // A file of many megabytes is read only as far as a language file reaches.
    scratch.write("Languages/Huge.txt", std::string(3 << 20, 'x') + "\nafter\n");
    TextTable text{};
    loadLanguagefile(text, "English");
    const TextTable english = text;
    for (const char* name : {"Fifo", "Zero"}) {
        loadLanguagefile(text, name);
        EXPECT_TRUE(text == english) << name;
    }
    loadLanguagefile(text, "Long");
    EXPECT_EQ(text[0].size(), maxLanguageLineBytes);
    EXPECT_EQ(text[0].substr(0, 4), "łł");
    EXPECT_EQ(text[1], "second");
    loadLanguagefile(text, "Huge");
    EXPECT_EQ(text[0], std::string(maxLanguageLineBytes, 'x'));
    EXPECT_EQ(text[1], "second") << "the file ends at the bound, within its first line";
}

TEST(TextTable, ShippedLanguagesNameEveryUsedEntry) {
    ScratchDirectory scratch(true);
    const std::vector<int> used = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                   18, 19, 27, 28, 62, 63, 64, 65, 68, 69, 70, 71, 72, 73, 74, 75, 81};
    for (const char* language : {"English", "Polski", "Deutsch"}) {
        SCOPED_TRACE(language);
        EXPECT_EQ(std::count(std::istreambuf_iterator<char>(
                                 std::ifstream("Languages/" + std::string(language) + ".txt").rdbuf()),
                             std::istreambuf_iterator<char>(), '\n'),
                  textTableSize);
        TextTable text{};
        loadLanguagefile(text, language);
        for (const int entry : used) EXPECT_FALSE(text[entry].empty()) << "entry " << entry;
    }
}

const std::vector<int> messageEntries = {messageEntry::widthRefused,
                                         messageEntry::loadFailed,
                                         messageEntry::saveFailed,
                                         messageEntry::previousSaveKept,
                                         messageEntry::inventoryFull,
                                         messageEntry::listNotWritten,
                                         messageEntry::listedAtNextStart,
                                         messageEntry::nameNotAFile,
                                         messageEntry::nothingWritten,
                                         messageEntry::terminalTooSmall,
                                         messageEntry::smallerViewDistance,
                                         messageEntry::widthTooLarge,
                                         messageEntry::worldTooLarge,
                                         messageEntry::nameTaken,
                                         messageEntry::nameRefused,
                                         messageEntry::nameOpenElsewhere,
                                         messageEntry::worldOpenElsewhere,
                                         messageEntry::autosaveFailed,
                                         messageEntry::loadOutOfMemory,
                                         messageEntry::worldsMovedFrom,
                                         messageEntry::pressAnyKey,
                                         messageEntry::nameCannotBePlayed,
                                         messageEntry::terminalHas,
                                         messageEntry::helpHint,
                                         messageEntry::helpTitle,
                                         messageEntry::helpKeysOfPlay,
                                         messageEntry::helpLeftRight,
                                         messageEntry::helpUp,
                                         messageEntry::helpDown,
                                         messageEntry::helpModes,
                                         messageEntry::helpInventory,
                                         messageEntry::helpScreenshot,
                                         messageEntry::helpTeleport,
                                         messageEntry::helpGive,
                                         messageEntry::helpThisHelp,
                                         messageEntry::helpLeave,
                                         messageEntry::helpActionModes,
                                         messageEntry::worldCannotBeOpened,
                                         messageEntry::journalNotSaved,
                                         messageEntry::journalRecovered,
                                         messageEntry::journalSavedWithThem,
                                         messageEntry::journalDamagedEnd,
                                         messageEntry::journalRestKept,
                                         messageEntry::journalSetAside,
                                         messageEntry::journalReplayedTwice,
                                         messageEntry::journalIsFolder,
                                         messageEntry::journalIsSpecialFile,
                                         messageEntry::journalIsLink,
                                         messageEntry::journalOpensAsSaved,
                                         messageEntry::recordingSetAside,
                                         messageEntry::recordingBegunAgain,
                                         messageEntry::recordingNotBegun,
                                         messageEntry::recordingFailed,
                                         messageEntry::journalFailed,
                                         messageEntry::helpWalking,
                                         messageEntry::helpMining,
                                         messageEntry::helpBuilding,
                                         messageEntry::nameAir,
                                         messageEntry::nameWater,
                                         messageEntry::nameBedrock,
                                         messageEntry::nameWorldBorder,
                                         messageEntry::nameGrassTuft,
                                         messageEntry::nameDeadGrassTuft,
                                         messageEntry::nameCactusFlower,
                                         messageEntry::nameDoubleCross,
                                         messageEntry::nameDoubleTeeUp,
                                         messageEntry::nameDoubleTeeDown,
                                         messageEntry::nameSingleCross,
                                         messageEntry::helpInInventory,
                                         messageEntry::helpInScreenshot,
                                         messageEntry::helpBlocks,
                                         messageEntry::helpGoBack,
                                         messageEntry::helpScroll};

TEST(TextTable, TheGamesOwnMessagesAreInEveryLanguage) {
    ScratchDirectory scratch(true);
    std::map<std::string, TextTable> tables;
    for (const char* language : {"English", "Polski", "Deutsch"}) {
        // Each file words them itself, not through the English fallback.
        std::ifstream file("Languages/" + std::string(language) + ".txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        for (const int entry : messageEntries)
            EXPECT_FALSE(lines.at(entry).empty()) << language << " " << entry;
        loadLanguagefile(tables[language], language);
    }
    for (const int entry : messageEntries) {
        EXPECT_NE(tables["Polski"][entry], tables["English"][entry]) << entry;
        EXPECT_NE(tables["Deutsch"][entry], tables["English"][entry]) << entry;
    }
}

TEST(TextTable, AFileWithoutTheMessagesFallsBackToEnglishWording) {
    ScratchDirectory scratch(true);
    TextTable english{};
    loadLanguagefile(english, "English");
    // A player's own language file of the original 105 lines, the unused
    // ones empty; and one that stops after 20 lines.
    std::string original;
    for (int i = 0; i < 105; ++i) original += (i == 1 ? "Graj" : i == 24 ? "" : "x") + std::string("\n");
    scratch.write("Languages/Old.txt", original);
    scratch.write("Languages/Short.txt", "a\nb\n");
    for (const char* language : {"Old", "Short"}) {
        SCOPED_TRACE(language);
        TextTable text{};
        loadLanguagefile(text, language);
        EXPECT_EQ(text[messageEntry::inventoryFull], english[messageEntry::inventoryFull]);
        EXPECT_EQ(text[messageEntry::loadFailed],
                  language == std::string("Old") ? "x" : english[messageEntry::loadFailed]);
        for (const int entry : messageEntries) EXPECT_FALSE(text[entry].empty()) << entry;
    }
    // The fallback is the English file's own wording.
    TextTable fallback{};
    loadLanguagefile(fallback, "Short");
    for (const int entry : messageEntries) EXPECT_EQ(fallback[entry], english[entry]) << entry;
}

} // namespace
