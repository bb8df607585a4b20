// Autosaves: the open world is written in the background right after it is
// generated and again after every interval of play in which something
// changed, so a crash or a power cut loses at most one interval. Play goes on
// while the file is written; the save is the ordinary atomic one.
#pragma once

#include "platform/background_jobs.h"

#include <cstdint>
#include <functional>
#include <string>

constexpr int defaultAutosaveSeconds = 300;

struct Autosave {
    // 0: autosaves are off.
    std::int64_t intervalMs = 0;
    // When the last autosave started, on the console's clock.
    std::int64_t lastStart = 0;
    // Changes counted by the world loop, how many the last good autosave
    // took in, and how many the running one takes in.
    std::uint64_t changes = 0;
    std::uint64_t savedChanges = 0;
    std::uint64_t changesBeingSaved = 0;
    BackgroundJob job;
    // Why the last autosave failed; empty once one succeeds.
    std::string failure;
    // Called when an autosave is found to have succeeded (the journal of
    // keys then moves on to the new save).
    std::function<void()> onSaved;
    // The running save was asked for with an answer (the page's download).
    bool answerWanted = false;
    // False for a world made anew until a save of it succeeds.
    bool worldSaved = true;
    // How many autosaves have succeeded.
    std::uint64_t succeeded = 0;
};

// Writes the world and lists it, calling its step as it goes; returns the
// reason it failed, or nothing.
using AutosaveWork = BackgroundWork;

// For a world that has just been opened.
void beginAutosaves(Autosave& autosave, int intervalSeconds);
// Starts an autosave at once (unless autosaves are off or one is running).
void autosaveNow(Autosave& autosave, const AutosaveWork& save);
// Collects a finished autosave, and starts one when an interval has passed
// since the last and something changed that no good autosave holds (a failed
// one is tried again at every interval), or when the console asks for one
// (requestPageSave): at once where it may be ended soon; and where it
// wants an answer even with autosaves off, answered as soon as the world's
// file holds all play (at once when it does already). Never waits.
void autosaveTick(Autosave& autosave, const AutosaveWork& save);
// Waits for a running autosave to end and collects it (a finished one is
// collected at once); nothing new is started. While it waits, `waiting` is
// told every few milliseconds how many steps the save has made.
void finishAutosave(Autosave& autosave, const std::function<void(int steps)>& waiting = {});
// Before the world is saved on leaving: a running autosave is stopped, so
// the two never write the same files at once, and what it left is removed.
void endAutosaves(Autosave& autosave);
