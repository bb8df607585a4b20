#include "terminal_session.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

const std::string binary = VORNDALE_BINARY;

TEST(EndToEnd, ExitFromTheMainMenuRestoresTheTerminal) {
    ScratchDirectory scratch(true);
    TerminalSession session("stty -g > before; " + binary + "; echo $? > status; stty -g > after");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("s");
    session.send("s");
    session.send("s");
    ASSERT_TRUE(session.waitFor("> Exit <")) << session.screen();
    session.send("Enter");
    EXPECT_EQ(waitForFile("status"), "0");
    EXPECT_EQ(waitForFile("after"), waitForFile("before"));
    EXPECT_TRUE(std::filesystem::is_directory("Saves"));
}

TEST(EndToEnd, ClosedInputEndsTheProgramAtOnce) {
    ScratchDirectory scratch(true);
    const std::string output = runCommand("timeout 20 " + binary + " < /dev/null > /dev/null; echo $?");
    EXPECT_EQ(output, "0\n");
}

TEST(EndToEnd, TerminationSignalRestoresTheTerminal) {
    ScratchDirectory scratch(true);
    TerminalSession session("stty -g > before; sh -c 'echo $$ > pid; exec " + binary +
                            "'; echo $? > status; stty -g > after");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    runCommand("kill -TERM $(cat pid)");
    EXPECT_EQ(waitForFile("status"), "143");
    EXPECT_EQ(waitForFile("after"), waitForFile("before"));
}

} // namespace
