// Where a world's journal of keys is kept, one source file per platform: a
// file beside the save, appended with the system's own write at every entry
// so that a killed process loses nothing (journal_storage_native.cpp, on
// Linux and Windows), or in the browser the page's localStorage,
// which is written at once and kept across a reload or a closed tab
// (journal_storage_web.cpp).
#pragma once

#include "platform/files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct JournalFile {
    std::string path;
    // The open file (a descriptor, or a handle on Windows); -1 when closed.
    std::intptr_t handle = -1;
    // Appended since the last sync, and when that was (steady clock, ms).
    bool unsynced = false;
    std::int64_t lastSync = 0;
};

// A journal longer than this is not read: about three million keys, some
// ninety hours of keys held down without a save. Read, it takes some forty
// bytes a key.
constexpr std::size_t maxJournalBytes = std::size_t{16} << 20;

// The largest save a recording begun from a save carries (compressed, it
// takes a quarter of this or less): natively some 200,000 columns; in the
// browser, whose localStorage holds a few megabytes in all (the journals
// need their room in it too), some 12,000.
extern const std::uint64_t maxRecordedSaveBytes;

struct StoredJournal {
    bool exists = false;
    // What stands at its name: only a regular file is read; a folder, a link
    // (never followed) or a special file is not a journal.
    FileKind kind = FileKind::Regular;
    std::string bytes;
    // Why it could not be read, when it exists.
    std::string error;
};

// Whether anything is stored at `path` (in the page, its localStorage).
bool journalStored(const std::string& path);
// The journal stored at `path` ("Saves/<world>.journal").
StoredJournal readJournalFile(const std::string& path);
// Replaces whatever is stored at `path` with `contents`, whole or not at
// all, and opens it for appending.
bool startJournalFile(JournalFile& file, const std::string& path, std::string_view contents,
                      std::string& error);
// Appends at once. Syncs when the last sync is a second old or more.
bool appendJournalFile(JournalFile& file, std::string_view bytes, std::string& error);
// Syncs what was appended since the last sync.
bool syncJournalFile(JournalFile& file, std::string& error);
void closeJournalFile(JournalFile& file);
// Whether the journal at `path` is open as `file` (in the browser: always).
bool journalFileOpen(const JournalFile& file);
bool removeJournalFile(const std::string& path);
// Appends to the journal stored at `path` without opening it for play, and
// syncs it.
bool appendToStoredJournal(const std::string& path, std::string_view bytes, std::string& error);
// Keeps the journal at `path` as the file `aside` (never read as a journal
// again); the journal itself is gone afterwards.
bool keepJournalAside(const std::string& path, const std::string& aside, std::string& error);
// The names ("<world>.journal") of the journals stored for Saves/.
std::vector<std::string> storedJournalNames();
