// The screenshot view: its font and window calls, its frame, and the keys that
// end it.
#include "console/backends/curses.h"
#include "console/screenshot.h"
#include "interaction/debug_commands.h"
#include "play_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

TEST(Screenshot, ShowsTheWideFrameUntilZ) {
    VirtualConsole console("a\x1BqZ");
    PlayFixture play;
    screenShot(play.world.map(), play.text, play.PosX, play.PosY, play.viewDistance, play.world.width, "v",
               play.drawInventory, play.chosenSlot, play.inventory, 0, play.reScreen, play.world.biomes());
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(console.record().fontSizes, (std::vector<int>{10, 30}));
    EXPECT_EQ(console.record().windowPositions.size(), 2u);
    // What the console's backend was asked, in order: each font before the
    // window is placed at it.
    EXPECT_EQ(console.record().windowCalls, (std::vector<std::string>{"font 10", "window 600 0 680 1050",
                                                                      "font 30", "window 600 0 680 1050"}));
    EXPECT_TRUE(play.reScreen);
    EXPECT_EQ(consoleFontSize(), 30);
    // It ends on a cleared screen; the world loop repaints.
    EXPECT_EQ(console.row(0), "");
}

TEST(Screenshot, FrameAtViewDistanceTwentyNine) {
    // Without a Z the view ends by the termination request, which leaves the
    // frame on the screen to be looked at.
    VirtualConsole console("x");
    PlayFixture play(100);
    play.PosX = 50;
    EXPECT_THROW(screenShot(play.world.map(), play.text, play.PosX, play.PosY, play.viewDistance,
                            play.world.width, "v", play.drawInventory, play.chosenSlot, play.inventory, 0,
                            play.reScreen, play.world.biomes()),
                 TerminationRequest);
    EXPECT_EQ(console.text(1 + 2 * 31, 3 + 29, 2), "&&");
    EXPECT_EQ(console.attributeAt(0, 3), 0x07);
    EXPECT_EQ(console.attributeAt(1 + 2 * 63 - 1, 3), 0x96);
    EXPECT_EQ(console.row(3 + 59), "                    +----+");
    EXPECT_EQ(consoleFontSize(), 30);
}

std::string presentWithFont(int fontSize, const char* lines, const char* columns) {
    FILE* out = std::tmpfile();
    FILE* in = std::fopen("/dev/null", "r");
    setenv("LINES", lines, 1);
    setenv("COLUMNS", columns, 1);
    auto backend = makeCursesBackend("xterm-256color", out, in, false);
    ScreenModel model;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 127; ++x)
            model.at(x, y) = ScreenCell{U' ', static_cast<std::uint16_t>(y < 35 ? 0x96 : 0x82)};
    model.usedWidth = 127;
    model.usedHeight = 70;
    backend->present(model, fontSize);
    backend.reset();
    std::fflush(out);
    std::rewind(out);
    std::string bytes;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) bytes += static_cast<char>(c);
    std::fclose(out);
    std::fclose(in);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    return bytes;
}

TEST(Screenshot, SmallFontShowsHalfSizeOnlyWhenTheFrameDoesNotFit) {
    const std::string upperHalf = "\xE2\x96\x80";
    EXPECT_NE(presentWithFont(10, "36", "80").find(upperHalf), std::string::npos);
    EXPECT_EQ(presentWithFont(30, "36", "80").find(upperHalf), std::string::npos);
    EXPECT_EQ(presentWithFont(10, "80", "200").find(upperHalf), std::string::npos);
}

} // namespace
