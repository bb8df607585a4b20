/*
 * Exercises the random generator, the starting game state, grid memory, language files, data
 * folder lookup and the block catalogue through direct calls, comparing results with fixed
 * expected values. Tests that load languages first build a ScratchDirectory and then use relative
 * paths such as Languages/Long.txt, so that object has to live until the last load. Most of the
 * language tests load one name into a table that already holds text, then check which entries
 * changed and which were kept. The list messageEntries ties the tests on shipped wording to the
 * tests on falling back to English.
 */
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

// Reseeds before drawing, because the generator keeps its state between calls with no handle to
// pass around. Two calls with the same seed therefore give the same list, whatever other tests
// drew before. A count of 0 gives an empty list but still reseeds.
std::vector<int> draws(std::uint32_t seed, int count) {
    game::srand(seed);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(game::rand());
    return out;
}

TEST(Random, MatchesTheClassicRunTimeSequences) {
    // These are the values of the well-known generator that sets state to state * 214013 + 2531011
    // and returns bits 16 to 30. Seed 1 gives 2745024 first, and 2745024 >> 16 is 41.
    EXPECT_EQ(draws(1, 5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
    // This seed shows that the top bit is dropped: the first state is 2644521496, which shifted
    // right by 16 is 40352, and without bit 15 that leaves 7584.
    EXPECT_EQ(draws(12345, 5), (std::vector<int>{7584, 19164, 25795, 22125, 5828}));
}

TEST(Random, DrawsStayWithinFifteenBits) {
    // The largest 32-bit seed would come out negative if it were held as a signed number somewhere
    // and shifted, which the lower bound below would catch.
    game::srand(0xFFFFFFFFu);
    for (int i = 0; i < 100000; ++i) {
        const int draw = game::rand();
        // ASSERT ends the test at the first draw out of range, where EXPECT could print up to
        // 100000 failures. The upper bound 32767 is 2 to the 15th, less one.
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, 32767);
    }
}

TEST(GameState, StartsWithTheDocumentedValues) {
    // Nothing is assigned before the checks, so each value has to come from the type's own
    // initialisation. Changing a default there means changing it here too.
    const GameState state;
    EXPECT_EQ(state.Version, "Vorndale Beta 1.2.2");
    EXPECT_TRUE(state.running);
    EXPECT_TRUE(state.gamerunning);
    EXPECT_TRUE(state.mode);
    EXPECT_FALSE(state.drawInventory);
    EXPECT_EQ(state.Xsize, 0);
    EXPECT_EQ(state.language, "English");
    EXPECT_EQ(state.seed, 0u);
    EXPECT_EQ(state.PosX, 2500);
    EXPECT_EQ(state.PosY, 255);
    EXPECT_EQ(state.viewDistance, 6);
    EXPECT_EQ(state.sleepTime, 10);
    EXPECT_EQ(state.mineSpeed, 5000);
    EXPECT_EQ(state.wasdmode, 0);
    EXPECT_TRUE(state.reScreen);
    EXPECT_FALSE(state.exit);
    EXPECT_EQ(state.loadMap[4][0], -3);
    EXPECT_EQ(state.loadMap[5][1], -3);
    EXPECT_EQ(state.loadMap[6][4], -3);
    EXPECT_EQ(state.loadMap[0][0], -4);
    EXPECT_EQ(state.loadMap[9][9], -2);
    // The table starts without wording; entries get their text only when a language file is
    // loaded.
    for (const std::string& entry : state.text) EXPECT_TRUE(entry.empty());
}

TEST(GameState, PerWorldResetLeavesTheRunSettings) {
    // Each member is first moved off its starting value, otherwise a reset that did nothing would
    // pass. The first four must return to their defaults, for example mineSpeed from 10000 to
    // 5000, while viewDistance keeps 9 instead of going back to 6.
    GameState state;
    state.chosenSlot = 7;
    state.wasdmode = 2;
    state.mineSpeed = 10000;
    state.menuRunning = false;
    state.viewDistance = 9;
    state.drawInventory = true;
    resetPerWorldState(state);
    EXPECT_EQ(state.chosenSlot, 0);
    EXPECT_EQ(state.wasdmode, 0);
    EXPECT_EQ(state.mineSpeed, 5000);
    EXPECT_TRUE(state.menuRunning);
    EXPECT_EQ(state.viewDistance, 9);
    EXPECT_TRUE(state.drawInventory);
}

TEST(GameState, FreshWorldIsAirAddressedByColumn) {
    // The argument is the number of columns; the height is the constant Ysize for every world.
    World world = allocateWorld(40);
    ASSERT_EQ(world.columns.size(), 40u);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < Ysize; ++y) ASSERT_EQ(world.map()[x][y], 0);
    // Writes through the two-index view and reads from the flat storage, so both must share the
    // same memory. Column x starts at x * Ysize, which puts column 3, row 7 at 3 * Ysize + 7. Code
    // that walks cells directly depends on this order; stored row by row, the cell would be at 7 *
    // 40 + 3 = 283.
    world.map()[3][7] = 5;
    EXPECT_EQ(world.cells[3 * Ysize + 7], 5);
}

TEST(GridMemory, ZeroedWholeAndApartForAnySize) {
    // Sizes below, at and past the point where whole 2 MiB pages are mapped,
    // most of them not a whole number of pages. Each allocation is filled to
    // its last byte; none may reach into another.
    const std::size_t page = std::size_t{2} << 20;
    // Keeps the size beside each pointer because freeGridMemory has to be given both.
    std::vector<std::pair<unsigned char*, std::size_t>> taken;
    // Four pages, 8388608 bytes, is the turning point, so it is tried one byte below, exactly, and
    // one byte above. The two largest sizes end in the middle of a page.
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, 4 * page - 1, 4 * page, 4 * page + 1,
                                    5 * page + 12345, 9 * page + 600}) {
        auto* memory = static_cast<unsigned char*>(allocateGridMemory(bytes));
        ASSERT_NE(memory, nullptr) << bytes;
        // Only sizes from four pages upwards promise a start on a 2 MiB boundary; for 4 * page - 1
        // and smaller no alignment is checked.
        if (bytes >= 4 * page) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % page, 0u) << bytes << " starts on a page";
        }
        EXPECT_TRUE(std::all_of(memory, memory + bytes, [](unsigned char c) { return c == 0; })) << bytes;
        // The mark is taken before the block joins the list, so block i is filled with i + 1, from
        // 1 to 7. It is never 0, and so cannot be mistaken for untouched memory.
        std::fill(memory, memory + bytes, static_cast<unsigned char>(taken.size() + 1));
        taken.emplace_back(memory, bytes);
    }
    // Frees blocks 0, 2, 4 and 6 while 1, 3 and 5 are still in use. If a release gave back more
    // than its own block, a neighbour's marks would be lost or reading them would crash in the
    // loop below.
    for (std::size_t i = 0; i < taken.size(); i += 2) freeGridMemory(taken[i].first, taken[i].second);
    for (std::size_t i = 1; i < taken.size(); i += 2) {
        const auto [memory, bytes] = taken[i];
        const auto mark = static_cast<unsigned char>(i + 1);
        EXPECT_TRUE(std::all_of(memory, memory + bytes, [&](unsigned char c) { return c == mark; })) << bytes;
        freeGridMemory(memory, bytes);
    }
    // Rounding this size up to whole 2 MiB pages would wrap around to 0 and look like a tiny
    // request. The call has to report failure with a null pointer and must not throw.
    EXPECT_EQ(allocateGridMemory(SIZE_MAX - 4096), nullptr) << "a size past the address space";
}

TEST(GameState, EmptySlot) {
    // An empty slot is a full item record, not a gap: it carries id 0 and count 0 and draws two
    // spaces, the same two-character width that the catalogue glyphs have.
    const InventorySlot slot = emptySlot();
    EXPECT_EQ(slot.itemName, "air");
    EXPECT_EQ(slot.itemID, 0);
    EXPECT_EQ(slot.itemCount, 0);
    EXPECT_TRUE(slot.stackable);
    EXPECT_EQ(slot.displayColor, 7);
    EXPECT_EQ(slot.displayStruct, "  ");
}

// One file body, written byte for byte, and what loading it over a table full of "old" must leave
// behind. An index mapped to "" means the entry was emptied, while a missing index means it was
// not touched.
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
    // The break after l49 starts one more line, which is empty, so entry 50 is overwritten with
    // nothing. Entries 51 to 104 lie past the end of the file and stay as they were.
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
        // A new directory for each case keeps the file of one case from reaching the next.
        ScratchDirectory scratch;
        scratch.write("Languages/Test.txt", c.contents);
        TextTable text;
        // A filler that is not empty lets the check tell an entry the loader emptied from one it
        // skipped.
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
    // Entry 0 stays empty although English can be loaded here, as the next step shows: an unknown
    // language does not bring in the English one.
    EXPECT_TRUE(text[0].empty());
    loadLanguagefile(text, "English");
    // Copied out before the next load, which works on the same table and could otherwise change
    // the value it is compared with.
    const std::string english = text[1];
    loadLanguagefile(text, "Klingon");
    EXPECT_EQ(text[1], english);
}

TEST(TextTable, ANameThatIsAPathOrHiddenReadsNoFile) {
    ScratchDirectory scratch(true);
    // Both decoys really exist, so an unchanged table shows that the name was refused and not
    // merely that nothing was found. Joined without a check, "../secret" would become
    // Languages/../secret.txt and reach this file.
    scratch.write("secret.txt", "SECRET\n");
    scratch.write("Languages/.hidden.txt", "HIDDEN\n");
    TextTable text{};
    loadLanguagefile(text, "English");
    // A copy of the whole table, so that a change in even one entry shows when the two are
    // compared below.
    const TextTable english = text;
    for (const char* name : {"../secret", ".hidden", "..", "sub/English", "..\\secret", "/etc/passwd"}) {
        loadLanguagefile(text, name);
        EXPECT_TRUE(text == english) << name;
        EXPECT_FALSE(languageNameIsAFileName(name)) << name;
    }
    // The counterpart to the refusals above: an ordinary name has to pass, or a check that refused
    // everything would go unnoticed.
    EXPECT_TRUE(languageNameIsAFileName("Polski"));
}

TEST(TextTable, OnlyRegularFilesAreReadAndOnlySoFar) {
    ScratchDirectory scratch(true);
    // Opening a FIFO for reading normally waits until something opens it for writing. Nothing does
    // so here, so a loader that simply opened the file would hang the test.
    ASSERT_EQ(mkfifo("Languages/Fifo.txt", 0644), 0);
    // The link leads to a device that never ends and never yields a line break, so neither the end
    // of the file nor the end of a line would stop a reader.
    std::filesystem::create_symlink("/dev/zero", "Languages/Zero.txt");
    // An entry of 5,000 letters of two bytes each is cut at a letter's start.
    std::string longLine;
    // The letter takes two bytes in UTF-8, so the line is 10000 bytes long.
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
    // The cut falls exactly at the limit, since an even number of bytes holds whole letters. The
    // first four bytes checked next are therefore two letters.
    EXPECT_EQ(text[0].size(), maxLanguageLineBytes);
    EXPECT_EQ(text[0].substr(0, 4), "łł");
    // What is left of the overlong line is skipped up to its break. If reading went on from the
    // cut, the remainder would land in entry 1.
    EXPECT_EQ(text[1], "second");
    // This load has to follow the one of Long, because the check on entry 1 relies on "second"
    // still being there. The file's first line alone is 3145728 bytes, so the reader stops before
    // any second line.
    loadLanguagefile(text, "Huge");
    EXPECT_EQ(text[0], std::string(maxLanguageLineBytes, 'x'));
    EXPECT_EQ(text[1], "second") << "the file ends at the bound, within its first line";
}

TEST(DataPaths, TheFolderTheGameStartsFromIsNotSearched) {
    // Both arguments are plain paths that need not exist. The second result is the folder of the
    // executable, and the third is that folder's parent plus share/vorndale: /opt/game/bin leads
    // to /opt/game/share/vorndale. The comparison also fixes the order of the search.
    EXPECT_EQ(gameDataFolders("/home/p/.local/share/vorndale", "/opt/game/bin/vorndale"),
              (std::vector<std::string>{"/home/p/.local/share/vorndale", "/opt/game/bin",
                                        "/opt/game/share/vorndale"}));
}

TEST(TextTable, ShippedLanguagesNameEveryUsedEntry) {
    ScratchDirectory scratch(true);
    // Entries 62 to 65, 68 to 75 and 81 are the ones that the item name test below expects for
    // block ids. Indexes left out of this list may be empty in a shipped file without failing
    // here.
    const std::vector<int> used = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                   18, 19, 27, 28, 62, 63, 64, 65, 68, 69, 70, 71, 72, 73, 74, 75, 81};
    for (const char* language : {"English", "Polski", "Deutsch"}) {
        SCOPED_TRACE(language);
        // Counts line breaks in the raw file, since the loaded table would not show a surplus
        // line. The temporary stream lives until the whole expression is done, and a file that
        // cannot be opened counts 0.
        EXPECT_EQ(std::count(std::istreambuf_iterator<char>(
                                 std::ifstream("Languages/" + std::string(language) + ".txt").rdbuf()),
                             std::istreambuf_iterator<char>(), '\n'),
                  105);
        TextTable text{};
        loadLanguagefile(text, language);
        for (const int entry : used) EXPECT_FALSE(text[entry].empty()) << "entry " << entry;
    }
}

// Indexes into the language table for the wording the two tests below check. It is kept by hand: a
// new message is covered by them only once it is added here.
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
        // Reads the file directly, because a table filled by loadLanguagefile would hide a gap
        // with English text. With too few lines, at() throws and the test fails instead of reading
        // past the end.
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        for (const int entry : messageEntries)
            EXPECT_FALSE(lines.at(entry).empty()) << language << " " << entry;
        loadLanguagefile(tables[language], language);
    }
    // Runs after all three tables are loaded. A message equal to the English one counts as
    // untranslated, so wording that happens to match in two languages has to differ in some way.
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
    // Entry 1 reads "Graj", entry 24 is empty and the other 103 read "x", which makes the file's
    // own text easy to tell from text filled in from English.
    for (int i = 0; i < 105; ++i) original += (i == 1 ? "Graj" : i == 24 ? "" : "x") + std::string("\n");
    scratch.write("Languages/Old.txt", original);
    scratch.write("Languages/Short.txt", "a\nb\n");
    for (const char* language : {"Old", "Short"}) {
        SCOPED_TRACE(language);
        TextTable text{};
        loadLanguagefile(text, language);
        EXPECT_EQ(text[messageEntry::inventoryFull], english[messageEntry::inventoryFull]);
        // Text that a file does supply wins over the fallback: Old has an "x" at this entry and
        // keeps it, while Short ends long before it and gets the English wording.
        EXPECT_EQ(text[messageEntry::loadFailed],
                  language == std::string("Old") ? "x" : english[messageEntry::loadFailed]);
        for (const int entry : messageEntries) EXPECT_FALSE(text[entry].empty()) << entry;
    }
    // The fallback is the English file's own wording.
    TextTable fallback{};
    // Short has text of its own only for entries 0 and 1, so every message has to come out exactly
    // as in English.
    loadLanguagefile(fallback, "Short");
    for (const int entry : messageEntries) EXPECT_EQ(fallback[entry], english[entry]) << entry;
}

// Expected answers for one block id. The attribute is compared only when there is a glyph, and it
// needs 16 bits for values such as 0x18E6. In the table below only Mining::Row goes with a
// toughness other than 0.
struct CatalogueCase {
    int id;
    const char* glyph; // nullptr: nothing is printed
    std::uint16_t attribute;
    Mining mining;
    int toughness;
};

TEST(Blocks, CatalogueAnswersForEveryKindOfId) {
    // Besides the known ids, the table probes the gaps and edges around them. Unlisted positive
    // ids such as 22, 998 and 1000 answer NoRow, and unlisted negative ones down to -32768 answer
    // Passable, both without a glyph. Id 7 has no glyph either, yet is NotMineable.
    const std::vector<CatalogueCase> cases = {
        {0, "  ", 0x96, Mining::Passable, 0},      {1, "  ", 0x82, Mining::Row, 120},
        {2, "  ", 0x64, Mining::Row, 50},          {3, "  ", 0x28, Mining::Row, 55},
        {4, "++", 0x80, Mining::NotMineable, 0},   {5, "{}", 0x2F, Mining::Row, 20},
        {6, "  ", 0xE6, Mining::Row, 30},          {7, nullptr, 0, Mining::NotMineable, 0},
        {8, "  ", 0x18E6, Mining::Row, 70},        {9, "--", 0xA2, Mining::Row, 20},
        {10, "##", 0x80, Mining::Row, 130},        {11, "##", 0x87, Mining::Row, 130},
        {12, "##", 0x8E, Mining::Row, 130},        {13, "##", 0x8B, Mining::Row, 140},
        {14, "##", 0x86, Mining::Row, 140},        {15, "||", 0x1887, Mining::NoRow, 0},
        {16, "\xCE\xCE", 0x87, Mining::NoRow, 0},  {17, "\xCA\xCA", 0x87, Mining::NoRow, 0},
        {18, "\xCB\xCB", 0x87, Mining::NoRow, 0},  {19, nullptr, 0, Mining::NoRow, 0},
        {20, nullptr, 0, Mining::NoRow, 0},        {21, "\xC5\xC5", 0x96, Mining::NoRow, 0},
        {22, nullptr, 0, Mining::NoRow, 0},        {998, nullptr, 0, Mining::NoRow, 0},
        {999, "++", 0x94, Mining::NotMineable, 0}, {1000, nullptr, 0, Mining::NoRow, 0},
        {-1, nullptr, 0, Mining::Passable, 0},     {-4, nullptr, 0, Mining::Passable, 0},
        {-5, "  ", 0x1F, Mining::Passable, 0},     {-6, "x ", 0x9A, Mining::Passable, 0},
        {-7, "vV", 0x9A, Mining::Passable, 0},     {-10, "V ", 0x9A, Mining::Passable, 0},
        {-11, "..", 0x9C, Mining::Passable, 0},    {-12, "x ", 0x96, Mining::Passable, 0},
        {-14, " v", 0x96, Mining::Passable, 0},    {-16, "V ", 0x96, Mining::Passable, 0},
        {-17, nullptr, 0, Mining::Passable, 0},    {-32768, nullptr, 0, Mining::Passable, 0},
    };
    for (const CatalogueCase& c : cases) {
        SCOPED_TRACE(c.id);
        // The lookup has to return a valid entry for any id, so callers need no range check of
        // their own.
        const BlockInfo& info = blockInfo(c.id);
        if (c.glyph) {
            ASSERT_NE(info.glyph, nullptr);
            EXPECT_STREQ(info.glyph, c.glyph);
            EXPECT_EQ(info.attribute, c.attribute);
        } else {
            EXPECT_EQ(info.glyph, nullptr);
        }
        EXPECT_EQ(info.mining, c.mining);
        EXPECT_EQ(info.toughness, c.toughness);
        // Solidity follows from the sign alone, not from having a glyph: id 7 prints nothing and
        // is solid, id -5 is drawn and is not.
        EXPECT_EQ(isSolid(c.id), c.id > 0);
    }
}

TEST(Blocks, ItemNamesComeFromTheTextTable) {
    TextTable text{};
    // Each entry spells its own index, so a wrong lookup shows which entry was read.
    for (int i = 0; i < 105; ++i) text[i] = "entry" + std::to_string(i);
    // The mapping is not a fixed offset: id 1 reads entry 63, but id 5 reads 62 and id 6 reads 68.
    // Ids without a name of their own, air among them, give "unknown_item" whatever the table
    // holds.
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "entry63"},        {2, "entry64"},          {3, "entry65"},        {5, "entry62"},
        {6, "entry68"},        {8, "entry69"},          {9, "entry70"},        {10, "entry71"},
        {11, "entry72"},       {12, "entry73"},         {13, "entry74"},       {14, "entry75"},
        {15, "entry81"},       {0, "unknown_item"},     {4, "unknown_item"},   {7, "unknown_item"},
        {16, "unknown_item"},  {21, "unknown_item"},    {999, "unknown_item"}, {-5, "unknown_item"},
        {-11, "unknown_item"}, {32767, "unknown_item"},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(itemName(id, text), name) << id;
}

} // namespace
