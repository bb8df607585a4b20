// The save loader's token reader: its batches of the grid's numbers read
// what one token at a time reads, and stop at a row's end; it moves on in a
// file without reading what it passes over.
#include "persistence/token_reader.h"

#include "persistence/content_hash.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// The loader takes the grid's tokens in batches, their ends found 64 bytes at
// a time; whatever the text, the numbers it hands out, and where it gives up,
// are those of reading one token at a time.
TEST(TokenReader, BatchesReadWhatOneTokenAtATimeReads) {
    std::mt19937 random(11);
    const std::vector<std::string> odd = {
        "+5", "-",    "--3", "5-3", "12345678", "123456789012345678", "1234567890123456789",
        "x",  "0x10", "7a",  "-0",  "0007"};
    const std::vector<std::string> spaces = {" ", " ", " ", "\n", "\r\n", "\t", "  ", "\v", "\f", " \n "};
    for (const bool simd : {true, false}) {
        for (int round = 0; round < 300; ++round) {
            std::string text;
            const int tokens = static_cast<int>(random() % 400);
            for (int t = 0; t < tokens; ++t) {
                const auto kind = random() % 100;
                if (kind < 2 && round % 3 == 0)
                    text += odd[random() % odd.size()];
                else if (kind < 8)
                    text += "-1000";
                else if (kind < 12)
                    text += "-" + std::to_string(random() % 40000);
                else {
                    // Lengths of one to seven digits, evenly.
                    const int digits = 1 + static_cast<int>(random() % 7);
                    std::string number = std::to_string(1 + random() % 9);
                    while (static_cast<int>(number.size()) < digits)
                        number += static_cast<char>('0' + random() % 10);
                    text += number;
                }
                text += spaces[random() % spaces.size()];
            }
            if (round % 5 == 0) text += "123"; // a last token with no space after it

            std::vector<long long> expected;
            TokenReader one(text);
            for (long long value = 0; one.integer(value);) expected.push_back(value);

            std::vector<long long> got;
            TokenReader batched(text);
            std::array<long long, 37> batch{};
            for (;;) {
                const std::size_t count = batched.plainIntegers(batch.data(), batch.size(), simd);
                got.insert(got.end(), batch.begin(), batch.begin() + static_cast<long>(count));
                long long value = 0;
                if (count == 0) {
                    if (!batched.integer(value)) break;
                    got.push_back(value);
                }
            }
            ASSERT_EQ(got, expected) << "simd " << simd << ", text: " << text;
        }
    }
}

TEST(TokenReader, ABatchEndsWithTheEndOfARow) {
    const std::string text = "5 10 3 2 -1000\n1 9 " + std::string(100, ' ');
    TokenReader in(text);
    std::array<long long, 16> batch{};
    ASSERT_EQ(in.plainIntegers(batch.data(), batch.size()), 5U);
    EXPECT_EQ(batch[4], -1000);
    // What follows the row is still the reader's.
    std::string_view word;
    ASSERT_TRUE(in.word(word));
    EXPECT_EQ(word, "1");
}

// Moving on in a file: the loader skips the grid the decoder has read. From
// any position on, the reader reads what the file holds there, and a reader
// that hashes everything still hashes every byte, the skipped ones too.
TEST(TokenReader, SkippingInAFileReadsOnFromThePositionAndHashesWhatItMust) {
    std::string text;
    std::vector<std::uint64_t> starts;
    for (int i = 0; i < 3000; ++i) {
        starts.push_back(text.size());
        text += std::to_string(i * 7) + (i % 50 == 49 ? "\n" : " ");
    }
    const std::string path = testing::TempDir() + "/skipping.txt";
    std::ofstream(path, std::ios::binary) << text;
    // Within the first buffer, just past it, far ahead, at the last token.
    for (const std::size_t token : {std::size_t{3}, std::size_t{90}, std::size_t{1500}, starts.size() - 1}) {
        for (const bool hashing : {false, true}) {
            SCOPED_TRACE("token " + std::to_string(token) + (hashing ? ", hashing" : ""));
            const int fd = openRegularFile(path);
            ASSERT_GE(fd, 0);
            TokenReader in(fd, 256);
            ContentHash hash;
            if (hashing) in.hashEverything(hash);
            long long first = -1;
            ASSERT_TRUE(in.integer(first));
            EXPECT_EQ(first, 0);
            ASSERT_TRUE(in.skipTo(starts[token]));
            EXPECT_EQ(in.position(), starts[token]);
            long long value = -1;
            ASSERT_TRUE(in.integer(value));
            EXPECT_EQ(value, static_cast<long long>(token) * 7);
            ASSERT_TRUE(in.drain());
            if (hashing) {
                EXPECT_EQ(hash.identity(), identityOfBytes(text));
            }
            closeFile(fd);
        }
    }
    // Past the file's end: nothing more to read.
    const int fd = openRegularFile(path);
    TokenReader in(fd, 256);
    long long value = 0;
    if (in.skipTo(text.size() + 100)) {
        EXPECT_FALSE(in.integer(value));
    }
    closeFile(fd);
}

} // namespace
