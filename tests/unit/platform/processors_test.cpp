// The processors the game shares its saving and loading among: those it may
// run on, which a player's taskset or a container's CPU set narrows.
#include "platform/processors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(Processors, TheOnesThisProgramMayRunOn) {
    const int all = processorsAvailable();
    EXPECT_GE(all, 1);
    EXPECT_LE(all, static_cast<int>(std::max(1U, std::thread::hardware_concurrency())));
    // Held to one processor (taskset -c 0), a copy of the program counts one.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(2);
        _exit(processorsAvailable() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
