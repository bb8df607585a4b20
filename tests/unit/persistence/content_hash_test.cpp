// The hash that names the save a journal continues (XXH64).
#include "core/game.h"
#include "core/text_table.h"
#include "core/world_journal.h"
#include "persistence/content_hash.h"
#include "persistence/journal.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "persistence/world_names.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// ---- The hash -------------------------------------------------------------

TEST(ContentHash, KnownValuesInOnePieceOrMany) {
    // Fixed values pin the algorithm itself. Comparing the hash only with itself would not notice
    // a change that made it disagree with hashes already stored.
    EXPECT_EQ(identityOfBytes("").hash, 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(identityOfBytes("a").hash, 0xD24EC4F1A98C6E5BULL);
    const std::string text = "Nobody inspects the spammish repetition";
    EXPECT_EQ(identityOfBytes(text).hash, 0xFBCEA83C8A378BF1ULL);
    EXPECT_EQ(identityOfBytes(text).size, text.size());
    // Pieces of every length, across the 32-byte stripes.
    std::string long_;
    // 300 bytes are nine stripes of 32 and 12 left over, so the tail is tested too.
    for (int i = 0; i < 300; ++i) long_ += static_cast<char>(i * 7);
    const SaveIdentity whole = identityOfBytes(long_);
    // Lengths up to 70 fall short of one stripe, fill one or two exactly and pass two, so bytes
    // must be carried from one update to the next. The last piece may be shorter: 70 gives four
    // whole pieces and one of 20.
    for (std::size_t piece = 1; piece <= 70; ++piece) {
        ContentHash hash;
        for (std::size_t at = 0; at < long_.size(); at += piece)
            hash.update(std::string_view(long_).substr(at, piece));
        EXPECT_EQ(hash.identity(), whole) << piece;
    }
    std::uint64_t back = 0;
    EXPECT_TRUE(hashFromText(hashText(whole.hash), back));
    EXPECT_EQ(back, whole.hash);
    // These are valid hex digits, but capital letters are refused.
    EXPECT_FALSE(hashFromText("0123456789ABCDEF", back)) << "one spelling only";
}

} // namespace
