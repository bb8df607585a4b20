// A journal (or a recording) in the browser: one of the page's logs
// (web/vorndale-storage.js), kept in pieces so that a key costs the same at
// any length: a journal's in localStorage, which the browser keeps across a
// reload, a closed tab and a crash, and in IndexedDB where localStorage is
// full; a recording's in IndexedDB, written behind play and waited for at
// every sync. Logs are named by the path the journal would have as a file;
// the text is ASCII (journal.h).
#include "platform/journal_storage.h"

#include "platform/files.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdlib>

const std::uint64_t maxRecordedSaveBytes = std::uint64_t{1} << 20;

namespace {

// Every byte stands for itself (Latin-1), so any text comes back as it went.
// clang-format off

// The log's text (malloc'd, its length in *length), or null: *length -1
// when there is none, -2 when it cannot be read.
EM_ASYNC_JS(char*, webLogRead, (const char* path, int* length), {
    try {
        const text = await Module.vorndaleStorage.readLog(UTF8ToString(path));
        if (text === null) {
            HEAP32[length >> 2] = -1;
            return 0;
        }
        const copy = _malloc(Math.max(1, text.length));
        if (!copy) {
            HEAP32[length >> 2] = -2;
            return 0;
        }
        for (let i = 0; i < text.length; ++i) HEAPU8[copy + i] = text.charCodeAt(i) & 255;
        HEAP32[length >> 2] = text.length;
        return copy;
    } catch (e) {
        HEAP32[length >> 2] = -2;
        return 0;
    }
});

EM_ASYNC_JS(int, webLogExists, (const char* path), {
    try {
        return (await Module.vorndaleStorage.logExists(UTF8ToString(path))) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

// 1 when it stands, 0 when the storage refused it.
EM_ASYNC_JS(int, webLogStart, (const char* path, const char* bytes, int size), {
    let text = "";
    for (let i = 0; i < size; i += 8192)
        text += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + i, bytes + Math.min(size, i + 8192)));
    try {
        return (await Module.vorndaleStorage.startLog(UTF8ToString(path), text)) === "" ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

// 1 done, 2 written behind, 0 refused.
EM_JS(int, webLogAppend, (const char* path, const char* bytes, int size), {
    let text = "";
    for (let i = 0; i < size; i += 8192)
        text += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + i, bytes + Math.min(size, i + 8192)));
    try {
        return Module.vorndaleStorage.appendLog(UTF8ToString(path), text);
    } catch (e) {
        return 0;
    }
});

EM_JS(int, webLogUnsettled, (const char* path), {
    try {
        return Module.vorndaleStorage.logUnsettled(UTF8ToString(path)) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

// 1 when every write of the log is kept, 0 when one failed.
EM_ASYNC_JS(int, webLogSettle, (const char* path), {
    try {
        return (await Module.vorndaleStorage.settleLog(UTF8ToString(path))) === "" ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

EM_ASYNC_JS(void, webLogRemove, (const char* path), {
    try {
        await Module.vorndaleStorage.removeLog(UTF8ToString(path));
    } catch (e) {
    }
});

// The journals' paths, one a line (malloc'd), or null.
EM_ASYNC_JS(char*, webLogNames, (const char* suffix), {
    try {
        const text = (await Module.vorndaleStorage.logNames(UTF8ToString(suffix))).join("\n");
        const size = lengthBytesUTF8(text) + 1;
        const copy = _malloc(size);
        if (copy) stringToUTF8(text, copy, size);
        return copy;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// A journal must be kept before the game acts on the key; a recording is
// written behind play, and waited for at every sync.
bool waitedFor(const std::string& path) {
    return !path.ends_with(".recording");
}

} // namespace

bool journalStored(const std::string& path) {
    return webLogExists(path.c_str()) != 0;
}

StoredJournal readJournalFile(const std::string& path) {
    StoredJournal stored;
    int length = 0;
    char* text = webLogRead(path.c_str(), &length);
    if (length == -1) return stored;
    stored.exists = true;
    if (!text) {
        stored.error = systemErrorText(EACCES);
        return stored;
    }
    if (static_cast<std::size_t>(length) > maxJournalBytes)
        stored.error = systemErrorText(EFBIG);
    else
        stored.bytes.assign(text, static_cast<std::size_t>(length));
    std::free(text);
    return stored;
}

bool startJournalFile(JournalFile& file, const std::string& path, std::string_view contents,
                      std::string& error) {
    file.path = path;
    // The old log or the new one, never a mix.
    file.handle = webLogStart(path.c_str(), contents.data(), static_cast<int>(contents.size())) ? 1 : -1;
    if (file.handle < 0) error = systemErrorText(ENOSPC);
    return file.handle >= 0;
}

bool appendJournalFile(JournalFile& file, std::string_view bytes, std::string& error) {
    if (file.handle < 0) {
        error = systemErrorText(EBADF);
        return false;
    }
    const int done = webLogAppend(file.path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    if (done == 2) file.unsynced = true;
    if (done == 1 || (done == 2 && (!waitedFor(file.path) || webLogSettle(file.path.c_str())))) return true;
    error = systemErrorText(ENOSPC);
    return false;
}

bool syncJournalFile(JournalFile& file, std::string& error) {
    if (file.handle < 0 || !file.unsynced) return true;
    file.unsynced = false;
    // Waited for (the game unwinds to the browser) only when there is
    // something to wait for.
    if (!webLogUnsettled(file.path.c_str()) || webLogSettle(file.path.c_str())) return true;
    error = systemErrorText(ENOSPC);
    return false;
}

void closeJournalFile(JournalFile& file) {
    file.handle = -1;
}

bool journalFileOpen(const JournalFile& file) {
    return file.handle >= 0;
}

bool removeJournalFile(const std::string& path) {
    webLogRemove(path.c_str());
    return true;
}

bool appendToStoredJournal(const std::string& path, std::string_view bytes, std::string& error) {
    // Not open for play: read, and stored again whole with the bytes after.
    const StoredJournal stored = readJournalFile(path);
    if (!stored.error.empty()) {
        error = stored.error;
        return false;
    }
    JournalFile file;
    return startJournalFile(file, path, stored.bytes + std::string(bytes), error);
}

bool keepJournalAside(const std::string& path, const std::string& aside, std::string& error) {
    // Kept as a file among the worlds, where the page can offer it.
    const StoredJournal stored = readJournalFile(path);
    if (!stored.error.empty()) {
        error = stored.error;
        return false;
    }
    if (!replaceFileAtomically(aside, stored.bytes, error)) return false;
    webLogRemove(path.c_str());
    return true;
}

std::vector<std::string> storedJournalNames() {
    std::vector<std::string> names;
    char* text = webLogNames(".journal");
    if (!text) return names;
    const std::string all = text;
    std::free(text);
    constexpr std::string_view folder = "Saves/";
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        const std::string path = all.substr(start, end - start);
        if (path.starts_with(folder) && path.size() > folder.size())
            names.push_back(path.substr(folder.size()));
        start = end + 1;
    }
    return names;
}
