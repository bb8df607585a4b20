// The journal of keys as a file: its text, every entry written at once, a
// save's record, and a failed write that leaves no hole.
#include "core/game.h"
#include "core/text_table.h"
#include "core/world_journal.h"
#include "persistence/content_hash.h"
#include "persistence/journal.h"
#include "persistence/saves_list.h"
#include "persistence/world_lock.h"
#include "persistence/world_names.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// ---- The text ---------------------------------------------------------------

JournalBase aSave() {
    // The base of a journal that goes on from a save, named by the save's size and hash. The kind
    // is left at its default; a test of a new world sets NewWorld itself.
    JournalBase base;
    base.save = {70940242, 0x0123456789abcdefULL};
    return base;
}

TEST(JournalText, ReadsBackWhatIsWritten) {
    JournalBase fresh;
    fresh.kind = JournalBase::Kind::NewWorld;
    // The seed is the largest 32-bit value and the width the widest a save file may have, so a
    // field read through a type too small or signed would come back changed.
    fresh.seed = 4294967295u;
    fresh.width = 1000000;
    fresh.trees = 42;
    // Keys at both ends of the byte range, and lines that try the escaping: an empty one, and one
    // with a literal %20, spaces, bytes above 127 and a control character. Written unescaped, the
    // literal %20 would read back as a space.
    const std::vector<RecordedInput> entries = {
        {RecordedInput::Kind::Key, 'a', {}}, {RecordedInput::Kind::Key, 0, {}},
        {RecordedInput::Kind::Key, 255, {}}, {RecordedInput::Kind::Line, 0, "100 40"},
        {RecordedInput::Kind::Line, 0, ""},  {RecordedInput::Kind::Line, 0, "%20 \xC3\xA9\xFF\x01 end"},
    };
    for (const JournalBase& base : {aSave(), fresh}) {
        std::string text = journalHeader("Vorndale Beta 1.2.2", "my world %", base);
        for (const RecordedInput& entry : entries) text += journalEntryText(entry);
        // A save's record gives the number of entries the save holds, its size in decimal and its
        // hash as 16 hex digits: 2, 12 and ff, which is 255. Six entries stand before it here, so
        // the count may be lower than what was written and is kept as it stands.
        text += "saved 2 12 00000000000000ff\n";
        for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "ASCII only";
        const std::optional<JournalContents> read = parseJournal(text);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->game, "Vorndale Beta 1.2.2");
        EXPECT_EQ(read->worldName, "my world %");
        EXPECT_EQ(read->base, base);
        EXPECT_EQ(read->entries, entries);
        ASSERT_EQ(read->checkpoints.size(), 1u);
        EXPECT_EQ(read->checkpoints[0].entries, 2u);
        EXPECT_EQ(read->checkpoints[0].save, (SaveIdentity{12, 255}));
        EXPECT_FALSE(read->damagedEnd);
    }
}

TEST(JournalText, AHeaderCutAnywhereIsNoJournal) {
    const std::string header = journalHeader("Vorndale Beta 1.2.2", "w", aSave());
    // The last cut leaves out just the final newline, and even that is refused: the header counts
    // only once its last line is ended.
    for (std::size_t cut = 0; cut < header.size(); ++cut)
        EXPECT_FALSE(parseJournal(header.substr(0, cut))) << cut;
    EXPECT_TRUE(parseJournal(header));
    // The first 19 characters are the header's first line with its newline. Each broken start is
    // joined to the real header from its world line on, so the refusal comes from what stands
    // before that line.
    for (const std::string& broken : {std::string("vorndale journal 2\n"), header.substr(0, 19) + "gam x\n"})
        EXPECT_FALSE(parseJournal(broken + header.substr(header.find("world")))) << broken;
}

TEST(JournalText, ARecordThatCannotBeReadEndsWhatIsApplied) {
    const std::string header = journalHeader("g", "w", aSave());
    // Two readable records: key 97 is 'a', and %20 stands for a space, so the line reads back as
    // "1 2".
    const std::string good = "k 97\nl 1%202\n";
    // Cut by a power cut, or damaged: what came before is kept.
    for (const std::string& tail :
         {std::string("k 9"), std::string("k 256\n"), std::string("k 097\n"), std::string("k -1\n"),
          std::string("l 1 2\n"), std::string("l %2\n"), std::string("l %41\n"), std::string("l %2a\n"),
          std::string("l \xC3\xA9\n"), std::string("saved 3 1 0000000000000000\n"), std::string("x\n"),
          std::string("\0\0\0\0", 4), std::string("k 98\r\n")}) {
        // Some tails have a plain meaning but not the form the journal writes: 097 has a leading
        // zero, and %41 escapes an ordinary letter. The save's record claims 3 entries where 2
        // were read.
        SCOPED_TRACE(tail);
        // A readable record follows each tail and is still not applied: reading stops at the
        // damage instead of skipping it, as later input would otherwise meet a world that missed
        // some. A tail without a newline runs into it, so "k 9" becomes the line "k 9k 100".
        const std::optional<JournalContents> read = parseJournal(header + good + tail + "k 100\n");
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->damagedEnd);
        ASSERT_EQ(read->entries.size(), 2u);
        EXPECT_EQ(read->entries[1].line, "1 2");
    }
}

TEST(JournalText, WhichEntriesASaveHolds) {
    std::string text = journalHeader("g", "w", aSave());
    text += "k 97\nsaved 1 5 0000000000000001\nk 98\nsaved 2 6 0000000000000002\nk 99\nsaved 1 5 "
            "0000000000000001\n";
    const std::optional<JournalContents> read = parseJournal(text);
    ASSERT_TRUE(read);
    // Zero is an answer of its own: the journal starts from this save, so the save holds none of
    // its entries. That differs from the empty result for {5, 2} below, whose size matches a
    // record but whose hash does not.
    EXPECT_EQ(entriesHeldBy(*read, aSave().save), 0u);
    EXPECT_EQ(entriesHeldBy(*read, {6, 2}), 2u);
    EXPECT_EQ(entriesHeldBy(*read, {5, 1}), 1u) << "the last record of a save counts";
    EXPECT_FALSE(entriesHeldBy(*read, {5, 2}));
}

// ---- The open journal -------------------------------------------------------

std::string journalText(const std::string& world = "w") {
    // Reads the file afresh from disk, so the tests see what is really in it and not what the
    // Journal object remembers.
    return readJournalFile(journalPath(world)).bytes;
}

TEST(OpenJournal, EveryEntryIsInTheFileAtOnceAndASaveMovesItOn) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    Journal journal;
    ASSERT_TRUE(journal.start("g", "w", aSave()));
    const std::string header = journalText();
    journal.recordKey('a');
    EXPECT_EQ(journalText(), header + "k 97\n") << "written, not kept in a buffer";
    EXPECT_TRUE(journal.keyInProgress());
    journal.keyDone();
    journal.recordKey('T');
    journal.recordLine("1 2");
    // A save of the world as it stands: recorded before it is in place...
    EXPECT_EQ(journal.saveStep(true)({9, 9}), "");
    // This key comes after the save's record but before the rebase, so the save does not hold it
    // and it must survive the move.
    journal.recordKey('d');
    // The record says 3 because two keys and a line came before the save; 84 is 'T' and 100 is
    // 'd'.
    EXPECT_EQ(journalText(), header + "k 97\nk 84\nl 1%202\nsaved 3 9 0000000000000009\nk 100\n");
    // ...and once it is, only what came after it stays.
    ASSERT_TRUE(journal.rebase());
    // The header now names {9, 9} as its base. Of four entries the three that save holds are gone,
    // and its record with them, which leaves k 100 and a count of 1.
    JournalBase moved;
    moved.save = {9, 9};
    EXPECT_EQ(journalText(), journalHeader("g", "w", moved) + "k 100\n");
    EXPECT_EQ(journal.entries(), 1u);
    journal.finish();
    EXPECT_FALSE(readJournalFile(journalPath("w")).exists);
    // A save step of a journal that cannot be written: a required one (an
    // autosave's) stops the save, another does not.
    EXPECT_EQ(journal.saveStep(false)({8, 8}), "");
    EXPECT_EQ(journal.saveStep(true)({8, 8}),
              "the journal of keys cannot be written: the journal is not open");
}

TEST(OpenJournal, AFailedWriteLeavesNoHoleTheWholeIsWrittenAgain) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    // In a copy of the test: files may grow only so far, as on a full disk.
    const pid_t child = fork();
    // The size limit holds for a whole process, so it is set in a child and the test runner can go
    // on writing.
    if (child == 0) {
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error the journal can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        Journal journal;
        journal.start("g", "w", aSave());
        const auto size = static_cast<rlim_t>(fs::file_size(journalPath("w")));
        // Room for exactly one more record: "k 97\n" is 5 bytes, so the first key fits and the
        // second does not. The hard limit stays unlimited, or an ordinary user could not raise the
        // soft one again below.
        rlimit limit{size + 5, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        journal.recordKey('a');
        journal.recordKey('b'); // does not fit
        journal.recordKey('c');
        const bool failed = !journal.failure().empty() && journal.recordSave({1, 1}) != "";
        limit.rlim_cur = RLIM_INFINITY;
        setrlimit(RLIMIT_FSIZE, &limit);
        journal.sync(); // as every second while the game waits for a key
        journal.recordKey('d');
        // _Exit runs no destructors, so the child leaves the scratch directory and the journal for
        // the parent to read. Failed expectations in the child would not reach the parent's
        // results, so the outcome travels as the exit status.
        std::_Exit(failed && journal.failure().empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status to read, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The four keys are there once each and in order, the two that failed among them, and there is
    // no record of the refused save.
    EXPECT_EQ(journalText(), journalHeader("g", "w", aSave()) + "k 97\nk 98\nk 99\nk 100\n");
}

} // namespace
