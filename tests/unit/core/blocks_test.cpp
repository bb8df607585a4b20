// The block catalogue: every kind of id's glyph, colours, toughness and name.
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

// Checks the block catalogue by id: one table drives blockInfo and isSolid, another drives
// itemName. The ids run from -32768 to 32767 and include gaps such as 22 and -17, because the
// lookups have to give a defined answer for an id that no block uses. The catalogue supplies how a
// block looks and is mined, while its name comes from a text table handed in by the caller.
struct CatalogueCase {
    int id;
    const char* glyph; // nullptr: nothing is printed
    // Eight bits are not enough: ids 8 and 15 have 0x18E6 and 0x1887. It is compared only for ids
    // with a glyph.
    std::uint16_t attribute;
    Mining mining;
    // In these cases it is above zero for Mining::Row and zero for the other kinds.
    int toughness;
};

TEST(Blocks, CatalogueAnswersForEveryKindOfId) {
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
        const BlockInfo& info = blockInfo(c.id);
        if (c.glyph) {
            // An unexpected null glyph ends the test here, so the ids after it are not tried in
            // that run.
            ASSERT_NE(info.glyph, nullptr);
            // The characters are compared, not the pointers, so the catalogue may keep its own
            // copy of the string.
            EXPECT_STREQ(info.glyph, c.glyph);
            EXPECT_EQ(info.attribute, c.attribute);
        } else {
            EXPECT_EQ(info.glyph, nullptr);
        }
        EXPECT_EQ(info.mining, c.mining);
        EXPECT_EQ(info.toughness, c.toughness);
        // Solidity depends on the sign of the id alone: 22 and 1000 have no glyph and are solid
        // all the same, while air, 0, and the negative ids are not.
        EXPECT_EQ(isSolid(c.id), c.id > 0);
    }
}

TEST(Blocks, ItemNamesComeFromTheTextTable) {
    TextTable text{};
    // Each entry holds its own index, so a returned name tells which entry was read.
    for (int i = 0; i < 105; ++i) text[i] = "entry" + std::to_string(i);
    // Ids and entries do not run in step throughout: 5 takes entry 62, before 63 for id 1, then 8
    // to 14 take 69 to 75, and 15 jumps to 81. Having a glyph does not give an id a name: 4, 16
    // and 999 are drawn but are unknown_item.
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
