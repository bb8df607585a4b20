// The browser page's own conversation with the game, beside the console
// every build has: the page fits its font to the play screen, tells screen
// readers the game's language and what play did, and asks for the world to
// be saved (a tab being hidden, a download). One listener hears what the
// game says (the page's console backend; a test's record); in the other
// builds nobody listens and nobody asks.
#pragma once

#include <functional>
#include <string>

// What the game tells the page.
struct PageNotice {
    enum class Kind {
        // The play screen's columns and rows at the play font, or 0 x 0
        // while the view distance follows the page's size.
        PlayExtent,
        // The language the game speaks: a language file's name.
        Language,
        // What a screen reader says (console/screen_reader.h).
        Narration,
        // The answer to a save the page asked for with Answered: empty
        // when the world's file holds all play so far, otherwise why not.
        SaveAnswer,
    };
    Kind kind = Kind::Narration;
    std::string text;
    int columns = 0;
    int rows = 0;
};

// The one listener; an empty function ends listening. A new listener is a
// new conversation: notes and a request of the last one are forgotten.
void listenAsPage(std::function<void(const PageNotice&)> listener);
void tellPage(const PageNotice& notice);

void tellPagePlayExtent(int columns, int rows);
void tellPageLanguage(const std::string& language);

// The page asks for the open world to be saved at the next autosave tick,
// between keys of play: `Soon` where the page may be closed soon, whatever
// the interval; `Answered` where it wants the world's file to hold all play
// so far (to download it), even with autosaves off, and is told when it
// does (answerPageSave). Taking the request clears it; an answered one
// outranks the other.
enum class PageSaveRequest { None, Soon, Answered };
void requestPageSave(PageSaveRequest request = PageSaveRequest::Soon);
PageSaveRequest takePageSaveRequest();
void answerPageSave(const std::string& failure);
