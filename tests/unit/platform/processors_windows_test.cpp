// The processors the Windows build shares its saving and loading among:
// those its process may run on.
#include "platform/processors.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(ProcessorsWindows, TheOnesTheProcessMayRunOn) {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    EXPECT_GE(processorsAvailable(), 1);
    // Held to one processor, the process counts one; then as it was.
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process & (~process + 1)));
    EXPECT_EQ(processorsAvailable(), 1);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
}

} // namespace
