// What the command line asks for: play (no arguments), --help or --version.
#pragma once

#include <optional>
#include <string>

enum class CommandLineRequest { Play, Help, Version, Replay, Refused };

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::Play;
    // --autosave SECONDS: seconds of play between autosaves, 0 for none.
    int autosaveSeconds = 300;
    // --language NAME: the language to start in.
    std::optional<std::string> language;
    // --view-distance N: the view distance to start with; --view-distance
    // fit: the largest the terminal shows whole, worked out anew as it changes.
    std::optional<int> viewDistance;
    bool viewDistanceFit = false;
    // --terminal-palette: the terminal's own sixteen colours (its theme)
    // rather than the game's exact ones.
    bool terminalPalette = false;
    // --arrow-keys: the arrows act as a, d, w, s in play and w, s in menus.
    bool arrowKeys = false;
    // --screen-reader: the cursor stands where the focus is, and a row of
    // words says what each screen is and what each key did.
    bool screenReader = false;
    // --glyphs, --glyphs=ascii: every block drawn in two characters of its
    // own (Unicode where the terminal shows it, or plain ASCII), so that
    // colour is not needed to tell them apart.
    enum class Glyphs { Colours, Chosen, Ascii };
    Glyphs glyphs = Glyphs::Colours;
    // --replay FILE: a world's recording to play; --to-save OUT: the world at
    // its end written to OUT, with nothing shown.
    std::string replayFile;
    std::string toSave;
    // --cast OUT: the recording filmed as an asciicast v2 file;
    // --cast-size COLUMNSxROWS: its terminal's size.
    std::string cast;
    int castColumns = 80;
    int castRows = 30;
    // For a refused command line: the one-line reason.
    std::string error;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The longest autosave interval: a day.
constexpr int maxAutosaveSeconds = 86400;

// The text of --help: the keys of play and where worlds live.
std::string helpText(const std::string& dataDirectory);
