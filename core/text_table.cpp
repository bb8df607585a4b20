#include "core/text_table.h"

#include "platform/data_paths.h"
#include "platform/files.h"

#include <array>
#include <optional>
#include <span>
#include <sstream>
#include <utility>

namespace {

static_assert(messageEntry::widthRefused == languageFileLines &&
                  messageEntry::readerLanded == textTableSize - 1,
              "the game's messages follow the language file's entries, one a line of its own file");

// Lines of Languages/<name> into `entries`, one a line from the first;
// false when there is no such file. A name that is a path could reach any
// file on the machine; like a name without a file, it leaves the entries as
// they are. A FIFO or device is not read, and a huge file only as far as a
// language file could reach.
template <typename Entries>
bool readLanguageLines(const std::string& language, const std::string& suffix, Entries&& entries) {
    std::optional<std::string> bytes;
    if (languageNameIsAFileName(language))
        bytes = readRegularFile(findGameDataFile("Languages/" + language + suffix), maxLanguageFileBytes);
    std::istringstream file(bytes.value_or(std::string()));
    if (!bytes) file.setstate(std::ios::failbit);
    for (std::string& entry : entries) {
        // std::getline empties its target before it reads, but not once the
        // stream has failed: so the first read past the end of a file whose
        // last line ends with a line break yields an empty entry, and every
        // later entry (or all of them, when the file is missing) keeps what it
        // held before.
        if (!std::getline(file, entry)) continue;
        if (!entry.empty() && entry.back() == '\r') entry.pop_back();
        if (entry.size() > maxLanguageLineBytes) {
            // Cut at a character's start, so that no broken letter is shown.
            std::size_t cut = maxLanguageLineBytes;
            while (cut > 0 && (static_cast<unsigned char>(entry[cut]) & 0xC0) == 0x80) --cut;
            entry.resize(cut);
        }
    }
    return bytes.has_value();
}

} // namespace

// Judges the spelling only and does not look at the disk. The empty test must stand first, because
// front() may not be called on an empty string. "de" passes, "../de" fails on its leading dot and
// "a/b" on its slash.
bool languageNameIsAFileName(const std::string& language) {
    return !language.empty() && language.front() != '.' && language.find('/') == std::string::npos &&
           language.find('\\') == std::string::npos;
}

void loadLanguagefile(TextTable& text, std::string language) {
    // A language without a file changes nothing: its messages stay too.
    if (!readLanguageLines(language, ".txt", std::span(text).first<languageFileLines>())) return;
    // The game's own messages: this language's, and English for any it
    // gives no words.
    std::array<std::string, gameMessageLines> messages{};
    readLanguageLines(language, ".game.txt", messages);
    std::array<std::string, gameMessageLines> english{};
    if (language != "English") readLanguageLines("English", ".game.txt", english);
    for (std::size_t i = 0; i < messages.size(); ++i)
        text[languageFileLines + i] = messages[i].empty() ? std::move(english[i]) : std::move(messages[i]);
}
