#include "console/text_width.h"

#include <string>
#include <vector>

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

bool inRanges(char32_t ch, const Range* ranges, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (ch >= ranges[i].first && ch <= ranges[i].last) return true;
    return false;
}

// Both ends of a range count, so a lone code point is written twice. This table is searched before
// the wide one: a code point in both would take no column.
constexpr Range zeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
    {0x064B, 0x065F}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
};

constexpr Range wide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

} // namespace

int characterWidth(char32_t ch) {
    // Everything the game itself prints, on every frame, is below the first range.
    if (ch < 0x0300) return 1;
    if (inRanges(ch, zeroWidth, std::size(zeroWidth))) return 0;
    if (inRanges(ch, wide, std::size(wide))) return 2;
    return 1;
}

std::optional<std::u32string> decodeUtf8(std::string_view utf8) {
    std::u32string text;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = 0;
        char32_t ch = 0;
        // The lowest code point that needs this many bytes. E0 80 80 decodes to 0, below 0x800,
        // and is refused as overlong.
        char32_t smallest = 0;
        if (lead < 0x80) {
            length = 1;
            ch = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            ch = lead & 0x1F;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            ch = lead & 0x0F;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            ch = lead & 0x07;
            smallest = 0x10000;
        } else {
            return std::nullopt;
        }
        // Tested before the continuation bytes are read, so a sequence cut off at the end does not
        // read past the view.
        if (i + static_cast<std::size_t>(length) > utf8.size()) return std::nullopt;
        for (int k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((byte & 0xC0) != 0x80) return std::nullopt;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            ch = (ch << 6) | (byte & 0x3F);
        }
        if (ch < smallest || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
        text += ch;
        i += static_cast<std::size_t>(length);
    }
    return text;
}

std::optional<int> displayWidth(std::string_view utf8) {
    const std::optional<std::u32string> text = decodeUtf8(utf8);
    if (!text) return std::nullopt;
    int width = 0;
    for (const char32_t ch : *text) width += characterWidth(ch);
    return width;
}

std::vector<std::string> wrapWords(const std::string& text, int width) {
    // Text that is not UTF-8 counts a column a byte.
    const auto columns = [](const std::string& part) {
        return displayWidth(part).value_or(static_cast<int>(part.size()));
    };
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && columns(line) + 1 + columns(word) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}
