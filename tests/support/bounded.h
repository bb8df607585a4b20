// Work that must end within a bound: threaded code that hangs fails its test
// at once, by name, instead of waiting for the test runner's timeout (or,
// under Wine, for ever).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Runs `work` on a thread of its own; if it has not ended after `seconds`,
// says so on standard error and ends the test program with status 1 (a hung
// thread cannot be stopped).
template <typename Work> void runBounded(const std::string& what, int seconds, Work&& work) {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread worker([&] {
        work();
        const std::lock_guard<std::mutex> held(mutex);
        done = true;
        ended.notify_all();
    });
    {
        std::unique_lock<std::mutex> held(mutex);
        if (!ended.wait_for(held, std::chrono::seconds(seconds), [&] { return done; })) {
            std::fprintf(stderr, "HUNG: %s did not end within %d s\n", what.c_str(), seconds);
            std::fflush(stderr);
            std::_Exit(1);
        }
    }
    worker.join();
}
