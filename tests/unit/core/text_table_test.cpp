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

// Writes language files of many shapes into a scratch folder, loads them with loadLanguagefile and
// compares the table that results. A load works on a table that may already hold text, so several
// tests put known text in it first, to tell an entry that was left alone from one that was emptied
// or replaced. The later tests read the shipped languages and share one list of message entries,
// to check that each language words them itself and that a file lacking them gets the English
// wording.
struct LanguageFileCase {
    const char* description;
    std::string contents;
    // Expected entries: index -> text; every other entry must read "old".
    std::map<int, std::string> changed;
};

TEST(TextTable, LoadingRulesForEveryFileShape) {
    std::string full;
    std::map<int, std::string> allLines;
    // Each line holds its own number, so an entry that lands one place too early or too late shows
    // up as a mismatch.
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
    // A final line break starts one more line, which is empty: fifty lines fill entries 0 to 49,
    // and the break after the last one empties entry 50.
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
        // A new folder for each case, so that no case can read the file of the one before.
        ScratchDirectory scratch;
        scratch.write("Languages/Test.txt", c.contents);
        TextTable text;
        // The marker that shows which entries the load did not write. An empty table could not
        // tell an entry that was skipped from one that was emptied.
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
    // Still empty after the failed load: a missing file does not bring in the English text for
    // entry 0, which the shipped English file does have.
    EXPECT_TRUE(text[0].empty());
    loadLanguagefile(text, "English");
    const std::string english = text[1];
    loadLanguagefile(text, "Klingon");
    EXPECT_EQ(text[1], english);
}

TEST(TextTable, ANameThatIsAPathOrHiddenReadsNoFile) {
    ScratchDirectory scratch(true);
    // Two of the names below would lead to a file that exists, this one and the hidden one, so for
    // them an unchanged table shows that the name was refused. The other names lead to no file the
    // test made, and there the check of languageNameIsAFileName is what tells a refusal from a
    // file that is merely missing.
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
    // An ordinary name has to pass, or a function that refused everything would satisfy the loop
    // above.
    EXPECT_TRUE(languageNameIsAFileName("Polski"));
}

TEST(TextTable, OnlyRegularFilesAreReadAndOnlySoFar) {
    ScratchDirectory scratch(true);
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a loader
    // that simply opened it would hang the test, not fail it.
    ASSERT_EQ(mkfifo("Languages/Fifo.txt", 0644), 0);
    // Reading this gives zero bytes without end and never a line break, so a loader that followed
    // the link and read a whole line would not come back.
    std::filesystem::create_symlink("/dev/zero", "Languages/Zero.txt");
    // An entry of 5,000 letters of two bytes each is cut at a letter's start.
    std::string longLine;
    // The letter takes two bytes in UTF-8, so the line is 10,000 bytes long, more than an entry
    // may hold.
    for (int i = 0; i < 5000; ++i) longLine += "ł";
    scratch.write("Languages/Long.txt", longLine + "\nsecond\n");
    // A file of many megabytes is read only as far as a language file reaches.
    scratch.write("Languages/Huge.txt", std::string(3 << 20, 'x') + "\nafter\n");
    TextTable text{};
    loadLanguagefile(text, "English");
    const TextTable english = text;
    // Both must behave like a missing file: the load returns and the table keeps its English text.
    for (const char* name : {"Fifo", "Zero"}) {
        loadLanguagefile(text, name);
        EXPECT_TRUE(text == english) << name;
    }
    loadLanguagefile(text, "Long");
    // The entry can fill the bound exactly because each letter takes two bytes and the bound is
    // even; an odd bound would end it one byte short.
    EXPECT_EQ(text[0].size(), maxLanguageLineBytes);
    EXPECT_EQ(text[0].substr(0, 4), "łł");
    // The rest of the long line is dropped, not carried over into the next entry.
    EXPECT_EQ(text[1], "second");
    // Loaded on top of the "Long" table on purpose. The break after the 3,145,728 letters lies
    // beyond what is read, so "after" is never reached and entry 1 keeps the "second" of the load
    // before. Loading the two in the other order would break the last check.
    loadLanguagefile(text, "Huge");
    EXPECT_EQ(text[0], std::string(maxLanguageLineBytes, 'x'));
    EXPECT_EQ(text[1], "second") << "the file ends at the bound, within its first line";
}

// Every line of a shipped file, as the loader reads it.
std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

TEST(TextTable, ShippedLanguagesNameEveryUsedEntryAndNoOther) {
    ScratchDirectory scratch(true);
    const std::vector<int> used = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                   18, 19, 27, 28, 62, 63, 64, 65, 68, 69, 70, 71, 72, 73, 74, 75, 81};
    for (const char* language : {"English", "Polski", "Deutsch"}) {
        SCOPED_TRACE(language);
        const std::vector<std::string> lines = linesOf("Languages/" + std::string(language) + ".txt");
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(languageFileLines));
        for (int entry = 0; entry < languageFileLines; ++entry)
            EXPECT_EQ(lines[static_cast<std::size_t>(entry)].empty(),
                      std::find(used.begin(), used.end(), entry) == used.end())
                << "entry " << entry;
        EXPECT_EQ(linesOf("Languages/" + std::string(language) + ".game.txt").size(),
                  static_cast<std::size_t>(gameMessageLines));
    }
}

TEST(TextTable, TheGamesOwnMessagesAreInEveryLanguage) {
    ScratchDirectory scratch(true);
    std::map<std::string, TextTable> tables;
    for (const char* language : {"English", "Polski", "Deutsch"}) {
        // Each file words them itself, not through the English fallback.
        const std::vector<std::string> lines = linesOf("Languages/" + std::string(language) + ".game.txt");
        for (std::size_t line = 0; line < lines.size(); ++line)
            EXPECT_FALSE(lines[line].empty()) << language << " line " << line + 1;
        loadLanguagefile(tables[language], language);
    }
    for (int entry = languageFileLines; entry < textTableSize; ++entry) {
        EXPECT_FALSE(tables["English"][entry].empty()) << entry;
        EXPECT_NE(tables["Polski"][entry], tables["English"][entry]) << entry;
        EXPECT_NE(tables["Deutsch"][entry], tables["English"][entry]) << entry;
    }
}

TEST(TextTable, MessagesComeFromTheGamesOwnFileAndEnglishWhereALineIsMissing) {
    ScratchDirectory scratch(true);
    TextTable english{};
    loadLanguagefile(english, "English");
    TextTable polish{};
    loadLanguagefile(polish, "Polski");
    // A language file made for another copy of the game: 105 lines, with its
    // own words in the lines this game does not use, and no file of this
    // game's messages. None of its unused lines is shown: the messages are
    // English, whichever language was in place before.
    std::string original;
    for (int i = 0; i < 105; ++i) original += (i == 1 ? "Graj" : "ORIGINAL " + std::to_string(i)) + "\n";
    scratch.write("Languages/Old.txt", original);
    // A game's file of two lines, the second empty: the first is its own,
    // the others English.
    scratch.write("Languages/Short.txt", "a\nb\n");
    scratch.write("Languages/Short.game.txt", "own width message\n\n");
    for (const char* language : {"Old", "Short"}) {
        SCOPED_TRACE(language);
        TextTable text = polish;
        loadLanguagefile(text, language);
        const bool shortFile = language == std::string("Short");
        for (int entry = languageFileLines; entry < textTableSize; ++entry) {
            if (shortFile && entry == messageEntry::widthRefused) continue;
            EXPECT_EQ(text[entry], english[entry]) << entry;
        }
        EXPECT_EQ(text[1], shortFile ? "b" : "Graj");
        EXPECT_EQ(text[messageEntry::widthRefused],
                  shortFile ? "own width message" : english[messageEntry::widthRefused]);
    }
    // A language with no file at all changes nothing, its messages neither.
    TextTable text = polish;
    loadLanguagefile(text, "Klingon");
    EXPECT_TRUE(text == polish);
}

} // namespace
