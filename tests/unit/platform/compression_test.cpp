// Bytes squeezed and given back: exactly the size they were, or nothing; and
// a stream that claims far more than it holds costs only what it holds.
#include "platform/compression.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string someSave() {
    std::string text;
    for (int row = 0; row < 300; ++row) text += "999 0 " + std::to_string(row % 7 + 1) + " 2 40 999 -1000\n";
    return text;
}

TEST(Compression, GivenBackOnlyAtTheSizeItWas) {
    const std::string save = someSave();
    const std::optional<std::string> squeezed = compressBytes(save);
    ASSERT_TRUE(squeezed);
    EXPECT_LT(squeezed->size(), save.size());
    EXPECT_EQ(decompressBytes(*squeezed, save.size()), save);
    for (const std::size_t claimed : {save.size() - 1, save.size() + 1, std::size_t{0}, std::size_t{1} << 30})
        EXPECT_FALSE(decompressBytes(*squeezed, claimed)) << claimed;
    EXPECT_FALSE(decompressBytes(squeezed->substr(0, squeezed->size() - 1), save.size())) << "cut short";
    EXPECT_FALSE(decompressBytes("not a stream", save.size()));
    EXPECT_FALSE(decompressBytes(*squeezed + "x", save.size())) << "bytes after the stream";
}

TEST(Compression, AClaimOfAGigabyteCostsWhatTheStreamHolds) {
#if defined(VORNDALE_SANITIZED)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#else
    const std::string save = someSave();
    const std::string squeezed = *compressBytes(save);
    // Under an address-space limit of 256 MB more than the test uses now, a
    // stream that claims a gigabyte is refused, not the end of the program.
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        limit.rlim_cur =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
        setrlimit(RLIMIT_AS, &limit);
        _exit(decompressBytes(squeezed, std::size_t{1} << 30) ? 1 : 0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
#endif
}

} // namespace
