// The console's colours as terminals number them: the sixteen in the
// terminal's order, and the nearest entries of a 256-colour palette.
#include "console/palette.h"

#include <gtest/gtest.h>

namespace {

TEST(Palette, TheTerminalsOrderPutsRedFirstAndKeepsBrightness) {
    const std::array<std::string, 16> palette = terminalPalette();
    EXPECT_EQ(palette[1], "#800000") << "the terminal's colour 1 is red";
    EXPECT_EQ(palette[4], "#000080") << "and 4 blue";
    EXPECT_EQ(palette[9], "#ff0000");
    EXPECT_EQ(palette[12], "#0000ff");
    EXPECT_EQ(palette[7], "#c0c0c0");
    EXPECT_EQ(palette[8], "#808080");
    for (int console = 0; console < 16; ++console)
        EXPECT_EQ(terminalColourIndex(terminalColourIndex(console)), console) << "a swap, undone by itself";
}

TEST(Palette, The256ColourEntryNearestEachColour) {
    // Console index, and the cube's or the grey ramp's nearest entry.
    const std::pair<int, int> cases[] = {
        {0x0, 16},  {0x1, 18}, {0x2, 28}, {0x3, 30}, {0x4, 88},  {0x5, 90},  {0x6, 100}, {0x7, 250},
        {0x8, 244}, {0x9, 21}, {0xA, 46}, {0xB, 51}, {0xC, 196}, {0xD, 201}, {0xE, 226}, {0xF, 231},
    };
    for (const auto& [console, entry] : cases) EXPECT_EQ(nearest256Colour(console), entry) << console;
}

} // namespace
