// The console in a web page: the game is WebAssembly built with ASYNCIFY, and
// the page shows it through xterm.js (web/vorndale-page.js). A flush writes
// the changed cells of the composed terminal frame as escape sequences, in
// one write; key reads, line reads and sleeps wait for browser events, so the
// page stays alive while the game waits.
#include "console/attributes.h"
#include "console/console.h"
#include "console/page_channel.h"
#include "console/palette.h"
#include "console/screen_reader.h"
#include "console/special_keys.h"
#include "console/terminal_frame.h"
#include "console/world_view.h"

#include <emscripten.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The page's side (web/vorndale-page.js) keeps a queue of what the terminal
// widget delivered: key chunks, resizes, and the page being hidden.
EM_ASYNC_JS(int, webWaitForInput, (int timeoutMs), { return await Module.vorndale.waitForInput(timeoutMs); });

// The next event: its kind (0 none, 1 keys, 2 resize, 3 the page was hidden,
// 4 another tab stored a world, 5 the page asks for the world in play to be
// saved) and, for keys, the bytes of one chunk (a key press, or pasted text).
EM_JS(int, webTakeInput, (char* buffer, int capacity), {
    const event = Module.vorndale.takeInput(capacity - 1);
    if (!event) return 0;
    if (event.bytes) {
        HEAPU8.set(event.bytes, buffer);
        HEAPU8[buffer + event.bytes.length] = 0;
    }
    return event.kind;
});

EM_JS(void, webWrite, (const char* text), { Module.vorndale.write(UTF8ToString(text)); });

EM_JS(void, webDiscardKeys, (), { Module.vorndale.discardKeys(); });
EM_JS(void, webSaveAnswered, (const char* failure), { Module.vorndale.saveAnswered(UTF8ToString(failure)); });
EM_JS(void, webWarning, (const char* text), { Module.vorndale.warning(UTF8ToString(text)); });
EM_JS(void, webLanguage, (const char* name), { Module.vorndale.language(UTF8ToString(name)); });
EM_JS(void, webNarrate, (const char* text), { Module.vorndale.narrate(UTF8ToString(text)); });
EM_JS(void, webTyping, (int typing), { Module.vorndale.typing(typing); });
EM_JS(void, webPalette, (const char* colours), { Module.vorndale.palette(UTF8ToString(colours)); });
// The font the game asks for (30 in play and the menus, 10 in the
// screenshot view), the play screen's size at the view distance in force
// (0 x 0 when that follows the page) and the screenshot view's: the page
// sizes its font so that the screen asked for fits, and resizes the
// terminal at once.
EM_JS(void, webFitFont, (int size, int playColumns, int playRows, int shotColumns, int shotRows),
      { Module.vorndale.fitFont(size, playColumns, playRows, shotColumns, shotRows); });
EM_JS(int, webRows, (), { return Module.vorndale.rows(); });
EM_JS(int, webColumns, (), { return Module.vorndale.columns(); });

constexpr int eventKeys = 1;
constexpr int eventResize = 2;
constexpr int eventHidden = 3;
constexpr int eventStored = 4;
constexpr int eventSave = 5;

// A chunk that starts with Escape as the key bytes a console read gives:
// the terminal widget delivers a key's whole sequence at once, so no delay
// is needed to tell a lone Escape from an arrow. Alt+letter (Escape and the
// letter) and sequences the game has no use for give nothing.
std::vector<unsigned char> escapeKey(const std::string& chunk) {
    if (chunk == "\x1b") return {27};
    static const struct {
        const char* sequence;
        SpecialKey is;
    } keys[] = {
        {"\x1b[A", SpecialKey::Up},      {"\x1b[B", SpecialKey::Down},      {"\x1b[D", SpecialKey::Left},
        {"\x1b[C", SpecialKey::Right},   {"\x1bOA", SpecialKey::Up},        {"\x1bOB", SpecialKey::Down},
        {"\x1bOD", SpecialKey::Left},    {"\x1bOC", SpecialKey::Right},     {"\x1b[H", SpecialKey::Home},
        {"\x1b[F", SpecialKey::End},     {"\x1b[1~", SpecialKey::Home},     {"\x1b[4~", SpecialKey::End},
        {"\x1b[5~", SpecialKey::PageUp}, {"\x1b[6~", SpecialKey::PageDown}, {"\x1b[2~", SpecialKey::Insert},
        {"\x1b[3~", SpecialKey::Delete}, {"\x1bOP", SpecialKey::F1},        {"\x1bOQ", SpecialKey::F2},
        {"\x1bOR", SpecialKey::F3},      {"\x1bOS", SpecialKey::F4},
    };
    for (const auto& key : keys)
        if (chunk == key.sequence) return specialKeyPress(key.is);
    return {};
}

class WebBackend : public ConsoleBackend {
  public:
    WebBackend() {
        listenAsPage([this](const PageNotice& notice) { hear(notice); });
        std::string colours;
        for (const std::string& colour : terminalPalette()) colours += (colours.empty() ? "" : ",") + colour;
        webPalette(colours.c_str());
    }
    ~WebBackend() override { listenAsPage({}); }
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    void present(const ScreenModel& model, int fontSize) override {
        // A warning about saving stands beside the game too, whatever the
        // page's size.
        if (model.warningText != warning_) {
            warning_ = model.warningText;
            webWarning(warning_.c_str());
        }
        // A typed line is being read: a phone's page shows where to tap for
        // its keyboard.
        const bool typing = model.typingRow >= 0;
        if (typing != typing_) {
            typing_ = typing;
            webTyping(typing ? 1 : 0);
        }
        const int rows = webRows();
        const int columns = webColumns();
        if (rows != frame_.rows || columns != frame_.columns) shadow_.clear();
        composeTerminalFrame(model, fontSize, rows, columns, frame_);
        // No automatic wrap: a frame written for a size the widget left
        // before it parsed the frame must not scroll the screen.
        std::string out = "\x1b[?25l\x1b[?7l" + frameChanges(frame_, shadow_, [](std::uint16_t attribute) {
                              return "\x1b[0;38;2;" + rgbParameters(attribute & 0x0F) + ";48;2;" +
                                     rgbParameters((attribute >> 4) & 0x0F) + 'm';
                          });
        out += "\x1b[0m";
        if (frame_.cursorShown)
            out += "\x1b[" + std::to_string(frame_.cursorY + 1) + ';' + std::to_string(frame_.cursorX + 1) +
                   "H\x1b[?25h";
        webWrite(out.c_str());
        // Long work that reads no keys flushes as it goes: the browser gets
        // to draw, or the loading screen would not move. At most once a
        // frame: the page cannot show more, and each yield waits for a timer
        // (held back to 4 ms or more once timers nest) and unwinds the whole
        // stack. What a skipped yield leaves is drawn at the next flush,
        // sleep or wait for a key.
        const double now = emscripten_get_now();
        if (now - lastYield_ >= frameMilliseconds) {
            emscripten_sleep(0);
            lastYield_ = emscripten_get_now();
        }
    }

    bool readKey(std::vector<unsigned char>& bytes) override {
        for (;;) {
            if (!pending_.empty()) {
                bytes = std::move(pending_.front());
                pending_.erase(pending_.begin());
                return true;
            }
            char buffer[256];
            const int kind = webTakeInput(buffer, sizeof buffer);
            if (kind == eventResize) {
                shadow_.clear();
                return true;
            }
            if (kind == eventHidden || kind == eventSave) {
                // The page may be closed next, or wants the world's file
                // (a download): the world is saved now.
                requestPageSave(kind == eventSave ? PageSaveRequest::Answered : PageSaveRequest::Soon);
                runConsoleIdleWork();
                continue;
            }
            // A screen that lists worlds reads them again.
            if (kind == eventStored) return true;
            if (kind == eventKeys) {
                const std::string chunk(buffer);
                if (!chunk.empty() && chunk[0] == '\x1b') {
                    const std::vector<unsigned char> key = escapeKey(chunk);
                    if (!key.empty()) pending_.push_back(key);
                } else {
                    // Typed or pasted text: each byte is a key press of its
                    // own, as a console delivers them.
                    for (const char byte : chunk) {
                        unsigned char key = static_cast<unsigned char>(byte);
                        if (key == '\n') key = 13;
                        if (key == 127) key = 8;
                        pending_.push_back({key});
                    }
                }
                continue;
            }
            const int idle = consoleIdleInterval();
            if (webWaitForInput(idle > 0 ? idle : -1) == 0) runConsoleIdleWork();
        }
    }

    // The window is the page: the font is what changes its rows and columns.
    void setFontSize(int size) override {
        fontSize_ = size;
        fitFont();
    }

    // What the game tells the page beside the console (page_channel.h).
    void hear(const PageNotice& notice) {
        switch (notice.kind) {
        case PageNotice::Kind::Narration:
            webNarrate(notice.text.c_str());
            break;
        case PageNotice::Kind::SaveAnswer:
            webSaveAnswered(notice.text.c_str());
            break;
        case PageNotice::Kind::Language:
            if (notice.text == language_) return;
            language_ = notice.text;
            webLanguage(language_.c_str());
            break;
        case PageNotice::Kind::PlayExtent:
            if (notice.columns == playColumns_ && notice.rows == playRows_) return;
            playColumns_ = notice.columns;
            playRows_ = notice.rows;
            fitFont();
            break;
        }
    }

    void sleep(int milliseconds) override { emscripten_sleep(static_cast<unsigned>(milliseconds)); }
    std::int64_t milliseconds() override { return static_cast<std::int64_t>(emscripten_get_now()); }
    int terminalRows() override { return webRows(); }
    int terminalColumns() override { return webColumns(); }
    void discardTypeAhead() override {
        pending_.clear();
        webDiscardKeys();
    }

  private:
    void fitFont() {
        // The screenshot view's frame: its view distance is always 29.
        const FrameExtent shot = playFrameExtent(29);
        webFitFont(fontSize_, playColumns_, playRows_, shot.columns, shot.rows);
    }

    int fontSize_ = playFontSize;
    int playColumns_ = -1;
    int playRows_ = -1;
    static constexpr double frameMilliseconds = 16;
    double lastYield_ = 0;
    TerminalFrame frame_;
    std::vector<ScreenCell> shadow_;
    std::vector<std::vector<unsigned char>> pending_;
    std::string warning_;
    bool typing_ = false;
    std::string language_;
};

} // namespace

void consoleFinished() {}

std::string startTerminalConsole() {
    startConsole(std::make_unique<WebBackend>());
    return {};
}

// The page's screen-reader toggle, while the game runs: from the next flush
// on, the cursor at the focus and the row of words, or neither.
extern "C" EMSCRIPTEN_KEEPALIVE void vorndaleScreenReader(int screenReader) {
    useScreenReader(screenReader != 0);
}
