// The save loader's token reader: its batches of the grid's numbers read
// what one token at a time reads, and stop at a row's end.
#include "persistence/token_reader.h"

#include <gtest/gtest.h>

#include <array>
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

} // namespace
