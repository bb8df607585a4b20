// The character grid that everything the game writes lands in. Backends show
// it; tests read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The right half of a character two columns wide, which stands in the cell
// to its left.
constexpr char32_t wideCharacterTail = 0x110000;

struct ScreenCell {
    char32_t ch = U' ';
    std::uint16_t attribute = 0x07;
    bool operator==(const ScreenCell&) const = default;
};

// Where the play frame's world window stands in the model, so a terminal too
// small for the whole frame can shrink or crop the world and keep the text
// around it readable. Empty (no rows) when no world window is shown.
struct WorldWindow {
    int top = 0;
    int rows = 0;
    int left = 0;
    int columns = 0;
    // The model cell where the player's two characters start.
    int playerX = -1;
    int playerY = -1;
};

struct ScreenModel {
    // Larger than any frame the game draws at the view distances people use;
    // what falls outside is dropped, like text beyond a console buffer.
    static constexpr int width = 240;
    static constexpr int height = 120;

    std::vector<ScreenCell> cells = std::vector<ScreenCell>(std::size_t{width} * height);
    int cursorX = 0;
    int cursorY = 0;
    std::uint16_t attribute = 0x07;
    bool cursorVisible = true;
    // The bottom-right extent written since the last clear, so a backend can
    // tell whether a frame fits the terminal.
    int usedWidth = 0;
    int usedHeight = 0;
    // Counts clears, so a backend knows when every cell may have changed.
    std::uint64_t clears = 0;
    // Counts every write, clear and cursor change, so a flush can tell at
    // once that there is nothing new to show.
    std::uint64_t changes = 0;
    WorldWindow worldWindow;
    // The row a typed line started on while it is read (-1 otherwise): a
    // terminal too short for it shows it in its last row.
    int typingRow = -1;
    // A warning about saving and its row (setConsoleWarning): a terminal too
    // small for that row says it in its notice.
    std::string warningText;
    int warningRow = -1;
    // The words of the notice shown when the terminal is too small, in the
    // player's language: before the size needed, and the play screen's advice.
    std::string tooSmallText = "Terminal too small, needs";
    std::string smallerViewText = "or a smaller view distance";
    // Before the size the terminal has.
    std::string terminalHasText = "has";
    // Bytes of a UTF-8 sequence that is not complete yet.
    std::string pendingBytes;

    ScreenCell& at(int x, int y) { return cells[static_cast<std::size_t>(y) * width + x]; }
    const ScreenCell& at(int x, int y) const { return cells[static_cast<std::size_t>(y) * width + x]; }
};

// Valid UTF-8 becomes its characters; every other byte is shown as its code
// page 437 character.
void writeBytes(ScreenModel& model, const char* bytes, std::size_t count);
// An unfinished UTF-8 sequence is cut short by anything that is not text.
void settlePendingBytes(ScreenModel& model);
void clearModel(ScreenModel& model);
void setModelCursor(ScreenModel& model, int x, int y);
void setModelAttribute(ScreenModel& model, std::uint16_t attribute);

char32_t codePage437(unsigned char byte);
std::string encodeUtf8(char32_t ch);
// How many bytes a UTF-8 sequence that starts with `lead` has; 0 for a byte
// that cannot start one.
int utf8SequenceLength(unsigned char lead);
// `text` in exactly `columns` columns as the model shows it: cut after the
// last character that fits whole, and padded with spaces.
std::string cutToColumns(std::string_view text, int columns);
// A row as UTF-8 text, without the blanks at its end.
std::string modelRowText(const ScreenModel& model, int y);
