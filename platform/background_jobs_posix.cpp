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

// The child answers on a pipe: a byte, '0' for success or '1' for failure,
// then the failure's words, then the end of the pipe (it closes its end).
// Only then does it do its `afterwards`; the game takes the job as done at
// the end of the pipe and gathers the process when it has ended. A child
// that dies before it answers has failed, and the signal says why.

namespace {

constexpr char succeeded = '0';
constexpr char failed = '1';

void closePipe(BackgroundJob& job) {
    if (job.resultPipe >= 0) close(job.resultPipe);
    job.resultPipe = -1;
    if (job.steps != nullptr) munmap(static_cast<void*>(job.steps), sizeof(std::atomic<int>));
    job.steps = nullptr;
    job.answer.clear();
}

// A counter both processes see: the child's writes to ordinary memory stay
// in its own copy.
std::atomic<int>* sharedCounter() {
    void* memory =
        mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    return new (memory) std::atomic<int>(0);
}

void writeAll(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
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
    BackgroundResult result;
    const std::function<void()> step = [steps] {
        if (steps != nullptr) steps->fetch_add(1, std::memory_order_relaxed);
    };
    try {
        result = work(step);
    } catch (const std::bad_alloc&) {
        result.failure = std::strerror(ENOMEM);
    } catch (...) {
        result.failure = "unexpected error";
    }
    writeAll(resultFd, (result.failure.empty() ? succeeded : failed) + result.failure);
    close(resultFd);
    if (result.afterwards) {
        try {
            result.afterwards();
        } catch (...) {
            // The answer is given; what is left undone the next start tidies.
        }
    }
    // No destructors, no exit handlers: they belong to the game.
    _exit(result.failure.empty() ? 0 : 1);
}

// A process that has answered and may still be letting go: gathered when
// it has ended, without waiting for it.
void gatherFinishing(BackgroundJob& job) {
    if (job.finishing > 0 && waitpid(static_cast<pid_t>(job.finishing), nullptr, WNOHANG) != 0)
        job.finishing = -1;
}

} // namespace

bool startBackgroundJob(BackgroundJob& job, const BackgroundWork& work, std::string& error,
                        const std::function<void()>& apart) {
    gatherFinishing(job);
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

// Reads what the child has said; true at the end of the pipe.
bool readAnswer(BackgroundJob& job) {
    char buffer[1024];
    for (;;) {
        const ssize_t got = read(job.resultPipe, buffer, sizeof buffer);
        if (got > 0) {
            job.answer.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) return true;
        if (errno == EINTR) continue;
        // Nothing more for now (EAGAIN), or the pipe is gone: the end.
        return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

BackgroundJobState collect(BackgroundJob& job, std::string& failure, int timeoutMs) {
    gatherFinishing(job);
    if (!job.running()) return BackgroundJobState::Idle;
    failure.clear();
    for (;;) {
        if (readAnswer(job)) break;
        if (timeoutMs == 0) return BackgroundJobState::Running;
        pollfd ready{job.resultPipe, POLLIN, 0};
        const int polled = poll(&ready, 1, timeoutMs);
        if (polled < 0 && errno != EINTR) break;
        // Once the time is up, whatever came is read once more.
        if (polled == 0) timeoutMs = 0;
    }
    const auto process = static_cast<pid_t>(job.process);
    job.process = -1;
    const std::string answer = job.answer;
    closePipe(job);
    if (!answer.empty()) {
        // Answered: the process may be letting go of something still.
        if (waitpid(process, nullptr, WNOHANG) == 0) job.finishing = process;
        if (answer[0] == succeeded) return BackgroundJobState::Succeeded;
        failure = answer.substr(1);
        if (failure.empty()) failure = "failed";
        return BackgroundJobState::Failed;
    }
    // Ended without a word: killed, or it crashed.
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(process, &status, 0)) < 0 && errno == EINTR) {
    }
    failure = done > 0 && WIFSIGNALED(status) ? std::string("stopped by ") + strsignal(WTERMSIG(status))
                                              : std::string("stopped");
    return BackgroundJobState::Failed;
}

} // namespace

BackgroundJobState pollBackgroundJob(BackgroundJob& job, std::string& failure) {
    return collect(job, failure, 0);
}

BackgroundJobState awaitBackgroundJob(BackgroundJob& job, std::string& failure, int timeoutMs) {
    return collect(job, failure, timeoutMs);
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
    gatherFinishing(job);
}
