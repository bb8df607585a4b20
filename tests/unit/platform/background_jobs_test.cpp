// Background jobs in a forked copy of the program: the answer comes before
// the job lets go of what it kept, steps are seen while it runs, and a job
// that dies before it answers has failed with the reason.
#include "platform/background_jobs.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void touch(const std::string& path) {
    std::ofstream{path};
}

bool waitForFile(const std::string& path) {
    for (int i = 0; i < 1000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

TEST(BackgroundJobs, TheAnswerComesBeforeTheJobLetsGo) {
    ScratchDirectory scratch;
    BackgroundJob job;
    std::string error;
    // What the job does afterwards waits for the game, which has its answer
    // by then: had the game waited for the whole job, neither would go on.
    ASSERT_TRUE(startBackgroundJob(
        job,
        [](const std::function<void()>&) {
            return BackgroundResult{"", [] {
                                        if (waitForFile("go")) touch("done");
                                    }};
        },
        error))
        << error;
    std::string failure;
    EXPECT_EQ(awaitBackgroundJob(job, failure, 5000), BackgroundJobState::Succeeded);
    EXPECT_FALSE(job.running());
    scratch.write("go", "");
    EXPECT_TRUE(waitForFile("done")) << "it let go once it had answered";
    // The ended process is gathered by the next job's start.
    ASSERT_TRUE(startBackgroundJob(
        job,
        [](const std::function<void()>&) {
            return BackgroundResult{"full", {}};
        },
        error));
    EXPECT_EQ(awaitBackgroundJob(job, failure), BackgroundJobState::Failed);
    EXPECT_EQ(failure, "full");
}

TEST(BackgroundJobs, StepsAreSeenWhileItRunsAndADeathBeforeTheAnswerIsAFailure) {
    ScratchDirectory scratch;
    BackgroundJob job;
    std::string error;
    ASSERT_TRUE(startBackgroundJob(
        job,
        [](const std::function<void()>& step) {
            for (int i = 0; i < 3; ++i) step();
            touch("stepped");
            waitForFile("die");
            raise(SIGKILL);
            return BackgroundResult{};
        },
        error));
    ASSERT_TRUE(waitForFile("stepped"));
    EXPECT_EQ(backgroundJobSteps(job), 3);
    std::string failure;
    EXPECT_EQ(pollBackgroundJob(job, failure), BackgroundJobState::Running);
    scratch.write("die", "");
    EXPECT_EQ(awaitBackgroundJob(job, failure), BackgroundJobState::Failed);
    EXPECT_EQ(failure, "stopped by Killed");
    EXPECT_EQ(backgroundJobSteps(job), 0) << "none runs";
}

} // namespace
