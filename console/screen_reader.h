// For players who follow the screen with a screen reader (NVDA in the
// Windows console, Orca or BRLTTY in a terminal, the page's live region), as
// they may ask: the cursor waits, shown, where the focus is (the chosen line
// of a menu, the typing point of a prompt, the narration row in play), and a
// narration row says in words what each screen is and what each key did.
// Screen readers follow the cursor and read what changes, so a row is
// written only when its words change. The world is drawn as ever.
#pragma once

#include "console/screen_model.h"

#include <string>

void useScreenReader(bool screenReader);
bool screenReaderWanted();

// What the screen says now, in the player's language. In the screen-reader
// mode it stands on the narration row while a key is awaited; the page hears
// it in any mode (and speaks it in its own). Told again only when the words
// change.
void narrate(const std::string& words);
// What happened during a key (a block mined, a landing) joins what is said
// next.
void addNarrationNote(const std::string& note);
// The words said last (for tests and the page).
const std::string& narrationWords();
// Where the narration stands: from this row down (play: below its frame),
// or at the terminal's bottom (-1, the default after every clear).
void setNarrationRow(int row);
// The focus of the screen until it is cleared: the cursor waits here.
void setScreenFocus(int x, int y);
// A clear of the screen: the focus and the narration's row are the next
// screen's to set; the words stand until it says its own.
void forgetScreenFocus();
// A new console: nothing has been said on it yet.
void forgetNarration();

// For the console, as it brings the terminal up to date: in the
// screen-reader mode the narration is written into the model and the cursor
// stands at the focus (where typing goes on while a line is typed), shown;
// the model's cursor is given back afterwards, so the screens' drawing
// never sees the change.
// Without the mode, the rows the narration last stood on are blanked (the
// page's player turned it off).
void takeNarrationAway(ScreenModel& model, int columns);

class NarrationShown {
  public:
    NarrationShown(ScreenModel& model, int rows, int columns, bool typing);
    ~NarrationShown();
    NarrationShown(const NarrationShown&) = delete;
    NarrationShown& operator=(const NarrationShown&) = delete;

  private:
    ScreenModel* model_ = nullptr;
    int cursorX_ = 0;
    int cursorY_ = 0;
    bool cursorVisible_ = false;
    std::uint16_t attribute_ = 0;
};
