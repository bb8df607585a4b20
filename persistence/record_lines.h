// The line records the journal of keys and a world's recording are written
// in: ASCII, one record a line, fields split at single spaces, text escaped
// so a field holds no space and reads back exactly as written.
#pragma once

#include "persistence/content_hash.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace records {

// Bytes outside '!' to '~', and '%', as %XX.
std::string escaped(std::string_view bytes);
// Exactly as `escaped` writes it, or nothing.
std::optional<std::string> unescaped(std::string_view text);
// The fields of a record line, split at single spaces.
std::vector<std::string_view> fieldsOf(std::string_view line);
// The next line and whether it ended with a line break.
bool nextLine(std::string_view& bytes, std::string_view& line);
// A save's size and hash, as two fields, and back.
std::string identityText(const SaveIdentity& save);
bool identityFields(std::string_view size, std::string_view hash, SaveIdentity& save);

// A whole decimal number without sign or leading zeros, within `most`.
template <typename T> bool numberField(std::string_view text, T& out, std::uint64_t most) {
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > most) return false;
    out = static_cast<T>(value);
    return true;
}

} // namespace records
