// The one way the game's threads wait for each other: a count raised by one
// thread and waited for by others. Run natively and under Wine, where the
// C++ library's own atomic wait missed its wake-ups and hung.
#include "platform/progress_count.h"

#include "bounded.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(ProgressCount, TwoThreadsHandATurnBackAndForthWithoutAMissedWakeUp) {
    // Ping-pong: each waits for the other's raise, so a single lost wake-up
    // stops both for good (the watchdog then fails the test).
    constexpr int rounds = 20000;
    ProgressCount ping;
    ProgressCount pong;
    runBounded("ping-pong", 60, [&] {
        std::thread other([&] {
            for (int i = 1; i <= rounds; ++i) {
                ping.waitFor(i);
                pong.raiseTo(i);
            }
        });
        for (int i = 1; i <= rounds; ++i) {
            ping.raiseTo(i);
            pong.waitFor(i);
        }
        other.join();
    });
    EXPECT_EQ(ping.value(), rounds);
    EXPECT_EQ(pong.value(), rounds);
}

TEST(ProgressCount, ManyWaitersAtManyCountsAllWake) {
    // Four threads add to one count, four others wait for it to reach
    // points along the way; the count never goes down, and what was written
    // before a raise is seen after the wait.
    constexpr int adders = 4;
    constexpr int perAdder = 20000;
    ProgressCount count;
    std::vector<int> written(adders * perAdder, 0);
    runBounded("adders and waiters", 60, [&] {
        std::vector<std::thread> threads;
        for (int a = 0; a < adders; ++a)
            threads.emplace_back([&, a] {
                for (int i = 0; i < perAdder; ++i) {
                    written[static_cast<std::size_t>(a * perAdder + i)] = 1;
                    count.add(1);
                }
            });
        for (int w = 0; w < 4; ++w)
            threads.emplace_back([&, w] {
                int last = 0;
                for (int at = w + 1; at <= adders * perAdder; at += 997) {
                    const int now = count.waitFor(at);
                    EXPECT_GE(now, at);
                    EXPECT_GE(now, last);
                    last = now;
                }
            });
        for (std::thread& thread : threads) thread.join();
    });
    EXPECT_EQ(count.value(), adders * perAdder);
    for (const int cell : written) ASSERT_EQ(cell, 1);
}

TEST(ProgressCount, ARaiseBelowTheCountLeavesItAndWaitingForLessReturnsAtOnce) {
    ProgressCount count;
    count.raiseTo(5);
    count.raiseTo(3);
    EXPECT_EQ(count.value(), 5);
    EXPECT_EQ(count.waitFor(2), 5);
    count.add(2);
    EXPECT_EQ(count.waitFor(7), 7);
}
