// What a screen reader is told after each key of play: the position, the
// action mode, the blocks on each side and below by their names, the chosen
// slot, and what was mined; in the player's language.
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
              "English", "X: 10 Y: 199. Mining mode. \u2190 Cactus flower. \u2192 Water. "
                         "\u2193 Stone. Sand \u00D712."},
          {"Deutsch", "X: 10 Y: 199. Abbaumodus. \u2190 Kaktusbl\u00FCte. \u2192 Wasser. \u2193 Stein. Sand "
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
              "X: 0 Y: 10. Walking mode. \u2190 World border. \u2192 Air. \u2193 World border.");
}

TEST(Narration, FollowsEveryKeyOfPlayWithWhatWasMinedFirst) {
    ScratchDirectory scratch(true);
    // A new world; mining mode; mine the block below; leave.
    VirtualConsole console("\ralpha\r42\r60\rLs\x1Bw\r");
    GameState state;
    EXPECT_EQ(playGame(state), 0);
    const std::vector<std::string>& said = console.record().narrations;
    ASSERT_EQ(said.size(), 2u) << "one a key, none for the Escape that leaves";
    EXPECT_NE(said[0].find("Mining mode."), std::string::npos) << said[0];
    EXPECT_EQ(said[1].rfind("Mining ", 0), 0u) << "what was mined comes first: " << said[1];
    EXPECT_NE(said[1].find(" \u00D71."), std::string::npos) << "and the block is in the slot: " << said[1];
    EXPECT_FALSE(console.record().languages.empty());
    EXPECT_EQ(console.record().languages.back(), "English");
}

} // namespace
