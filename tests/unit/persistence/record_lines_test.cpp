// The line records of the journal and the recording: every byte escapes and
// reads back as written, in one way only; fields split at single spaces;
// numbers are whole, unsigned, without leading zeros and within their bound.
#include "persistence/record_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(RecordLines, EveryByteEscapesToTextWithoutSpacesAndReadsBackAsWritten) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string text = records::escaped(all);
    for (const char c : text) EXPECT_TRUE(c > ' ' && c <= '~') << static_cast<int>(c);
    EXPECT_EQ(records::unescaped(text), all);
    EXPECT_EQ(records::escaped("a b%"), "a%20b%25");
}

TEST(RecordLines, OnlyTheOneWayOfWritingABytesReadsBack) {
    for (const char* text : {"%41", "%2a", "%2", "%", "a%2", "a b", "\x7f", "\xc3\xa9", "%G0"})
        EXPECT_FALSE(records::unescaped(text)) << text;
    EXPECT_EQ(records::unescaped(""), "");
    EXPECT_EQ(records::unescaped("%20%25%FF"), std::string(" %\xff"));
}

TEST(RecordLines, FieldsSplitAtEverySingleSpace) {
    using Fields = std::vector<std::string_view>;
    EXPECT_EQ(records::fieldsOf("k 97"), (Fields{"k", "97"}));
    EXPECT_EQ(records::fieldsOf("a  b"), (Fields{"a", "", "b"}));
    EXPECT_EQ(records::fieldsOf(""), (Fields{""}));
    EXPECT_EQ(records::fieldsOf("x "), (Fields{"x", ""}));
}

TEST(RecordLines, NumbersAreWholeUnsignedPlainAndWithinTheirBound) {
    const struct {
        const char* text;
        std::uint64_t most;
        bool read;
        std::uint64_t value;
    } cases[] = {
        {"0", 10, true, 0},
        {"10", 10, true, 10},
        {"11", 10, false, 0},
        {"07", 10, false, 0},
        {"-1", 10, false, 0},
        {"+1", 10, false, 0},
        {"1 ", 10, false, 0},
        {"", 10, false, 0},
        {"18446744073709551615", ~std::uint64_t{0}, true, ~std::uint64_t{0}},
        {"18446744073709551616", ~std::uint64_t{0}, false, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t value = 0;
        EXPECT_EQ(records::numberField(c.text, value, c.most), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(RecordLines, ASavesIdentityAndTheNextLine) {
    const SaveIdentity save{70940242, 0x0123456789abcdefULL};
    const std::string text = records::identityText(save);
    const std::vector<std::string_view> fields = records::fieldsOf(text);
    ASSERT_EQ(fields.size(), 2u);
    SaveIdentity back;
    ASSERT_TRUE(records::identityFields(fields[0], fields[1], back));
    EXPECT_EQ(back, save);
    std::string_view bytes = "first\nsecond";
    std::string_view line;
    EXPECT_TRUE(records::nextLine(bytes, line));
    EXPECT_EQ(line, "first");
    EXPECT_FALSE(records::nextLine(bytes, line)) << "the last line has no line break";
    EXPECT_EQ(line, "second");
    EXPECT_TRUE(bytes.empty());
}

} // namespace
