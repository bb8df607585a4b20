#include "console/screen_reader.h"

#include "console/attributes.h"
#include "console/page_channel.h"
#include "console/text_width.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct Reader {
    bool wanted = false;
    std::string words;
    std::string notes;
    int row = -1;
    int focusX = -1;
    int focusY = -1;
    // The model rows the narration was written on, to blank when it moves.
    int writtenTop = -1;
    int writtenRows = 0;
};

Reader& reader() {
    static Reader state;
    return state;
}

// At most this many rows of words: a long narration in a narrow terminal.
constexpr int mostRows = 3;

void blankRow(ScreenModel& model, int y, int columns) {
    if (y < 0 || y >= ScreenModel::height) return;
    for (int x = 0; x < std::min(columns, static_cast<int>(ScreenModel::width)); ++x)
        model.at(x, y) = ScreenCell{};
}

} // namespace

void useScreenReader(bool screenReader) {
    reader().wanted = screenReader;
}

bool screenReaderWanted() {
    return reader().wanted;
}

void narrate(const std::string& words) {
    Reader& r = reader();
    // The screens' own indents are no words.
    const std::size_t first = words.find_first_not_of(' ');
    const std::size_t last = words.find_last_not_of(' ');
    std::string said = std::exchange(r.notes, {}) +
                       (first == std::string::npos ? std::string() : words.substr(first, last - first + 1));
    if (said == r.words) return;
    r.words = std::move(said);
    tellPage({PageNotice::Kind::Narration, r.words});
}

void addNarrationNote(const std::string& note) {
    reader().notes += note + ". ";
}

const std::string& narrationWords() {
    return reader().words;
}

void setNarrationRow(int row) {
    reader().row = row;
}

void setScreenFocus(int x, int y) {
    reader().focusX = x;
    reader().focusY = y;
}

void forgetScreenFocus() {
    Reader& r = reader();
    r.row = -1;
    r.focusX = r.focusY = -1;
    // The clear took the written rows with it.
    r.writtenTop = -1;
    r.writtenRows = 0;
}

void forgetNarration() {
    forgetScreenFocus();
    reader().words.clear();
    reader().notes.clear();
}

void takeNarrationAway(ScreenModel& model, int columns) {
    Reader& r = reader();
    if (r.writtenRows == 0) return;
    for (int y = r.writtenTop; y < r.writtenTop + r.writtenRows; ++y) blankRow(model, y, columns);
    r.writtenTop = -1;
    r.writtenRows = 0;
    ++model.changes;
}

NarrationShown::NarrationShown(ScreenModel& model, int rows, int columns, bool typing) {
    Reader& r = reader();
    if (!r.wanted) return;
    model_ = &model;
    cursorX_ = model.cursorX;
    cursorY_ = model.cursorY;
    cursorVisible_ = model.cursorVisible;
    attribute_ = model.attribute;
    settlePendingBytes(model);
    const std::vector<std::string> lines = wrapWords(r.words, std::max(10, columns - 1));
    const int count = std::min(mostRows, static_cast<int>(lines.size()));
    const int top = std::clamp(r.row >= 0 ? r.row : rows - std::max(1, count), 0, ScreenModel::height - 1);
    // The rows written last time and not now are blanked; the cells of
    // words that did not change are written the same, which no terminal
    // is sent.
    for (int y = r.writtenTop; y >= 0 && y < r.writtenTop + r.writtenRows; ++y)
        if (y < top || y >= top + count) blankRow(model, y, columns);
    for (int i = 0; i < count && top + i < ScreenModel::height; ++i) {
        blankRow(model, top + i, columns);
        setModelCursor(model, 0, top + i);
        setModelAttribute(model, attribute::neutral);
        // A word wider than the terminal is cut at its edge: past it the
        // terminal would take the screen for too large.
        std::string line = cutToColumns(lines[static_cast<std::size_t>(i)], std::max(10, columns - 1));
        line.erase(line.find_last_not_of(' ') + 1);
        writeBytes(model, line.data(), line.size());
        settlePendingBytes(model);
    }
    r.writtenTop = top;
    r.writtenRows = count;
    if (typing) {
        setModelCursor(model, cursorX_, cursorY_);
    } else if (r.focusX >= 0) {
        setModelCursor(model, r.focusX, r.focusY);
    } else {
        setModelCursor(model, 0, top);
    }
    model.cursorVisible = true;
    model.attribute = attribute_;
    ++model.changes;
}

NarrationShown::~NarrationShown() {
    if (!model_) return;
    // As the screens left it; the terminal keeps showing the focus until
    // the next flush.
    model_->cursorX = cursorX_;
    model_->cursorY = cursorY_;
    model_->cursorVisible = cursorVisible_;
    model_->attribute = attribute_;
}
