// What the command line asks for: play (no arguments), --help or --version.
#pragma once

#include <string>

enum class CommandLineRequest { Play, Help, Version, Refused };

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::Play;
    // For a refused command line: the one-line reason.
    std::string error;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The text of --help: the keys of play and where worlds live.
std::string helpText(const std::string& dataDirectory);
