#include "core/command_line.h"

#include "core/text_table.h"
#include "menus/settings.h"

#include <utility>

namespace {

// "--name VALUE" or "--name=VALUE": true when `argument` is the option, with
// its value in `value` (empty when it is missing).
bool optionValue(const std::string& name, int argc, const char* const* argv, int& i, std::string& value) {
    const std::string argument = argv[i];
    // The equals sign is part of the match, so "--cast-size=80x30" is not taken for "--cast".
    if (argument.starts_with(name + "=")) {
        value = argument.substr(name.size() + 1);
        return true;
    }
    if (argument != name) return false;
    // Moves the caller's index onto the value, so that its loop then steps past it. The next
    // argument is taken even when it starts with a dash, which lets "--view-distance -5" work. A
    // missing value becomes empty and is left to the check of each option.
    value = i + 1 < argc ? argv[++i] : "";
    return true;
}

// A number and "fit" exclude each other, and each clears the other, so the last one given counts:
// "fit" followed by 9 leaves 9 with the fit switched off.
bool parseViewDistance(const std::string& text, CommandLine& line) {
    if (text == "fit") {
        line.viewDistanceFit = true;
        line.viewDistance.reset();
        return true;
    }
    // The sign is dropped only for the digit test; the conversion below reads the whole text. A
    // lone "-" leaves no digits and is refused, and so is "+5", since a plus is not a digit.
    const std::string digits = text.starts_with('-') ? text.substr(1) : text;
    // With at most three digits the conversion cannot overflow and throw, so a long number is an
    // ordinary refusal. Leading zeros count towards the length: "0200" is refused.
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int value = std::stoi(text);
    if (value < -maxViewDistance || value > maxViewDistance) return false;
    line.viewDistance = value;
    line.viewDistanceFit = false;
    return true;
}

// A whole number of seconds from 0 to maxAutosaveSeconds.
bool parseSeconds(const std::string& text, int& seconds) {
    // Six digits fit an int, so the conversion cannot throw. A minus is not a digit, which rules
    // out negative numbers, while 0 passes.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int value = std::stoi(text);
    if (value > maxAutosaveSeconds) return false;
    seconds = value;
    return true;
}

// "COLUMNSxROWS", each from 20 to 500.
bool parseCastSize(const std::string& text, int& columns, int& rows) {
    // Splits at the first x: "80x30" gives 80 and 30. In "80x30x2" the second part is "30x2" and
    // fails the digit test, and "x30" fails by its empty first part.
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const std::string first = text.substr(0, x);
    const std::string second = text.substr(x + 1);
    for (const std::string* part : {&first, &second})
        if (part->empty() || part->size() > 3 || part->find_first_not_of("0123456789") != std::string::npos)
            return false;
    const int c = std::stoi(first);
    const int r = std::stoi(second);
    if (c < 20 || c > 500 || r < 20 || r > 500) return false;
    // Stored only after both numbers have passed, so a refused size does not leave one of them
    // changed.
    columns = c;
    rows = r;
    return true;
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    const auto refused = [](std::string error) {
        CommandLine refusal;
        refusal.request = CommandLineRequest::Refused;
        refusal.error = std::move(error);
        return refusal;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string value;
        if (optionValue("--autosave", argc, argv, i, value)) {
            if (!parseSeconds(value, line.autosaveSeconds))
                return refused("--autosave needs a number of seconds from 0 to " +
                               std::to_string(maxAutosaveSeconds) + " (try --help)");
        } else if (optionValue("--language", argc, argv, i, value)) {
            if (!languageNameIsAFileName(value))
                return refused("--language needs the name of a language, such as English, Polski or Deutsch");
            line.language = value;
        } else if (optionValue("--view-distance", argc, argv, i, value)) {
            if (!parseViewDistance(value, line))
                return refused("--view-distance needs a number from " + std::to_string(-maxViewDistance) +
                               " to " + std::to_string(maxViewDistance) + ", or fit (try --help)");
        } else if (optionValue("--replay", argc, argv, i, value)) {
            if (value.empty()) return refused("--replay needs a recording's file (try --help)");
            line.replayFile = value;
        } else if (optionValue("--to-save", argc, argv, i, value)) {
            if (value.empty()) return refused("--to-save needs a file to write the world to (try --help)");
            line.toSave = value;
        } else if (optionValue("--cast", argc, argv, i, value)) {
            if (value.empty()) return refused("--cast needs a file to write the cast to (try --help)");
            line.cast = value;
        } else if (optionValue("--cast-size", argc, argv, i, value)) {
            if (!parseCastSize(value, line.castColumns, line.castRows))
                return refused(
                    "--cast-size needs COLUMNSxROWS, each from 20 to 500, such as 80x30 (try --help)");
        } else if (argument == "--terminal-palette") {
            line.terminalPalette = true;
        } else if (argument == "--arrow-keys") {
            line.arrowKeys = true;
        } else if (argument == "--screen-reader") {
            line.screenReader = true;
        } else if (argument == "--glyphs" || argument == "--glyphs=unicode") {
            line.glyphs = CommandLine::Glyphs::Chosen;
        } else if (argument == "--glyphs=ascii") {
            line.glyphs = CommandLine::Glyphs::Ascii;
        } else if (argument.starts_with("--glyphs=")) {
            return refused("--glyphs takes no value, or =ascii for plain ASCII (try --help)");
        } else if (argument == "--help" || argument == "-h") {
            line.request = CommandLineRequest::Help;
        } else if (argument == "--version") {
            if (line.request != CommandLineRequest::Help) line.request = CommandLineRequest::Version;
        } else {
            return refused("unknown option '" + argument + "' (try --help)");
        }
    }
    if (!line.toSave.empty() && line.replayFile.empty())
        return refused("--to-save goes with --replay (try --help)");
    if (!line.cast.empty() && line.replayFile.empty())
        return refused("--cast goes with --replay (try --help)");
    if (!line.cast.empty() && !line.toSave.empty())
        return refused("--cast and --to-save each play the recording: one at a time (try --help)");
    if (!line.replayFile.empty() && line.request == CommandLineRequest::Play)
        line.request = CommandLineRequest::Replay;
    return line;
}

std::string helpText(const std::string& dataDirectory) {
    return "Usage: vorndale [--autosave SECONDS] [--language NAME] [--view-distance N|fit]\n"
           "                [--terminal-palette] [--arrow-keys] [--glyphs[=ascii]]\n"
           "                [--screen-reader] [--help | --version]\n"
           "       vorndale --replay FILE [--language NAME]\n"
           "                [--to-save OUT | --cast OUT [--cast-size 80x30]]\n"
           "\n"
           "A 2D sandbox game in the terminal: create a world, walk, mine, build.\n"
           "\n"
           "Options:\n"
           "  --autosave SECONDS  save the open world in the background after every\n"
           "                      SECONDS of play in which something changed, and once\n"
           "                      right after a new world is made (default 300; 0: never)\n"
           "  --language NAME     start (or watch) in this language: English, Polski,\n"
           "                      Deutsch, or the name of your own Languages/NAME.txt\n"
           "  --view-distance N   start with this view distance (-200 to 200; default 6)\n"
           "  --view-distance fit the largest view distance whose whole play screen fits\n"
           "                      the terminal, worked out anew when a world opens and\n"
           "                      when the terminal is resized\n"
           "                      (Settings change both for the rest of the run.)\n"
           "  --terminal-palette  draw in the terminal's own sixteen colours (its theme)\n"
           "                      instead of the game's exact colours, which are used\n"
           "                      where the terminal takes direct colour (COLORTERM) or\n"
           "                      has 256 colours\n"
           "  --arrow-keys        the arrow keys walk, jump and dive as a, d, w and s do,\n"
           "                      and move through the menus as w and s (without it the\n"
           "                      Left arrow acts as K)\n"
           "  --screen-reader     for a screen reader (NVDA, Orca, BRLTTY): the cursor\n"
           "                      stands on the chosen line of each menu and at each\n"
           "                      prompt, and a row below the screen says in words what\n"
           "                      each screen is and, in play, where you are and what is\n"
           "                      around you after every key\n"
           "  --glyphs            draw every block in two characters of its own, so that\n"
           "                      no block needs its colour to be told apart; the help\n"
           "                      (?) shows them. Unicode where the terminal shows it;\n"
           "                      --glyphs=ascii for plain ASCII. On by itself when\n"
           "                      NO_COLOR is set (then no colour is sent at all) or the\n"
           "                      terminal has no colours\n"
           "  --replay FILE       watch a world's recording (Saves/WORLD.recording, its\n"
           "                      whole history) at the pace it was played: space\n"
           "                      pauses, + and - change the speed, . steps while\n"
           "                      paused, q or Esc ends\n"
           "  --to-save OUT       with --replay: play it to its end and write the world\n"
           "                      as it then stands to OUT, showing nothing\n"
           "  --cast OUT          with --replay: film it as an asciicast v2 file (for\n"
           "                      asciinema), in the game's colours, showing nothing\n"
           "  --cast-size CxR     the cast's terminal, 20 to 500 each (default 80x30)\n"
           "  --help, --version\n"
           "\n"
           "Keys of play:\n"
           "  a / d      left / right (by action mode)\n"
           "  w / s      jump or swim up / dive or drop down (by action mode)\n"
           "  L / K      next / previous action mode: walking, mining, building\n"
           "  E          inventory: K / L choose the slot to build from, E closes\n"
           "  Z          screenshot view of a wider area, until Z again\n"
           "  T          teleport: type a column and a row\n"
           "  R          put 99 items of a typed id into the chosen slot\n"
           "  ?          help: the keys, the action modes and every block\n"
           "  Esc        save and leave the world\n"
           "Menus: W / S and Enter; in the world list, E creates a new world and ? helps.\n"
           "\n"
           "Worlds live in " +
           dataDirectory +
           "/Saves\n"
           "(set VORNDALE_DATA_DIR, or XDG_DATA_HOME, to keep them elsewhere).\n"
           "Back them up by copying that folder.\n";
}
