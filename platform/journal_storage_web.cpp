// A journal in the browser: the page's localStorage, written at once (the
// browser keeps it across a reload, a closed tab and a new start), where the
// worlds' own IndexedDB files are written out asynchronously and a page that
// goes away can lose the last writes. Keys are "vorndale:" and the path the
// journal would have as a file; the text is ASCII (journal.h).
#include "platform/journal_storage.h"

#include "platform/files.h"

#include <emscripten.h>

#include <cerrno>

const std::uint64_t maxRecordedSaveBytes = std::uint64_t{1} << 20;

namespace {

// Every byte stands for itself (Latin-1), so any text comes back as it went.
// clang-format off
EM_JS(int, webJournalLength, (const char* key), {
    try {
        const value = localStorage.getItem(UTF8ToString(key));
        return value == null ? -1 : value.length;
    } catch (e) {
        return -2;
    }
});

EM_JS(void, webJournalCopy, (const char* key, char* buffer, int size), {
    const value = localStorage.getItem(UTF8ToString(key)) || "";
    for (let i = 0; i < size && i < value.length; ++i) HEAPU8[buffer + i] = value.charCodeAt(i) & 255;
});

EM_JS(int, webJournalWrite, (const char* key, const char* bytes, int size, int append), {
    let text = "";
    for (let i = 0; i < size; i += 8192)
        text += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + i, bytes + Math.min(size, i + 8192)));
    try {
        const name = UTF8ToString(key);
        const before = append ? localStorage.getItem(name) : "";
        if (append && before == null) return 0;
        localStorage.setItem(name, before + text);
        return 1;
    } catch (e) {
        // The storage is full or may not be used.
        return 0;
    }
});

EM_JS(void, webJournalRemove, (const char* key), {
    try {
        localStorage.removeItem(UTF8ToString(key));
    } catch (e) {
    }
});

// The stored journals of Saves/, one name a line, into `buffer`; the length
// it needs.
EM_JS(int, webJournalNames, (char* buffer, int size), {
    const prefix = "vorndale:Saves/";
    const names = [];
    try {
        for (let i = 0; i < localStorage.length; ++i) {
            const key = localStorage.key(i);
            if (key.startsWith(prefix) && key.endsWith(".journal")) names.push(key.slice(prefix.length));
        }
    } catch (e) {
    }
    const text = names.join("\n");
    if (size > 0) stringToUTF8(text, buffer, size);
    return lengthBytesUTF8(text) + 1;
});
// clang-format on

std::string keyOf(const std::string& path) {
    return "vorndale:" + path;
}

bool write(const std::string& path, std::string_view bytes, bool append, std::string& error) {
    if (webJournalWrite(keyOf(path).c_str(), bytes.data(), static_cast<int>(bytes.size()), append ? 1 : 0))
        return true;
    error = systemErrorText(ENOSPC);
    return false;
}

} // namespace

bool journalStored(const std::string& path) {
    return webJournalLength(keyOf(path).c_str()) != -1;
}

StoredJournal readJournalFile(const std::string& path) {
    StoredJournal stored;
    const int length = webJournalLength(keyOf(path).c_str());
    if (length == -1) return stored;
    stored.exists = true;
    if (length < 0) {
        stored.error = systemErrorText(EACCES);
        return stored;
    }
    if (static_cast<std::size_t>(length) > maxJournalBytes) {
        stored.error = systemErrorText(EFBIG);
        return stored;
    }
    stored.bytes.resize(static_cast<std::size_t>(length));
    webJournalCopy(keyOf(path).c_str(), stored.bytes.data(), length);
    return stored;
}

bool startJournalFile(JournalFile& file, const std::string& path, std::string_view contents,
                      std::string& error) {
    file.path = path;
    // One setItem: the old journal or the new one, never a mix.
    file.handle = write(path, contents, false, error) ? 1 : -1;
    return file.handle >= 0;
}

bool appendJournalFile(JournalFile& file, std::string_view bytes, std::string& error) {
    if (file.handle < 0) {
        error = systemErrorText(EBADF);
        return false;
    }
    return write(file.path, bytes, true, error);
}

bool syncJournalFile(JournalFile&, std::string&) {
    // The browser keeps what setItem was given.
    return true;
}

void closeJournalFile(JournalFile& file) {
    file.handle = -1;
}

bool journalFileOpen(const JournalFile& file) {
    return file.handle >= 0;
}

bool removeJournalFile(const std::string& path) {
    webJournalRemove(keyOf(path).c_str());
    return true;
}

bool appendToStoredJournal(const std::string& path, std::string_view bytes, std::string& error) {
    return write(path, bytes, true, error);
}

bool keepJournalAside(const std::string& path, const std::string& aside, std::string& error) {
    // Kept as a file among the worlds, where the page can offer it.
    const StoredJournal stored = readJournalFile(path);
    if (!stored.error.empty()) {
        error = stored.error;
        return false;
    }
    if (!replaceFileAtomically(aside, stored.bytes, error)) return false;
    webJournalRemove(keyOf(path).c_str());
    return true;
}

std::vector<std::string> storedJournalNames() {
    std::string text(static_cast<std::size_t>(webJournalNames(nullptr, 0)), '\0');
    webJournalNames(text.data(), static_cast<int>(text.size()));
    text.resize(text.find('\0'));
    std::vector<std::string> names;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}
