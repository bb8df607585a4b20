// The asciicast a recording is filmed as: a header asciinema reads, with the
// game's sixteen colours as its theme; each frame's changes in those colours
// by the terminal's own indices; and the frames at the recording's pace.
#include "console/backends/cast.h"
#include "console/palette.h"

#include <gtest/gtest.h>

namespace {

// The game's colours, by the console's index.
const std::vector<std::string> consoleColours = {
    "#000000", "#000080", "#008000", "#008080", "#800000", "#800080", "#808000", "#c0c0c0",
    "#808080", "#0000ff", "#00ff00", "#00ffff", "#ff0000", "#ff00ff", "#ffff00", "#ffffff"};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TEST(Cast, EveryConsoleColourShowsAsTheGameDrawsIt) {
    const std::array<std::string, 16> palette = terminalPalette();
    // Each console colour as foreground on each as background: the SGR codes
    // the cast writes name, through the theme, the game's own colour.
    for (int fg = 0; fg < 16; ++fg) {
        for (int bg = 0; bg < 16; ++bg) {
            CastBackend cast({}, {}, 20, 20);
            ScreenModel model;
            model.at(0, 0) = {U'A', static_cast<std::uint16_t>(bg << 4 | fg)};
            cast.present(model, 30);
            const std::string event = lines(cast.castText())[2];
            const std::size_t sgr = event.find("\\u001b[0;");
            ASSERT_NE(sgr, std::string::npos) << event;
            const int fgCode = std::stoi(event.substr(sgr + 9));
            const int bgCode = std::stoi(event.substr(event.find(';', sgr + 9) + 1));
            const int fgIndex = fgCode >= 90 ? fgCode - 90 + 8 : fgCode - 30;
            const int bgIndex = bgCode >= 100 ? bgCode - 100 + 8 : bgCode - 40;
            ASSERT_TRUE(fgIndex >= 0 && fgIndex < 16 && bgIndex >= 0 && bgIndex < 16) << event;
            EXPECT_EQ(palette[static_cast<std::size_t>(fgIndex)],
                      consoleColours[static_cast<std::size_t>(fg)]);
            EXPECT_EQ(palette[static_cast<std::size_t>(bgIndex)],
                      consoleColours[static_cast<std::size_t>(bg)]);
        }
    }
}

TEST(Cast, AHeaderAsciinemaReadsAndFramesAtTheRecordingsPace) {
    CastBackend cast({{RecordedInput::Kind::Key, 'd', {}}, {RecordedInput::Kind::Line, 0, "12 \"7\""}},
                     {300, 9000}, 80, 30);
    ScreenModel model;
    model.at(0, 0) = {U'\u2592', 0x1E};
    cast.present(model, 30);
    std::vector<unsigned char> key;
    cast.readKey(key);
    cast.sleep(40);
    model.at(1, 0) = {U'"', 0x07};
    cast.present(model, 30);
    cast.present(model, 30); // nothing changed: no event
    EXPECT_EQ(cast.readLine(), "12 \"7\"");
    model.at(1, 0) = {U'\\', 0x07};
    cast.present(model, 30);
    const std::vector<std::string> file = lines(cast.castText());
    ASSERT_EQ(file.size(), 5u);
    std::string palette;
    for (const std::string& colour : terminalPalette()) palette += (palette.empty() ? "" : ":") + colour;
    EXPECT_EQ(file[0],
              "{\"version\": 2, \"width\": 80, \"height\": 30, \"title\": \"Vorndale\", \"theme\": {\"fg\": "
              "\"#c0c0c0\", \"bg\": \"#000000\", \"palette\": \"" +
                  palette + "\"}}");
    EXPECT_EQ(file[1], "[0.000, \"o\", \"\\u001b[?25l\\u001b[?7l\"]");
    EXPECT_TRUE(file[2].starts_with("[0.000, \"o\", \"\\u001b[1;1H\\u001b[0;93;44m\u2592")) << file[2];
    // The key came 300 ms in, the frame's sleep 40 ms later; the line after
    // a pause of 9 s, shortened to 2.
    EXPECT_EQ(file[3], "[0.340, \"o\", \"\\u001b[1;2H\\u001b[0;37;40m\\\"\\u001b[0m\"]");
    EXPECT_EQ(file[4], "[2.340, \"o\", \"\\u001b[1;2H\\u001b[0;37;40m\\\\\\u001b[0m\"]");
}

} // namespace
