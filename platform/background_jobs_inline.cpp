// Without fork (Windows, the browser) the job is done at once, in the game's
// own thread, before play goes on. The result is handed out by the next
// poll, as a forked job's would be.
#include "platform/background_jobs.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The result of the last job, kept until it is polled.
struct FinishedJob {
    bool pending = false;
    std::string failure;
};

FinishedJob& finished() {
    static FinishedJob job;
    return job;
}

} // namespace

bool startBackgroundJob(BackgroundJob& job, const BackgroundWork& work, std::string& error,
                        const std::function<void()>&) {
    if (job.running()) {
        error = std::strerror(EBUSY);
        return false;
    }
    BackgroundResult result;
    try {
        // Done before anyone could look at its steps.
        result = work([] {});
    } catch (const std::bad_alloc&) {
        result.failure = std::strerror(ENOMEM);
    }
    if (result.afterwards) result.afterwards();
    finished() = {true, result.failure};
    job.process = 1;
    return true;
}

BackgroundJobState pollBackgroundJob(BackgroundJob& job, std::string& failure) {
    if (!job.running()) return BackgroundJobState::Idle;
    job.process = -1;
    failure = finished().failure;
    finished() = {};
    return failure.empty() ? BackgroundJobState::Succeeded : BackgroundJobState::Failed;
}

BackgroundJobState awaitBackgroundJob(BackgroundJob& job, std::string& failure, int) {
    // Done already, when it was started.
    return pollBackgroundJob(job, failure);
}

int backgroundJobSteps(const BackgroundJob&) {
    return 0;
}

void cancelBackgroundJob(BackgroundJob& job) {
    job.process = -1;
    finished() = {};
}
