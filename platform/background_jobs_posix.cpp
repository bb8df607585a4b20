#include "platform/background_jobs.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void closePipe(BackgroundJob& job) {
    if (job.resultPipe >= 0) close(job.resultPipe);
    job.resultPipe = -1;
    if (job.steps != nullptr) munmap(static_cast<void*>(job.steps), sizeof(std::atomic<int>));
    job.steps = nullptr;
}

// A counter both processes see: the child's writes to ordinary memory stay
// in its own copy.
std::atomic<int>* sharedCounter() {
    void* memory =
        mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    return new (memory) std::atomic<int>(0);
}

[[noreturn]] void runChild(const BackgroundWork& work, const std::function<void()>& apart, int resultFd,
                           std::atomic<int>* steps) {
    // Keys typed at the terminal signal the whole process group: the game
    // decides what they mean, and its snapshot finishes what it writes.
    for (const int signalNumber : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGTTOU, SIGTTIN})
        std::signal(signalNumber, SIG_IGN);
    std::signal(SIGTERM, SIG_DFL);
    // The terminal belongs to the game; nothing here may draw on it.
    if (apart) apart();
    std::string failure;
    const std::function<void()> step = [steps] {
        if (steps != nullptr) steps->fetch_add(1, std::memory_order_relaxed);
    };
    try {
        failure = work(step);
    } catch (const std::bad_alloc&) {
        failure = std::strerror(ENOMEM);
    } catch (...) {
        failure = "unexpected error";
    }
    const char* data = failure.data();
    std::size_t left = failure.size();
    while (left > 0) {
        const ssize_t written = write(resultFd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // No destructors, no exit handlers: they belong to the game.
    _exit(failure.empty() ? 0 : 1);
}

} // namespace

bool startBackgroundJob(BackgroundJob& job, const BackgroundWork& work, std::string& error,
                        const std::function<void()>& apart) {
    if (job.running()) {
        error = std::strerror(EBUSY);
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // Without the counter the job still runs; only its steps go unseen.
    std::atomic<int>* steps = sharedCounter();
    const pid_t child = fork();
    if (child < 0) {
        error = std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        if (steps != nullptr) munmap(static_cast<void*>(steps), sizeof(std::atomic<int>));
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        runChild(work, apart, fds[1], steps);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    job.process = child;
    job.resultPipe = fds[0];
    job.steps = steps;
    return true;
}

namespace {

BackgroundJobState collect(BackgroundJob& job, std::string& failure, bool wait) {
    if (!job.running()) return BackgroundJobState::Idle;
    failure.clear();
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(static_cast<pid_t>(job.process), &status, wait ? 0 : WNOHANG)) < 0 &&
           errno == EINTR) {
    }
    if (done == 0) return BackgroundJobState::Running;
    job.process = -1;
    char buffer[1024];
    for (ssize_t got = 0; (got = read(job.resultPipe, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        failure.append(buffer, static_cast<std::size_t>(got));
    }
    closePipe(job);
    if (done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return BackgroundJobState::Succeeded;
    if (failure.empty())
        failure = done > 0 && WIFSIGNALED(status) ? std::string("stopped by ") + strsignal(WTERMSIG(status))
                                                  : std::string("stopped");
    return BackgroundJobState::Failed;
}

} // namespace

BackgroundJobState pollBackgroundJob(BackgroundJob& job, std::string& failure) {
    return collect(job, failure, false);
}

BackgroundJobState awaitBackgroundJob(BackgroundJob& job, std::string& failure, int timeoutMs) {
    if (timeoutMs < 0 || !job.running()) return collect(job, failure, true);
    // The child's end of the pipe closes when it exits (nothing else holds
    // it), so the pipe is readable, at its end, once the job is over or has
    // written its failure.
    pollfd ready{job.resultPipe, POLLIN, 0};
    while (poll(&ready, 1, timeoutMs) < 0 && errno == EINTR) {
    }
    return collect(job, failure, false);
}

int backgroundJobSteps(const BackgroundJob& job) {
    return job.running() && job.steps != nullptr ? job.steps->load(std::memory_order_relaxed) : 0;
}

void cancelBackgroundJob(BackgroundJob& job) {
    if (job.running()) {
        kill(static_cast<pid_t>(job.process), SIGKILL);
        while (waitpid(static_cast<pid_t>(job.process), nullptr, 0) < 0 && errno == EINTR) {
        }
        job.process = -1;
    }
    closePipe(job);
}
