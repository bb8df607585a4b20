#include "virtual_console.h"

#include "console/page_channel.h"

#include <cstdlib>
#include <numeric>
#include <utility>

namespace {

ConsoleRecord calls;

class ScriptedBackend : public ConsoleBackend {
  public:
    void present(const ScreenModel& model, int) override {
        calls.presents.push_back(clock);
        calls.cursors.push_back({model.cursorX, model.cursorY, model.cursorVisible});
    }
    bool readKey(std::vector<unsigned char>& bytes) override {
        if (presses.empty() && endAtScriptEnd) std::_Exit(0);
        if (presses.empty()) return false;
        bytes = std::move(presses.front());
        presses.pop_front();
        // An empty press is a resize, to the next size of the script.
        if (bytes.empty() && !sizes.empty()) {
            columns = sizes.front().first;
            rows = sizes.front().second;
            sizes.pop_front();
        }
        return true;
    }
    void sleep(int milliseconds) override {
        calls.sleeps.push_back(milliseconds);
        if (milliseconds == endSleepLength && sleepsBeforeEnd > 0 && --sleepsBeforeEnd == 0) std::_Exit(0);
        clock += milliseconds;
    }
    std::int64_t milliseconds() override { return clock += clockStep; }
    void setFontSize(int size) override {
        calls.fontSizes.push_back(size);
        calls.windowCalls.push_back("font " + std::to_string(size));
    }
    void placeWindow(int x, int y, int width, int height) override {
        calls.windowPositions.push_back({x, y, width, height});
        calls.windowCalls.push_back("window " + std::to_string(x) + ' ' + std::to_string(y) + ' ' +
                                    std::to_string(width) + ' ' + std::to_string(height));
    }
    int terminalRows() override { return rows; }
    int terminalColumns() override { return columns; }

    std::deque<std::vector<unsigned char>> presses;
    std::int64_t clock = 0;
    int clockStep = 0;
    int rows = ScreenModel::height;
    int columns = ScreenModel::width;
    std::deque<std::pair<int, int>> sizes;
    bool endAtScriptEnd = false;
    int sleepsBeforeEnd = 0;
    int endSleepLength = -1;
};

ScriptedBackend* activeScript = nullptr;

} // namespace

// The reference is to the live record, so one kept by a test sees later sleeps and answers. The
// clear count is refreshed only by a call to this function.
ConsoleRecord& consoleRecord() {
    // Clears are the model's own count.
    calls.clears = static_cast<int>(consoleModel().clears);
    return calls;
}

VirtualConsole::VirtualConsole(std::string_view keys) {
    calls = ConsoleRecord{};
    auto backend = std::make_unique<ScriptedBackend>();
    activeScript = backend.get();
    startConsole(std::move(backend));
    // The virtual console is a page too: what the game tells one is kept.
    listenAsPage([](const PageNotice& notice) {
        switch (notice.kind) {
        case PageNotice::Kind::SaveAnswer:
            calls.saveAnswers.push_back(notice.text);
            break;
        case PageNotice::Kind::Narration:
            calls.narrations.push_back(notice.text);
            break;
        case PageNotice::Kind::Language:
            calls.languages.push_back(notice.text);
            break;
        case PageNotice::Kind::PlayExtent:
            break;
        }
    });
    press(keys);
}

VirtualConsole::~VirtualConsole() {
    listenAsPage({});
    stopConsole();
    activeScript = nullptr;
}

void VirtualConsole::passTimeOnEveryLook(int milliseconds) {
    activeScript->clockStep = milliseconds;
}

void VirtualConsole::setTerminalRows(int rows) {
    activeScript->rows = rows;
}

void VirtualConsole::setTerminalSize(int columns, int rows) {
    activeScript->columns = columns;
    activeScript->rows = rows;
}

void VirtualConsole::resize(int columns, int rows) {
    activeScript->sizes.emplace_back(columns, rows);
    // An empty group marks the resize, as no real key press is empty.
    activeScript->presses.emplace_back();
}

void VirtualConsole::endProcessWhenScriptEnds() {
    activeScript->endAtScriptEnd = true;
}

void VirtualConsole::endProcessAtSleep(int milliseconds, int occurrence) {
    activeScript->endSleepLength = milliseconds;
    activeScript->sleepsBeforeEnd = occurrence;
}

void VirtualConsole::press(std::string_view keys) {
    // The cast keeps bytes above 127 as they are where char is signed: -32 becomes 224.
    for (const char key : keys) activeScript->presses.push_back({static_cast<unsigned char>(key)});
}

void VirtualConsole::pressSpecial(unsigned char prefix, unsigned char code) {
    // Both bytes form one group, so a single read delivers them together.
    activeScript->presses.push_back({prefix, code});
}

std::string VirtualConsole::row(int y) const {
    return modelRowText(consoleModel(), y);
}

std::string VirtualConsole::text(int x, int y, int length) const {
    std::string out;
    // Text is cut at the right edge: 5 characters asked for from two columns before it give 2.
    for (int i = x; i < x + length && i < ScreenModel::width; ++i)
        out += encodeUtf8(consoleModel().at(i, y).ch);
    return out;
}

std::uint16_t VirtualConsole::attributeAt(int x, int y) const {
    return consoleModel().at(x, y).attribute;
}

const ScreenModel& VirtualConsole::model() const {
    return consoleModel();
}

const ConsoleRecord& VirtualConsole::record() const {
    return consoleRecord();
}

int VirtualConsole::sleepTotal() const {
    const auto& sleeps = consoleRecord().sleeps;
    return std::accumulate(sleeps.begin(), sleeps.end(), 0);
}

std::size_t VirtualConsole::keysLeft() const {
    // Resizes still waiting in the script count as well.
    return activeScript->presses.size();
}
