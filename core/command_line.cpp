#include "core/command_line.h"

namespace {

// A whole number of seconds from 0 to maxAutosaveSeconds.
bool parseSeconds(const std::string& text, int& seconds) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int value = std::stoi(text);
    if (value > maxAutosaveSeconds) return false;
    seconds = value;
    return true;
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--autosave" || argument.starts_with("--autosave=")) {
            std::string value;
            if (argument != "--autosave")
                value = argument.substr(std::string("--autosave=").size());
            else if (i + 1 < argc)
                value = argv[++i];
            if (!parseSeconds(value, line.autosaveSeconds))
                return {CommandLineRequest::Refused, 0,
                        "--autosave needs a number of seconds from 0 to " +
                            std::to_string(maxAutosaveSeconds) + " (try --help)"};
        } else if (argument == "--help" || argument == "-h") {
            line.request = CommandLineRequest::Help;
        } else if (argument == "--version") {
            if (line.request != CommandLineRequest::Help) line.request = CommandLineRequest::Version;
        } else {
            return {CommandLineRequest::Refused, 0, "unknown option '" + argument + "' (try --help)"};
        }
    }
    return line;
}

std::string helpText(const std::string& dataDirectory) {
    return "Usage: vorndale [--autosave SECONDS] [--help | --version]\n"
           "\n"
           "A 2D sandbox game in the terminal: create a world, walk, mine, build.\n"
           "\n"
           "Options:\n"
           "  --autosave SECONDS  save the open world in the background after every\n"
           "                      SECONDS of play in which something changed, and once\n"
           "                      right after a new world is made (default 300; 0: never)\n"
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
           "  Esc        save and leave the world\n"
           "Menus: W / S and Enter; in the world list, E creates a new world.\n"
           "\n"
           "Worlds live in " +
           dataDirectory +
           "/Saves\n"
           "(set VORNDALE_DATA_DIR, or XDG_DATA_HOME, to keep them elsewhere).\n"
           "Back them up by copying that folder.\n";
}
