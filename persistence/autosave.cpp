#include "persistence/autosave.h"

#include "console/console.h"
#include "console/page_channel.h"
#include "platform/files.h"

#include <utility>

namespace {

// How often a leaving player's wait for an autosave shows how far it got.
constexpr int waitingStepMs = 10;

// What a poll or a wait found.
void settle(Autosave& autosave, BackgroundJobState state, const std::string& failure) {
    switch (state) {
    case BackgroundJobState::Succeeded:
        autosave.failure.clear();
        autosave.worldSaved = true;
        ++autosave.succeeded;
        autosave.savedChanges = autosave.changesBeingSaved;
        if (autosave.onSaved) autosave.onSaved();
        break;
    case BackgroundJobState::Failed:
        autosave.failure = failure.empty() ? std::string("failed") : failure;
        break;
    case BackgroundJobState::Idle:
    case BackgroundJobState::Running:
        return;
    }
    if (std::exchange(autosave.answerWanted, false)) answerPageSave(autosave.failure);
}

void collect(Autosave& autosave, bool wait = false) {
    std::string failure;
    const BackgroundJobState state =
        wait ? awaitBackgroundJob(autosave.job, failure) : pollBackgroundJob(autosave.job, failure);
    settle(autosave, state, failure);
}

void start(Autosave& autosave, const AutosaveWork& save) {
    autosave.lastStart = consoleMilliseconds();
    autosave.changesBeingSaved = autosave.changes;
    std::string error;
    // A forked copy lets go of the terminal, which stays the game's.
    if (startBackgroundJob(autosave.job, save, error, forgetConsoleBackend)) return;
    autosave.failure = error;
    if (std::exchange(autosave.answerWanted, false)) answerPageSave(error);
}

} // namespace

void beginAutosaves(Autosave& autosave, int intervalSeconds) {
    endAutosaves(autosave);
    autosave = Autosave{};
    autosave.intervalMs = intervalSeconds > 0 ? std::int64_t{intervalSeconds} * 1000 : 0;
    autosave.lastStart = consoleMilliseconds();
}

void autosaveNow(Autosave& autosave, const AutosaveWork& save) {
    collect(autosave);
    if (autosave.intervalMs <= 0 || autosave.job.running()) return;
    start(autosave, save);
}

void autosaveTick(Autosave& autosave, const AutosaveWork& save) {
    collect(autosave);
    // A request waits for the running save (the next tick takes it).
    if (autosave.job.running()) return;
    // A failed autosave leaves the world unsaved, changed since or not (the
    // first save of a new world among them).
    const bool unsaved =
        autosave.changes != autosave.savedChanges || !autosave.failure.empty() || !autosave.worldSaved;
    const PageSaveRequest request = takePageSaveRequest();
    if (request == PageSaveRequest::Answered) {
        if (!unsaved) {
            answerPageSave({});
            return;
        }
        autosave.answerWanted = true;
        start(autosave, save);
        // Where saves are made in the game's own thread it is done already.
        collect(autosave);
        return;
    }
    if (autosave.intervalMs <= 0 || !unsaved) return;
    // The console may ask for a save at once (a web page being hidden, which
    // may be closed next).
    if (request != PageSaveRequest::Soon && consoleMilliseconds() - autosave.lastStart < autosave.intervalMs)
        return;
    autosaveNow(autosave, save);
}

void finishAutosave(Autosave& autosave, const std::function<void(int steps)>& waiting) {
    while (waiting && autosave.job.running()) {
        std::string failure;
        const BackgroundJobState state = awaitBackgroundJob(autosave.job, failure, waitingStepMs);
        if (state != BackgroundJobState::Running) {
            settle(autosave, state, failure);
            return;
        }
        waiting(backgroundJobSteps(autosave.job));
    }
    collect(autosave, true);
}

void endAutosaves(Autosave& autosave) {
    if (!autosave.job.running()) return;
    cancelBackgroundJob(autosave.job);
    // Its temporary files, named for its process, which has now ended.
    removeStaleTemporaryFiles("Saves");
}
