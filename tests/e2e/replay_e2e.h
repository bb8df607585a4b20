// The driver of the kill-and-recover test at a terminal, for the Linux build
// and the Windows build under Wine.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct GameUnderTest {
    // A shell command that writes the game's process id to "pid" and runs
    // it, with its worlds in the working directory, autosaves off (made in
    // the scratch directory the test works in).
    std::function<std::string()> command;
    int startTimeoutMs = 10000;
    // Wine's console loses a key pressed in its first moments.
    int settleMs = 0;
    // A shell command that plays the recording "Saves/w.recording" to its
    // end into "replayed.txtsave" (--replay ... --to-save ...); none to skip.
    std::function<std::string()> replayCommand;
};

struct KillPoint {
    // Killed once the journal holds this step of tests/support/replay_script.txt.
    std::size_t afterStep;
};

// Plays the script's steps on a new world of its seed and width, kills the
// game at each point and opens the world again; the save each recovery
// writes must be an uninterrupted run's of every key sent, and so must the
// world's recording, played to its end, at each kill and after leaving.
void killAndRecoverThroughTheScript(const GameUnderTest& game, const std::vector<KillPoint>& kills);
