// The command line: the options, their forms and their limits.
#include "core/command_line.h"
#include "menus/new_world.h"
#include "persistence/autosave.h"
#include "persistence/save_world.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "platform/files.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs parseCommandLine on tables of argument lists and compares the request and the values it
// returns. Each test puts a program name in front of the arguments, as main receives them, and
// covers one group of options: autosave, language and view distance, replay. A Refused request
// comes with an error text, and its other values are not compared. The tests also look for the
// options in the help text, so a renamed option has to be changed there too.
TEST(CommandLine, AutosaveInterval) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLineRequest request;
        // Without the option this is 300. It is not compared for refused lines.
        int seconds;
    };
    // Both ends of the range, 0 and 86400, are accepted, and -1 and 86401 just outside it are
    // refused. The value must be a number to its last character, so 5s is refused too. With
    // --version the request changes, but the seconds given before it are still stored.
    const std::vector<Case> cases = {
        {{}, CommandLineRequest::Play, 300},
        {{"--autosave", "0"}, CommandLineRequest::Play, 0},
        {{"--autosave", "5"}, CommandLineRequest::Play, 5},
        {{"--autosave=86400"}, CommandLineRequest::Play, 86400},
        {{"--autosave"}, CommandLineRequest::Refused, 300},
        {{"--autosave", "-1"}, CommandLineRequest::Refused, 300},
        {{"--autosave", "86401"}, CommandLineRequest::Refused, 300},
        {{"--autosave=5s"}, CommandLineRequest::Refused, 300},
        {{"--autosave", "5", "--version"}, CommandLineRequest::Version, 5},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"vorndale"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(line.request, c.request) << argv.size();
        if (c.request != CommandLineRequest::Refused)
            EXPECT_EQ(line.autosaveSeconds, c.seconds);
        else
            EXPECT_NE(line.error.find("--autosave"), std::string::npos) << line.error;
    }
    EXPECT_NE(helpText("/home").find("--autosave SECONDS"), std::string::npos);
}

TEST(CommandLine, LanguageAndViewDistance) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLineRequest request;
        // An empty optional means that the option was not given, which a caller can tell from any
        // value that was.
        std::optional<std::string> language;
        std::optional<int> viewDistance;
        // The word fit sets this flag and leaves viewDistance empty, so the two are not set
        // together.
        bool fit;
    };
    // The last --view-distance wins and undoes the one before: fit and then 7 clears the flag, 7
    // and then fit clears the number. Numbers may be negative, with -200 accepted and 201 refused.
    // The word fit must be in lower case, and 1e3 does not pass as a number. Both refused language
    // names begin with a dot, and one also holds slashes.
    const std::vector<Case> cases = {
        {{}, CommandLineRequest::Play, {}, {}, false},
        {{"--language", "Polski"}, CommandLineRequest::Play, "Polski", {}, false},
        {{"--language=Deutsch", "--view-distance", "10"}, CommandLineRequest::Play, "Deutsch", 10, false},
        {{"--view-distance=-200"}, CommandLineRequest::Play, {}, -200, false},
        {{"--view-distance", "fit"}, CommandLineRequest::Play, {}, {}, true},
        {{"--view-distance", "fit", "--view-distance", "7"}, CommandLineRequest::Play, {}, 7, false},
        {{"--view-distance", "7", "--view-distance=fit"}, CommandLineRequest::Play, {}, {}, true},
        {{"--view-distance", "201"}, CommandLineRequest::Refused, {}, {}, false},
        {{"--view-distance", "Fit"}, CommandLineRequest::Refused, {}, {}, false},
        {{"--view-distance", "1e3"}, CommandLineRequest::Refused, {}, {}, false},
        {{"--view-distance"}, CommandLineRequest::Refused, {}, {}, false},
        {{"--language"}, CommandLineRequest::Refused, {}, {}, false},
        {{"--language", "../../etc/passwd"}, CommandLineRequest::Refused, {}, {}, false},
        {{"--language", ".hidden"}, CommandLineRequest::Refused, {}, {}, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"vorndale"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        // The first case has no arguments, and back() on an empty vector is undefined, hence the
        // test for it.
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.back());
        EXPECT_EQ(line.request, c.request);
        if (c.request == CommandLineRequest::Refused) {
            // The error has to name the option at fault. Each refused case here has its option as
            // the first argument, so reading index 0 is valid.
            EXPECT_NE(line.error.find(c.arguments[0]), std::string::npos) << line.error;
            continue;
        }
        EXPECT_EQ(line.language, c.language);
        EXPECT_EQ(line.viewDistance, c.viewDistance);
        EXPECT_EQ(line.viewDistanceFit, c.fit);
    }
    for (const char* option : {"--language NAME", "--view-distance N", "fit", "?"})
        EXPECT_NE(helpText("/home").find(option), std::string::npos) << option;
}

// The options of looks and keys, each off unless asked for, and each named
// by --help.
TEST(CommandLine, GlyphsAndArrowKeys) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLineRequest request;
        CommandLine::Glyphs glyphs;
        bool arrowKeys;
    };
    const std::vector<Case> cases = {
        {{}, CommandLineRequest::Play, CommandLine::Glyphs::Colours, false},
        {{"--glyphs"}, CommandLineRequest::Play, CommandLine::Glyphs::Chosen, false},
        {{"--glyphs=unicode", "--arrow-keys"}, CommandLineRequest::Play, CommandLine::Glyphs::Chosen, true},
        {{"--glyphs=ascii"}, CommandLineRequest::Play, CommandLine::Glyphs::Ascii, false},
        {{"--glyphs=colour"}, CommandLineRequest::Refused, CommandLine::Glyphs::Colours, false},
        {{"--glyphs="}, CommandLineRequest::Refused, CommandLine::Glyphs::Colours, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"vorndale"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.front());
        EXPECT_EQ(line.request, c.request);
        if (c.request == CommandLineRequest::Refused) {
            EXPECT_NE(line.error.find("--glyphs"), std::string::npos) << line.error;
            continue;
        }
        EXPECT_EQ(line.glyphs, c.glyphs);
        EXPECT_EQ(line.arrowKeys, c.arrowKeys);
    }
    for (const char* option : {"--glyphs", "--glyphs=ascii", "NO_COLOR", "--arrow-keys"})
        EXPECT_NE(helpText("/home").find(option), std::string::npos) << option;
}

TEST(CommandLine, ReplayingARecording) {
    struct Case {
        std::vector<const char*> arguments;
        CommandLineRequest request;
        // An empty string in this field or the next means that the option was not given.
        std::string toSave;
        std::string cast;
        int columns;
        int rows;
    };
    // The size is columns, then rows: 120x40 gives 120 and 40, and without the option it is 80 and
    // 30. --to-save and --cast each need --replay and exclude one another. The bad sizes come with
    // a --replay, so it is the size that gets them refused and not a missing recording.
    const std::vector<Case> cases = {
        {{"--replay", "w.recording"}, CommandLineRequest::Replay, "", "", 80, 30},
        {{"--replay=w.recording", "--to-save", "out"}, CommandLineRequest::Replay, "out", "", 80, 30},
        {{"--replay", "w.recording", "--cast", "w.cast", "--cast-size=120x40"},
         CommandLineRequest::Replay,
         "",
         "w.cast",
         120,
         40},
        {{"--replay", "w.recording", "--version"}, CommandLineRequest::Version, "", "", 80, 30},
        {{"--replay"}, CommandLineRequest::Refused, "", "", 80, 30},
        {{"--to-save", "out"}, CommandLineRequest::Refused, "", "", 80, 30},
        {{"--cast", "w.cast"}, CommandLineRequest::Refused, "", "", 80, 30},
        {{"--cast-size", "80x19", "--replay", "w"}, CommandLineRequest::Refused, "", "", 80, 30},
        {{"--cast-size", "80", "--replay", "w"}, CommandLineRequest::Refused, "", "", 80, 30},
        {{"--cast-size", "1000x30", "--replay", "w"}, CommandLineRequest::Refused, "", "", 80, 30},
        {{"--replay", "w", "--to-save", "out", "--cast", "w.cast"},
         CommandLineRequest::Refused,
         "",
         "",
         80,
         30},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"vorndale"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(line.request, c.request) << line.error;
        if (c.request == CommandLineRequest::Refused) {
            // These refusals have different causes, such as a missing option, a bad size or two
            // options that clash, so the test asks for some error text and not for a certain
            // option in it.
            EXPECT_FALSE(line.error.empty());
            continue;
        }
        EXPECT_EQ(line.toSave, c.toSave);
        EXPECT_EQ(line.cast, c.cast);
        EXPECT_EQ(line.castColumns, c.columns);
        EXPECT_EQ(line.castRows, c.rows);
    }
    // The names are searched for together with their placeholders, so the help must also show that
    // a value follows.
    for (const char* option : {"--replay FILE", "--to-save OUT", "--cast OUT", "--cast-size"})
        EXPECT_NE(helpText("/home").find(option), std::string::npos) << option;
}

} // namespace
