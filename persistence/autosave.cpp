#include "persistence/autosave.h"

#include "console/console.h"
#include "persistence/atomic_file.h"

namespace {

void collect(Autosave& autosave) {
    std::string failure;
    switch (pollBackgroundJob(autosave.job, failure)) {
    case BackgroundJobState::Succeeded:
        autosave.failure.clear();
        autosave.savedChanges = autosave.changesBeingSaved;
        if (autosave.onSaved) autosave.onSaved();
        break;
    case BackgroundJobState::Failed:
        autosave.failure = failure.empty() ? std::string("failed") : failure;
        break;
    case BackgroundJobState::Idle:
    case BackgroundJobState::Running:
        break;
    }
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
    autosave.lastStart = consoleMilliseconds();
    autosave.changesBeingSaved = autosave.changes;
    std::string error;
    if (!startBackgroundJob(autosave.job, save, error)) autosave.failure = error;
}

void autosaveTick(Autosave& autosave, const AutosaveWork& save) {
    collect(autosave);
    // A failed autosave leaves the world unsaved, changed since or not (the
    // first save of a new world among them).
    if (autosave.intervalMs <= 0 || autosave.job.running() ||
        (autosave.changes == autosave.savedChanges && autosave.failure.empty()))
        return;
    // The console may ask for a save at once (a web page being hidden, which
    // may be closed next).
    if (!takeConsoleSaveRequest() && consoleMilliseconds() - autosave.lastStart < autosave.intervalMs) return;
    autosaveNow(autosave, save);
}

void endAutosaves(Autosave& autosave) {
    if (!autosave.job.running()) return;
    cancelBackgroundJob(autosave.job);
    // Its temporary files, named for its process, which has now ended.
    removeStaleTemporaryFiles("Saves");
}
