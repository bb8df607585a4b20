// Blocks told apart without colour: the glyph sets, in the help's legend, in
// the world and the inventory, and play without any colour.
#include "console/block_glyphs.h"
#include "console/console.h"
#include "console/text_width.h"
#include "console/world_view.h"
#include "core/blocks.h"
#include "core/text_table.h"
#include "menus/help_screen.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Puts the default looks back whatever a test chose.
struct LooksInForce {
    LooksInForce(BlockGlyphs glyphs, bool colour) {
        useBlockGlyphs(glyphs);
        useColour(colour);
    }
    ~LooksInForce() {
        useBlockGlyphs(BlockGlyphs::Catalogue);
        useColour(true);
    }
};

// The names of the legend's 24 blocks.
const int legendNames[] = {62,
                           63,
                           64,
                           65,
                           68,
                           69,
                           70,
                           71,
                           72,
                           73,
                           74,
                           75,
                           81,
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
                           messageEntry::nameSingleCross};

// The two characters before each block's name in the help, as plain text.
std::vector<std::string> legendGlyphs(const VirtualConsole& console, const TextTable& text) {
    std::vector<std::string> glyphs;
    for (const int entry : legendNames) {
        const std::string name = " " + text[static_cast<std::size_t>(entry)];
        bool found = false;
        for (int y = 0; y < 30 && !found; ++y) {
            const std::string row = console.row(y);
            const std::size_t at = row.find(name);
            if (at == std::string::npos || at < 2) continue;
            const int column = displayWidth(row.substr(0, at)).value_or(0);
            glyphs.push_back(console.text(column - 2, y, 2));
            found = true;
        }
        EXPECT_TRUE(found) << name;
    }
    return glyphs;
}

TEST(BlockGlyphs, NoTwoBlocksOfTheLegendLookAlikeInPlainTextInEitherSet) {
    ScratchDirectory scratch(true);
    const TextTable text = englishText();
    std::set<char32_t> codePage;
    for (int byte = 0; byte < 256; ++byte) codePage.insert(codePage437(static_cast<unsigned char>(byte)));
    // and the pictures its control bytes show, the suits among them
    for (const char32_t picture : {U'\u2665', U'\u2666', U'\u2663', U'\u2660'}) codePage.insert(picture);
    for (const BlockGlyphs set : {BlockGlyphs::Unicode, BlockGlyphs::Ascii}) {
        SCOPED_TRACE(set == BlockGlyphs::Unicode ? "Unicode" : "ASCII");
        LooksInForce looks(set, true);
        VirtualConsole console;
        console.setTerminalSize(80, 30);
        EXPECT_THROW(helpScreen(text), TerminationRequest);
        const std::vector<std::string> glyphs = legendGlyphs(console, text);
        ASSERT_EQ(glyphs.size(), std::size(legendNames));
        const std::set<std::string> distinct(glyphs.begin(), glyphs.end());
        EXPECT_EQ(distinct.size(), glyphs.size());
        EXPECT_EQ(distinct.count("&&"), 0u) << "nothing looks like the player";
        for (const std::string& glyph : glyphs) {
            EXPECT_EQ(displayWidth(glyph), 2) << glyph;
            // Only characters every console font has: code page 437's, and
            // in the ASCII set printable ASCII alone.
            std::size_t at = 0;
            while (at < glyph.size()) {
                const int length = std::max(1, utf8SequenceLength(static_cast<unsigned char>(glyph[at])));
                char32_t ch =
                    static_cast<unsigned char>(glyph[at]) & (length == 1 ? 0x7F : 0xFF >> (length + 1));
                for (int i = 1; i < length; ++i)
                    ch = ch << 6 | (static_cast<unsigned char>(glyph[at + i]) & 0x3F);
                at += static_cast<std::size_t>(length);
                EXPECT_TRUE(codePage.count(ch)) << glyph;
                if (set == BlockGlyphs::Ascii) {
                    EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << glyph;
                }
            }
        }
        // The ores read as ores: one mark, and a number each.
        for (int ore = 10; ore <= 14; ++ore) {
            const std::string glyph = blockLook(ore).glyph;
            EXPECT_EQ(glyph.back(), static_cast<char>('1' + ore - 10));
            EXPECT_EQ(glyph.substr(0, glyph.size() - 1),
                      std::string(blockLook(10).glyph).substr(0, glyph.size() - 1));
        }
    }
    // Without glyphs the catalogue's looks hold, and the ores are alike.
    EXPECT_STREQ(blockLook(10).glyph, "##");
    EXPECT_STREQ(blockLook(11).glyph, "##");
    EXPECT_STREQ(blockLook(1).glyph, "  ");
    EXPECT_EQ(blockLook(1).attribute, 0x82);
}

TEST(BlockGlyphs, TheWorldAndTheInventoryShowTheGlyphsAndNoColourWithoutIt) {
    World world = makeWorld(100, 103);
    world.map()[51][100] = 12; // gold ore beside the player
    world.map()[49][100] = waterId;
    InventorySlots inventory{};
    inventory.fill(emptySlot());
    // A slot as a save keeps it: the catalogue's look.
    inventory[0] = InventorySlot{"Stone", 1, 5, true, 0x82, "  "};
    const TextTable text = englishText();
    for (const bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "no colour");
        LooksInForce looks(BlockGlyphs::Ascii, colour);
        VirtualConsole console;
        bool drawInventory = false;
        bool reScreen = false;
        draw(world.map(), text, 50, 100, 6, world.width, "Vorndale Beta 1.2.2", drawInventory, 0, inventory,
             0, reScreen, world.biomes());
        EXPECT_EQ(console.text(20, 9, 6), "~~&&$3");
        EXPECT_EQ(console.text(22, 12, 2), "##") << "stone under the ground";
        EXPECT_EQ(console.row(17), "                    |##5 |");
        std::set<std::uint16_t> attributes;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x) attributes.insert(console.attributeAt(x, y));
        if (colour)
            EXPECT_EQ(console.attributeAt(24, 9), 0x8E);
        else
            EXPECT_EQ(attributes, std::set<std::uint16_t>{0x07});
    }
    // The slot itself, as a save writes it, is unchanged.
    EXPECT_EQ(inventory[0].displayStruct, "  ");
}

} // namespace
