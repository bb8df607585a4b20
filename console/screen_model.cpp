/*
 * Turns a stream of bytes into coloured cells on a fixed grid. writeBytes gathers UTF-8 sequences,
 * even across calls, in the model's pendingBytes, and putChar places each finished character at
 * the cursor with the current attribute. Clearing, moving the cursor and changing the attribute
 * first settle pending bytes, so those land at the old place in the old colour. The text helpers
 * at the end follow the same rules for characters and widths.
 */
#include "console/screen_model.h"

#include "console/text_width.h"

#include <algorithm>

namespace {

// Indexed by the byte minus 0x80, so the order matters: 0x80 gives the first entry and 0xFF the
// last, a no-break space.
const char32_t upperHalf437[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// A character that is overwritten in part loses its other half.
void breakWideCharacterAt(ScreenModel& model, int x, int y) {
    // This reads the old contents, so it must run before the cell is overwritten. A left half is
    // known only by the tail in the cell to its right.
    ScreenCell& cell = model.at(x, y);
    if (cell.ch == wideCharacterTail && x > 0) model.at(x - 1, y).ch = U' ';
    if (cell.ch != wideCharacterTail && x + 1 < ScreenModel::width &&
        model.at(x + 1, y).ch == wideCharacterTail)
        model.at(x + 1, y).ch = U' ';
}

void putChar(ScreenModel& model, char32_t ch) {
    if (ch == U'\n') {
        model.cursorX = 0;
        // Nothing scrolls: the cursor may pass the last row, and what is written there is dropped
        // by the bounds check below.
        ++model.cursorY;
        return;
    }
    if (ch == U'\r') {
        model.cursorX = 0;
        return;
    }
    // Controls (C0, DEL and C1) are never handed to a terminal, which would
    // act on them: a save's glyph or a language file could clear the screen
    // or move the cursor.
    if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) ch = U' ';
    const int columns = characterWidth(ch);
    // A combining mark would need the cell before it; the model keeps one
    // character a cell, so it is left out.
    if (columns == 0) return;
    ++model.changes;
    const int x = model.cursorX;
    const int y = model.cursorY;
    if (x >= 0 && y >= 0 && x < ScreenModel::width && y < ScreenModel::height) {
        breakWideCharacterAt(model, x, y);
        // A wide character in the last column, 239, has no room for its tail, so a blank is stored
        // instead.
        const bool fits = columns == 1 || x + 1 < ScreenModel::width;
        model.at(x, y) = ScreenCell{fits ? ch : U' ', model.attribute};
        if (columns == 2 && fits) {
            // The second cell may be the left half of another wide character, whose tail would be
            // orphaned. The earlier call at x has already blanked a tail here, so this one cannot
            // erase the new left half.
            breakWideCharacterAt(model, x + 1, y);
            model.at(x + 1, y) = ScreenCell{wideCharacterTail, model.attribute};
        }
        model.usedWidth =
            std::max(model.usedWidth, std::min(x + columns, static_cast<int>(ScreenModel::width)));
        model.usedHeight = std::max(model.usedHeight, y + 1);
    }
    // The cursor stops at 240, just outside the grid, so the rest of a long line is dropped rather
    // than wrapped until a newline, a return or a cursor move.
    model.cursorX = std::min(x + columns, static_cast<int>(ScreenModel::width));
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

void putSingleByte(ScreenModel& model, unsigned char byte) {
    putChar(model, byte < 0x80 ? static_cast<char32_t>(byte) : codePage437(byte));
}

char32_t decode(const std::string& bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // The mask keeps the lead byte's 5, 4 or 3 value bits, and each later byte adds six. E2 82 AC
    // gives 2, 02 and 2C, which join to 0x20AC. The sequence must be complete.
    char32_t ch = lead & (bytes.size() == 2 ? 0x1F : bytes.size() == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < bytes.size(); ++i)
        ch = (ch << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    return ch;
}

} // namespace

char32_t codePage437(unsigned char byte) {
    return byte < 0x80 ? byte : upperHalf437[byte - 0x80];
}

int utf8SequenceLength(unsigned char lead) {
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and leads above 0xF4 would pass the
    // end of Unicode. Continuation bytes also give 0.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

std::string encodeUtf8(char32_t ch) {
    std::string out;
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        // For 0xE9 the top bits are 3 and the low six 0x29, giving C3 A9.
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

void settlePendingBytes(ScreenModel& model) {
    for (const char byte : model.pendingBytes) putSingleByte(model, static_cast<unsigned char>(byte));
    model.pendingBytes.clear();
}

void writeBytes(ScreenModel& model, const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!model.pendingBytes.empty()) {
            // Only the count of continuation bytes decides when a sequence is complete; until then
            // nothing is drawn and the cursor stays.
            if (isContinuation(byte)) {
                model.pendingBytes += static_cast<char>(byte);
                const auto lead = static_cast<unsigned char>(model.pendingBytes[0]);
                if (static_cast<int>(model.pendingBytes.size()) == utf8SequenceLength(lead)) {
                    putChar(model, decode(model.pendingBytes));
                    model.pendingBytes.clear();
                }
                continue;
            }
            // The sequence was cut short: C3 followed by 'A' shows as '├' and then 'A', since the
            // current byte is still handled below.
            settlePendingBytes(model);
        }
        if (byte < 0x80) {
            putChar(model, byte);
        } else if (utf8SequenceLength(byte) > 0) {
            model.pendingBytes += static_cast<char>(byte);
        } else {
            putSingleByte(model, byte);
        }
    }
}

void clearModel(ScreenModel& model) {
    // Settling comes before the fill, so leftover bytes are wiped with the rest and cannot join
    // text written after the clear.
    settlePendingBytes(model);
    std::fill(model.cells.begin(), model.cells.end(), ScreenCell{U' ', model.attribute});
    model.cursorX = 0;
    model.cursorY = 0;
    model.usedWidth = 0;
    model.usedHeight = 0;
    ++model.clears;
    ++model.changes;
    // The window described cells that are now blank; half-size rendering would otherwise still lay
    // out a world there.
    model.worldWindow = WorldWindow{};
}

void setModelCursor(ScreenModel& model, int x, int y) {
    // This happens even when the position is then refused.
    settlePendingBytes(model);
    // Like a console, a position outside the buffer is refused.
    if (x < 0 || y < 0 || x >= ScreenModel::width || y >= ScreenModel::height) return;
    model.cursorX = x;
    model.cursorY = y;
    ++model.changes;
}

void setModelAttribute(ScreenModel& model, std::uint16_t attribute) {
    settlePendingBytes(model);
    // Cells already written keep their colours, so there is no change to count.
    model.attribute = attribute;
}

std::string cutToColumns(std::string_view text, int columns) {
    std::string shown;
    int used = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // As writeBytes takes them: a whole UTF-8 sequence is a character,
        // any other byte one column of its own.
        std::size_t length = 1;
        int width = 1;
        const auto sequence = static_cast<std::size_t>(utf8SequenceLength(lead));
        // The length is checked first, so the scan cannot run past the end of the text. Bytes of
        // an incomplete sequence count one column each.
        if (sequence > 0 && i + sequence <= text.size() &&
            std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i + 1),
                        text.begin() + static_cast<std::ptrdiff_t>(i + sequence),
                        [](char byte) { return isContinuation(static_cast<unsigned char>(byte)); })) {
            length = sequence;
            width = characterWidth(decode(std::string(text.substr(i, length))));
        }
        // With 3 columns and two wide characters, the second would need 4, so it is left out and
        // one space fills the gap.
        if (used + width > columns) break;
        shown.append(text.substr(i, length));
        used += width;
        i += length;
    }
    // The floor of 0 keeps a negative column count from becoming a huge length.
    shown.append(static_cast<std::size_t>(std::max(0, columns - used)), ' ');
    return shown;
}

std::string modelRowText(const ScreenModel& model, int y) {
    std::string row;
    if (y < 0 || y >= ScreenModel::height) return row;
    int end = ScreenModel::width;
    while (end > 0 && model.at(end - 1, y).ch == U' ') --end;
    // Tails are skipped because the character to their left already stands for both columns.
    for (int x = 0; x < end; ++x)
        if (model.at(x, y).ch != wideCharacterTail) row += encodeUtf8(model.at(x, y).ch);
    return row;
}
