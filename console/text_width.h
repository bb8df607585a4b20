// How many terminal columns text takes: what a frame around a name must count,
// rather than its bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// 0 for combining marks and zero-width characters, 2 for wide East Asian
// characters and emoji, 1 for everything else.
int characterWidth(char32_t ch);

// The characters of valid UTF-8 (no overlong forms, surrogates or code points
// past U+10FFFF), or nothing.
std::optional<std::u32string> decodeUtf8(std::string_view utf8);

// The columns a UTF-8 text takes; nothing when it is not valid UTF-8.
std::optional<int> displayWidth(std::string_view utf8);

// The words of `text` (split at spaces) in lines of at most `width` columns;
// a word wider than that gets a line of its own. At least one line.
std::vector<std::string> wrapWords(const std::string& text, int width);
