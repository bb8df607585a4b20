// Work done on a snapshot of the whole program while the game goes on. On
// POSIX systems a forked child does it on the copy-on-write snapshot the
// kernel keeps, the way databases take background snapshots: starting it
// costs the time to copy the page tables, and the game's memory is shared
// until the game writes to it.
#pragma once

#include <atomic>
#include <functional>
#include <string>

struct BackgroundJob {
    long process = -1;
    int resultPipe = -1;
    // Steps the job has reported, in memory it shares with the game.
    std::atomic<int>* steps = nullptr;
    // What it has said so far.
    std::string answer;
    // A job that has answered and is letting go of something still.
    long finishing = -1;
    bool running() const { return process > 0; }
};

// What a job leaves: its failure (empty for success), and what it does once
// the game has been told (letting go of what is no longer needed, off the
// path of a player who waits for the answer).
struct BackgroundResult {
    std::string failure;
    std::function<void()> afterwards;
};

// The work of a job: it calls `step` as it goes (how far it has got, for the
// game to show while it waits).
using BackgroundWork = std::function<BackgroundResult(const std::function<void()>& step)>;

enum class BackgroundJobState { Idle, Running, Succeeded, Failed };

// Runs `work` on a snapshot. Where the snapshot is a process of its own (a
// fork), `apart` runs in it first, to let go of what stays the game's (the
// terminal). False, with the reason in `error`, when no snapshot could be
// made. Where there is
// no fork (Windows, the browser) the work is done at once, in the game.
bool startBackgroundJob(BackgroundJob& job, const BackgroundWork& work, std::string& error,
                        const std::function<void()>& apart = {});
// Looks without waiting. A job that has answered is collected: Succeeded,
// or Failed with its reason in `failure`.
BackgroundJobState pollBackgroundJob(BackgroundJob& job, std::string& failure);
// The same, waiting for a running job to end: at most `timeoutMs`
// milliseconds when it is not negative (Running if it has not ended then).
BackgroundJobState awaitBackgroundJob(BackgroundJob& job, std::string& failure, int timeoutMs = -1);
// How many steps a running job has reported (0 when none runs).
int backgroundJobSteps(const BackgroundJob& job);
// Ends a running job at once and waits until it is gone.
void cancelBackgroundJob(BackgroundJob& job);
