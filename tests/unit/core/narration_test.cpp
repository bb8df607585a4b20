// What a screen reader is told on every screen and after each key of play:
// the position, the action mode, the blocks on each side, above and below by
// their names, the chosen slot, and what was mined; in the player's language.
#include "core/blocks.h"
#include "core/game.h"
#include "core/narration.h"
#include "core/text_table.h"
#include "play_fixture.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Narration, SaysWhereThePlayerIsAndWhatIsAround) {
    ScratchDirectory scratch(true);
    PlayFixture play;
    play.cell(9, 199) = -11;
    play.cell(11, 199) = waterId;
    play.inventory[3] = InventorySlot{"", 6, 12, true, 0xE6, "  "};
    for (const auto& [language, said] :
         {std::pair<std::string, std::string>{
              "English", "X: 10 Y: 199. Mining mode. \u2190 Cactus flower. \u2192 Water. \u2191 Air. "
                         "\u2193 Stone. Sand \u00D712."},
          {"Deutsch", "X: 10 Y: 199. Abbaumodus. \u2190 Kaktusbl\u00FCte. \u2192 Wasser. \u2191 Luft. \u2193 "
                      "Stein. Sand "
                      "\u00D712."}}) {
        SCOPED_TRACE(language);
        TextTable text{};
        loadLanguagefile(text, "English");
        loadLanguagefile(text, language);
        EXPECT_EQ(playNarration(play.world.map(), text, 10, 199, play.world.width, 1, play.inventory, 3),
                  said);
    }
    // At the world's edge, what lies beyond is its border; an empty slot is not said.
    const TextTable text = englishText();
    EXPECT_EQ(playNarration(play.world.map(), text, 0, 10, play.world.width, 0, play.inventory, 0),
              "X: 0 Y: 10. Walking mode. \u2190 World border. \u2192 Air. \u2191 World border. \u2193 World "
              "border.");
}

// What a screen reader hears while a player makes a world, walks, mines a
// block, opens the inventory and leaves: each screen says what it is, each
// key what it did, and nothing is said twice over.
TEST(Narration, EveryScreenSaysWhatItIsAndEveryKeyWhatItDid) {
    ScratchDirectory scratch(true);
    VirtualConsole console("\ralpha\r42\r60\rdddLsEL\x1B");
    GameState state;
    EXPECT_EQ(playGame(state), 0);
    const std::vector<std::string> expected = {
        "Vorndale. Play, 1 of 4.",
        "Name your world:",
        "Seed (a number, or r for a random one):",
        "World width (3 to 1000000 columns):",
        "Creating your world...",
        "Shaping the land...",
        "Growing plants and trees...",
        "Your world is ready!",
        "X: 30 Y: 107. Walking mode. \u2190 Air. \u2192 Grass block. \u2191 Air. \u2193 Grass block.",
        "X: 31 Y: 106. Walking mode. \u2190 Air. \u2192 Grass tuft. \u2191 Air. \u2193 Grass block.",
        "X: 32 Y: 106. Walking mode. \u2190 Grass tuft. \u2192 Grass block. \u2191 Air. \u2193 Grass block.",
        "X: 33 Y: 105. Walking mode. \u2190 Air. \u2192 Grass tuft. \u2191 Air. \u2193 Grass block.",
        "X: 33 Y: 105. Mining mode. \u2190 Air. \u2192 Grass tuft. \u2191 Air. \u2193 Grass block.",
        "Mining Grass block",
        "Mining Grass block. X: 33 Y: 106. Mining mode. \u2190 Grass tuft. \u2192 Grass block. \u2191 Air. "
        "\u2193 Dirt. Grass "
        "block \u00D71.",
        "Inventory (E): K L choose the slot to build from, E closes it. Slot 1 of 22: Grass block \u00D71.",
        "Slot 22 of 22: Air.",
        "Saving the world...",
        "World saved.",
    };
    EXPECT_EQ(console.record().narrations, expected);
    EXPECT_FALSE(console.record().languages.empty());
    EXPECT_EQ(console.record().languages.back(), "English");
}

// In the language chosen, from its files.
TEST(Narration, InTheLanguageChosen) {
    ScratchDirectory scratch(true);
    VirtualConsole console("\ralpha\r42\r60\rLE\x1B");
    GameState state;
    loadLanguagefile(state.text, "Deutsch");
    state.language = "Deutsch";
    EXPECT_EQ(playGame(state), 0);
    const std::vector<std::string>& said = console.record().narrations;
    ASSERT_GE(said.size(), 4u);
    EXPECT_EQ(said[0].find("Spielen, 1 von 4."), said[0].size() - 17) << said[0];
    std::string all;
    for (const std::string& words : said) all += words + "\n";
    EXPECT_NE(all.find("Abbaumodus."), std::string::npos) << all;
    EXPECT_NE(all.find("Platz 1 von 22: Luft."), std::string::npos) << all;
    EXPECT_EQ(all.find(" of "), std::string::npos) << all;
}

} // namespace
