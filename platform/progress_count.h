#pragma once

// How one thread tells others how far it has come (blocks handed on, tiles
// written, a gate opened), and how they wait for it. Every thread hand-off
// of the game waits this way and no other.
//
// The waiting is a mutex and a condition variable, never std::atomic::wait:
// the Windows build's C++ library (GCC 12's, without a futex) can miss the
// wake-up and sleep for good, which froze saves under Wine on four or more
// processors. The count itself is an atomic, so a thread that only looks
// (`value`) never takes the lock.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class ProgressCount {
  public:
    ProgressCount() = default;
    ProgressCount(const ProgressCount&) = delete;
    ProgressCount& operator=(const ProgressCount&) = delete;

    // The count now; what the raising thread wrote before it raised the
    // count to this value is seen.
    int value() const { return value_.load(std::memory_order_acquire); }

    // Raises the count to `to` (a lower value leaves it as it is) and wakes
    // every waiter.
    void raiseTo(int to) {
        {
            const std::lock_guard<std::mutex> held(mutex_);
            if (to <= value_.load(std::memory_order_relaxed)) return;
            value_.store(to, std::memory_order_release);
        }
        changed_.notify_all();
    }

    // Adds `amount` (at least 1) and wakes every waiter.
    void add(int amount) {
        {
            const std::lock_guard<std::mutex> held(mutex_);
            value_.fetch_add(amount, std::memory_order_acq_rel);
        }
        changed_.notify_all();
    }

    // Waits until the count is at least `atLeast`, and returns it.
    // The count is often raised within microseconds (a tile of the share
    // ahead), so the waiter looks a few times, giving its processor away,
    // before it sleeps.
    int waitFor(int atLeast) const {
        int now = value();
        for (int look = 0; now < atLeast && look < spinLooks; ++look) {
            std::this_thread::yield();
            now = value();
        }
        if (now >= atLeast) return now;
        std::unique_lock<std::mutex> held(mutex_);
        changed_.wait(held, [&] { return (now = value()) >= atLeast; });
        return now;
    }

  private:
    static constexpr int spinLooks = 64;
    std::atomic<int> value_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
};
