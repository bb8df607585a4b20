/*
 * Turns bytes into text that fits in one field of a record, turns such text back, and splits input
 * into lines and fields. A reader takes lines with nextLine until its view is empty, splits each
 * with fieldsOf, then decodes single fields. Lines and fields are views into the caller's bytes,
 * which must outlive them.
 */
#include "persistence/record_lines.h"

namespace records {

namespace {

// Lower case gives -1 as well, since `escaped` writes upper case only.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string escaped(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte <= '~' && byte != '%') {
            out += c;
        } else {
            // High half first: a space (0x20) becomes %20, and % itself (0x25) becomes %25.
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        }
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte != '%') {
            if (byte <= ' ' || byte > '~') return std::nullopt;
            out += text[i];
            continue;
        }
        // Both digits must be there: "%4" has size 2, so 0 + 2 >= 2 refuses it.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const auto decoded = static_cast<unsigned char>(high << 4 | low);
        // One way to write each byte, so a record reads back as written.
        if (decoded > ' ' && decoded <= '~' && decoded != '%') return std::nullopt;
        out += static_cast<char>(decoded);
        i += 2;
    }
    return out;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
    // Never empty: an empty line gives one empty field, and two spaces in a row give an empty
    // field between them.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = line.find(' ', start);
        fields.push_back(line.substr(start, space == std::string_view::npos ? line.npos : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    return fields;
}

bool identityFields(std::string_view size, std::string_view hash, SaveIdentity& save) {
    // The size is already stored when the hash is refused, so `save` counts only after true.
    return numberField(size, save.size, ~std::uint64_t{0}) && hashFromText(hash, save.hash);
}

std::string identityText(const SaveIdentity& save) {
    return std::to_string(save.size) + ' ' + hashText(save.hash);
}

// The next line and whether it ended with a line break.
bool nextLine(std::string_view& bytes, std::string_view& line) {
    const std::size_t end = bytes.find('\n');
    // The rest is still handed out and the view emptied, so a loop over it ends.
    if (end == std::string_view::npos) {
        line = bytes;
        bytes = {};
        return false;
    }
    line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    return true;
}

} // namespace records
