// The ways a world used to be lost, tried with the real game in a real
// terminal: a reused name, a crash, a second copy of the game, a data
// directory the game cannot save in.
#include "persistence/world_lock.h"
#include "terminal_session.h"
#include "test_support.h"
#include "wide_rounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
// Pasted unquoted into shell command lines below, inside single quotes in some of them, so the
// path must hold no spaces or quotes.
const std::string binary = VORNDALE_BINARY;

// Cuts the screen from "X: " to the end of that row, or gives "" when no header is shown. On a
// last row without a newline, find gives npos, and substr stops at the end of the text. Tests
// compare two such rows to see that a world reopens in the same place.
std::string headerLine(const std::string& screen) {
    const auto start = screen.find("X: ");
    return start == std::string::npos ? "" : screen.substr(start, screen.find('\n', start) - start);
}

class WideWorlds : public OnProcessors {};

TEST_P(WideWorlds, SaveAndOpenWithoutAHang) {
    if (processors().empty()) GTEST_SKIP() << "this machine has fewer processors";
    saveAndOpenWideWorlds(
        processors(), [] { return "env VORNDALE_DATA_DIR=. '" + binary + "'"; },
        [](const std::string& save) { return save; });
}

INSTANTIATE_TEST_SUITE_P(Processors, WideWorlds, ::testing::Values(1, 2, 4, 0), processorsName);

// Keeps a copy of the save, offers its name to the dialog again, and compares the file at the end.
TEST(LostWorlds, ANewWorldCannotTakeTheNameOfASavedOne) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary);
    ASSERT_EQ(createWorld(session, "tenk", "100"), "");
    session.send("d");
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    // Read once the menu is back, when the game has left the world and its save is complete.
    const std::string saved = scratch.read("Saves/tenk.txtsave");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Your worlds")) << session.screen();
    // With a world saved, Enter on the menu leads to the list instead of the name prompt; E goes
    // on from there to the dialog.
    session.send("E");
    ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
    session.type("tenk");
    session.send("Enter");
    EXPECT_TRUE(session.waitFor("a saved world has this name already")) << session.screen();
    // Asked again: another name is taken.
    session.type("fresh");
    session.send("Enter");
    // The seed is asked for after a name is accepted, so this prompt shows that "fresh" went
    // through.
    EXPECT_TRUE(session.waitFor("Seed")) << session.screen();
    EXPECT_EQ(scratch.read("Saves/tenk.txtsave"), saved);
}

TEST(LostWorlds, AfterAKillTheLastAutosaveIsListedAndPlays) {
    ScratchDirectory scratch(true);
    std::string header;
    {
        // The shell writes its own process number and then becomes the game through exec, which
        // keeps that number. The kill below therefore hits the game itself and not a shell around
        // it.
        TerminalSession session("sh -c 'echo $$ > pid; exec " + binary + " --autosave 1'");
        ASSERT_EQ(createWorld(session, "crash", "200"), "");
        for (int step = 0; step < 4; ++step) session.send("d");
        ASSERT_TRUE(session.waitFor("X: ")) << session.screen();
        // "X: " matches the header at any position, so the wait above cannot tell whether the four
        // steps are drawn. This pause gives them time before the header is kept.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        header = headerLine(session.screen());
        // No key is pressed: the autosave comes while the game waits for one.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        // KILL cannot be caught, so the game has no chance to save on its way out. What the second
        // session finds must have been written by the autosave.
        runCommand("kill -KILL $(cat pid)");
    }
    // The list holds a newline before each name, so one world reads "\ncrash".
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\ncrash");
    TerminalSession again(binary);
    ASSERT_TRUE(again.waitFor("Settings")) << again.screen();
    again.send("Enter");
    ASSERT_TRUE(again.waitFor("crash")) << again.screen();
    again.send("Enter");
    ASSERT_TRUE(again.waitFor("Walking mode")) << again.screen();
    // An equal header means that the four steps reached the disk, not just the world as it was
    // first made.
    EXPECT_EQ(headerLine(again.screen()), header);
}

TEST(LostWorlds, RightAfterAKillTheWorldOpensOnceTheKilledGamesAutosaveIsDone) {
    // The killed game's autosave goes on in its own process, under the
    // world's lock, until its file is done: the next game shows the loading
    // picture meanwhile and opens the world after, never "open in another
    // window". The autosave is held (SIGSTOP) to make "meanwhile" as long as
    // the test likes.
    ScratchDirectory scratch(true);
    // Kept to the end: its held autosave keeps the terminal until it is let go.
    TerminalSession session("sh -c 'echo $$ > pid; exec " + binary + " --autosave 1'");
    // However the test ends, the held autosave is let go.
    struct LetGo {
        ~LetGo() { runCommand("[ -f autosave ] && kill -CONT $(cat autosave) 2>/dev/null"); }
    } letGo;
    ASSERT_EQ(createWorld(session, "held", "100000"), "");
    // The new world's own first save, listed.
    for (int i = 0; i < 200 && scratch.read("Saves/saveslist") != "\nheld"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(scratch.read("Saves/saveslist"), "\nheld");
    // The game's children that are not done yet (the first save's may
    // still be freeing the old file's room, or waiting to be gathered).
    const auto running = [] {
        return runCommand("ps -o pid=,stat= --ppid $(cat pid) | awk '$2 !~ /^Z/ { print $1 }'");
    };
    for (int i = 0; i < 200 && !running().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(running(), "") << "the first save goes on";
    // A step, and the autosave it brings, caught while it writes and held.
    // One that ends before it is held (a busy machine) is no good: another
    // step brings the next.
    std::string stepped = headerLine(session.screen());
    std::string child;
    for (int attempt = 0; attempt < 5 && child.empty(); ++attempt) {
        const std::string before = stepped;
        session.send(attempt % 2 == 0 ? "d" : "a");
        for (int i = 0; i < 100 && stepped == before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            stepped = headerLine(session.screen());
        }
        ASSERT_NE(stepped, before) << "the step walks";
        std::string found;
        for (int i = 0; i < 2000 && found.empty(); ++i) {
            found = running();
            if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (found.empty()) continue;
        found.erase(found.find('\n'));
        const std::string state = runCommand("kill -STOP " + found + " 2>/dev/null; ps -o stat= -p " + found);
        if (state.starts_with("T")) child = found;
    }
    ASSERT_FALSE(child.empty()) << "no autosave was caught while it wrote";
    runCommand("echo " + child + " > autosave; kill -KILL $(cat pid)");
    TerminalSession again(binary);
    ASSERT_TRUE(again.waitFor("Settings")) << again.screen();
    again.send("Enter");
    ASSERT_TRUE(again.waitFor("held")) << again.screen();
    again.send("Enter");
    EXPECT_TRUE(again.waitFor("Loading the world...")) << again.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(again.screen().find("open in another window"), std::string::npos) << again.screen();
    EXPECT_EQ(again.screen().find("Walking mode"), std::string::npos) << "opened before the save was done";
    runCommand("kill -CONT $(cat autosave)");
    // The step is in the autosave, or (where the autosave had taken its
    // snapshot before it) comes back from the journal.
    for (int i = 0; i < 600; ++i) {
        const std::string screen = again.screen();
        if (screen.find("Walking mode") != std::string::npos) break;
        if (screen.find("Keys of play recovered from the journal: 1") != std::string::npos) {
            again.send("Enter");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(again.waitFor("Walking mode")) << again.screen();
    EXPECT_EQ(headerLine(again.screen()), stepped) << "the step was kept";
    again.send("Escape");
    EXPECT_TRUE(again.waitFor("Settings")) << again.screen();
}

TEST(LostWorlds, AFailedAutosaveIsSaidOnScreen) {
    ScratchDirectory scratch(true);
    // A directory where the lock file of the saves list belongs makes opening it fail with "Is a
    // directory". The parent folder is made along with it, as the game has not run here yet.
    fs::create_directories(savesListLockPath);
    TerminalSession session(binary + " --autosave 1");
    ASSERT_EQ(createWorld(session, "unlisted", "60"), "");
    EXPECT_TRUE(session.waitFor("Autosave failed: Is a directory")) << session.screen();
}

TEST(LostWorlds, TwoCopiesOnOneDataDirectory) {
    ScratchDirectory scratch(true);
    TerminalSession first(binary + " --autosave 0");
    // Autosave is off in both copies, so "one" has no save file while it is first played. The
    // refusal below must come from its lock.
    TerminalSession second(binary + " --autosave 0");
    ASSERT_EQ(createWorld(first, "one", "60"), "");
    // The first copy saved nothing yet; the second sees an empty dialog and
    // cannot take the name the first has open.
    ASSERT_TRUE(second.waitFor("Settings")) << second.screen();
    second.send("Enter");
    ASSERT_TRUE(second.waitFor("Name your world:")) << second.screen();
    second.type("one");
    second.send("Enter");
    EXPECT_TRUE(second.waitFor("a world of this name is open in another window")) << second.screen();
    second.type("two");
    second.send("Enter");
    // The seed is sent without waiting for its prompt; the wait for "World width" covers both
    // answers.
    second.type("5");
    second.send("Enter");
    ASSERT_TRUE(second.waitFor("World width")) << second.screen();
    second.type("60");
    second.send("Enter");
    ASSERT_TRUE(second.waitFor("Walking mode")) << second.screen();
    // Both leave at once: both worlds are listed.
    first.send("Escape");
    // Both keys go out before either menu is waited for, so that the two copies can update the
    // list at the same time. Waiting in between would put the updates one after the other and test
    // nothing.
    second.send("Escape");
    ASSERT_TRUE(first.waitFor("Settings")) << first.screen();
    ASSERT_TRUE(second.waitFor("Settings")) << second.screen();
    const std::string list = scratch.read("Saves/saveslist");
    // Either order is right. An update that overwrote the other would leave a single name.
    EXPECT_TRUE(list == "\none\ntwo" || list == "\ntwo\none") << list;
    // The first plays "one" again; the second cannot open it meanwhile.
    // "one" is second in the list when the second copy listed first.
    const bool oneIsSecond = list.starts_with("\ntwo");
    first.send("Enter");
    ASSERT_TRUE(first.waitFor("Your worlds")) << first.screen();
    // The list opens on its first entry, so with "\ntwo\none" one "s" goes down to "one".
    if (oneIsSecond) first.send("s");
    first.send("Enter");
    ASSERT_TRUE(first.waitFor("Walking mode")) << first.screen();
    second.send("Enter");
    ASSERT_TRUE(second.waitFor("Your worlds")) << second.screen();
    if (oneIsSecond) second.send("s");
    second.send("Enter");
    EXPECT_TRUE(second.waitFor("This world is open in another window.")) << second.screen();
    // After the refusal the second copy must be back at its list, neither in the world nor ended.
    EXPECT_TRUE(second.waitFor("Your worlds")) << "the list stays";
}

TEST(LostWorlds, UnderAMemoryLimitEveryWidthTheDialogTakesCanBeSaved) {
#ifdef VORNDALE_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit leaves";
#endif
    ScratchDirectory scratch(true);
    // At this limit a million columns used to be taken, played, and lost in
    // an abort while saving.
    TerminalSession session("sh -c 'ulimit -v 620000; exec " + binary + "'; echo $? > status", 100, 45);
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
    session.type("big");
    session.send("Enter");
    session.type("5");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("World width")) << session.screen();
    // The widest that fits is taken; the dialog asks again for the rest.
    for (int width = 1000000; width >= 880000; width -= 20000) {
        // Seven widths are offered, 1000000, 980000 and so on down to 880000, without a look at
        // the screen between them. Those sent after one was taken arrive as keys in the game.
        session.type(std::to_string(width));
        session.send("Enter");
    }
    // A world this wide takes far longer to make and to save than the other tests' worlds, hence
    // the longer waits here and after Escape.
    ASSERT_TRUE(session.waitFor("Walking mode", 60000)) << session.screen();
    session.send("d");
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings", 60000)) << session.screen();
    const std::string saved = scratch.read("Saves/big.txtsave");
    // The test does not know which width was taken, so it counts lines rather than characters. A
    // save broken off midway would have fewer.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 353) << "a complete save file";
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nbig");
    // The relative path works because the tests run inside the scratch directory. A .tmp file left
    // here would be a save that was begun and not finished.
    for (const auto& entry : fs::directory_iterator("Saves"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    session.send("w");
    session.send("Enter");
    // The outer shell writes this file after the game has ended. An abort would show as 134, which
    // is 128 plus signal 6, instead of 0.
    EXPECT_EQ(waitForFile("status"), "0");
}

TEST(LostWorlds, ASavesFolderThatIsAFileEndsTheGameAtOnce) {
    ScratchDirectory scratch(true);
    scratch.write("Saves", "not a folder");
    // Errors go to a file and the game's output is dropped, so the answer holds the exit status
    // alone. With no terminal as input, the game has to give up before it needs one.
    const std::string status = runCommand(binary + " < /dev/null > /dev/null 2> err; echo $?");
    EXPECT_EQ(status, "1\n");
    EXPECT_NE(scratch.read("err").find("cannot save worlds in"), std::string::npos) << scratch.read("err");
    EXPECT_NE(scratch.read("err").find("Not a directory"), std::string::npos) << scratch.read("err");
    // The file in the way belongs to the player and must be neither removed nor replaced.
    EXPECT_EQ(scratch.read("Saves"), "not a folder");
}

// Two copies both asked for "dup": the second must not take the name the
// first has accepted and is still asking a seed for.
TEST(LostWorlds, TwoCopiesCannotBothTakeOneNewName) {
    ScratchDirectory scratch(true);
    TerminalSession first(binary + " --autosave 0");
    TerminalSession second(binary + " --autosave 0");
    ASSERT_TRUE(first.waitFor("Settings")) << first.screen();
    first.send("Enter");
    ASSERT_TRUE(first.waitFor("Name your world:")) << first.screen();
    first.type("dup");
    first.send("Enter");
    // Waiting for the seed prompt makes sure that the first copy holds "dup" before the second
    // asks for it. Without this wait either copy could win.
    ASSERT_TRUE(first.waitFor("Seed")) << first.screen();
    ASSERT_TRUE(second.waitFor("Settings")) << second.screen();
    second.send("Enter");
    ASSERT_TRUE(second.waitFor("Name your world:")) << second.screen();
    second.type("dup");
    second.send("Enter");
    EXPECT_TRUE(second.waitFor("a world of this name is open in another window")) << second.screen();
    // The first goes on and saves a world 60 wide; the second takes another name.
    first.type("5");
    first.send("Enter");
    ASSERT_TRUE(first.waitFor("World width")) << first.screen();
    first.type("60");
    first.send("Enter");
    ASSERT_TRUE(first.waitFor("Walking mode")) << first.screen();
    first.send("Escape");
    ASSERT_TRUE(first.waitFor("Settings")) << first.screen();
    second.type("dup2");
    second.send("Enter");
    second.type("5");
    second.send("Enter");
    ASSERT_TRUE(second.waitFor("World width")) << second.screen();
    // A width other than the first copy's 60, so that the saves show which copy wrote them.
    second.type("80");
    second.send("Enter");
    ASSERT_TRUE(second.waitFor("Walking mode")) << second.screen();
    second.send("Escape");
    ASSERT_TRUE(second.waitFor("Settings")) << second.screen();
    // The first line of a save is the world's width, so three characters, "60\n", are enough to
    // tell the two worlds apart.
    EXPECT_EQ(scratch.read("Saves/dup.txtsave").substr(0, 3), "60\n");
    EXPECT_EQ(scratch.read("Saves/dup2.txtsave").substr(0, 3), "80\n");
}

TEST(LostWorlds, TheRowTerminatorNeverReachesTheGrid) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 0");
    ASSERT_EQ(createWorld(session, "giver", "200"), "");
    session.send("R");
    // -1000 ends the rows of a saved grid, so as an item it would break the file when read back.
    session.type("-1000");
    session.send("Enter");
    session.send("T");
    // A known place to start from, which the wait below can look for by its exact header.
    session.type("100 40");
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("X: 100  Y:40")) << session.screen();
    for (const char* key : {"L", "L", "s"}) session.send(key);
    ASSERT_TRUE(session.waitFor("Building mode")) << session.screen();
    const std::string before = headerLine(session.screen());
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("giver")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("Building mode")) << session.screen();
    EXPECT_EQ(headerLine(session.screen()), before) << "the world reopens where it was left";
    // Giving an item puts 99 of it in a slot, so an accepted -1000 would be saved as "-1000 99".
    // The bare number is no sign, since it also ends rows.
    EXPECT_EQ(scratch.read("Saves/giver.txtsave").find("-1000 99"), std::string::npos)
        << "the slot is not the terminator's";
}

TEST(LostWorlds, ALockThatCannotBeTakenKeepsTheWorldShut) {
    ScratchDirectory scratch(true);
    {
        TerminalSession session(binary + " --autosave 0");
        // Makes a real save and leaves the world again, so that what shuts it later is the
        // replaced lock and not a running game.
        ASSERT_EQ(createWorld(session, "locked", "60"), "");
        session.send("Escape");
        ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    }
    const std::string saved = scratch.read("Saves/locked.txtsave");
    // The file must go first, as a directory cannot be made where a file of that name stands.
    fs::remove("Saves/locked.lock");
    fs::create_directory("Saves/locked.lock");
    // The link points to a file that does not exist. Opening it for creation in the usual way
    // would follow the link and make that file, which the last check of this test looks for.
    fs::create_symlink("/tmp/elsewhere.lock", "Saves/linked.lock");
    TerminalSession session(binary + " --autosave 0");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("Enter");
    ASSERT_TRUE(session.waitFor("locked")) << session.screen();
    session.send("Enter");
    EXPECT_TRUE(session.waitFor("This world cannot be opened: Saves/locked.lock: Is a directory"))
        << session.screen();
    // Nor can a new world be made where its lock cannot be had.
    session.send("E");
    ASSERT_TRUE(session.waitFor("Name your world:")) << session.screen();
    // No world of this name is saved or open, so the lock is what turns it down.
    session.type("linked");
    session.send("Enter");
    EXPECT_TRUE(session.waitFor("the world name cannot be used: Saves/linked.lock:")) << session.screen();
    EXPECT_EQ(scratch.read("Saves/locked.txtsave"), saved);
    EXPECT_FALSE(fs::exists("/tmp/elsewhere.lock"));
}

TEST(LostWorlds, AWorldNamedLikeTheSavesListHasItsOwnLock) {
    ScratchDirectory scratch(true);
    TerminalSession session(binary + " --autosave 1");
    // A world's lock is named after the world, as in Saves/locked.lock. For this name it must not
    // be the lock that guards the list, or the game would stand in its own way when an autosave
    // updates the list.
    ASSERT_EQ(createWorld(session, "saveslist", "60"), "");
    session.send("d");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(session.screen().find("Autosave failed"), std::string::npos) << session.screen();
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\nsaveslist") << "listed by its first autosave";
    // Another copy lists worlds while it is open.
    TerminalSession other(binary + " --autosave 0");
    ASSERT_TRUE(other.waitFor("Settings")) << other.screen();
    other.send("Enter");
    EXPECT_TRUE(other.waitFor("-saveslist-")) << other.screen();
    // Leaving saves once more, now while another copy is showing the list.
    session.send("Escape");
    EXPECT_TRUE(session.waitFor("Settings")) << session.screen();
    EXPECT_EQ(session.screen().find("could not be written"), std::string::npos) << session.screen();
}

TEST(LostWorlds, AnAutosaveThatFailedIsTriedAgainOnceTheDiskHasRoom) {
    ScratchDirectory scratch(true);
    // Files of the game may grow to 8 KB: its journal fits, its save does not.
    TerminalSession session("sh -c 'echo $$ > pid; ulimit -S -f 16; exec " + binary + " --autosave 1'");
    // The limit is counted in blocks of 512 bytes, so 16 of them make 8192. It is set with -S,
    // which leaves the hard limit alone and lets prlimit raise the soft one later.
    ASSERT_EQ(createWorld(session, "full", "200"), "");
    EXPECT_TRUE(session.waitFor("Autosave failed:")) << session.screen();
    session.send("d");
    ASSERT_TRUE(session.waitFor("Autosave failed:")) << session.screen();
    // "X: 108  Y:95" is the line "108 95" of a save.
    std::istringstream header(headerLine(session.screen()));
    // The first read into x takes the label "X:" and the second replaces it with the number. Y has
    // no space after its label, so "Y:95" is read whole and loses two characters below.
    std::string x;
    std::string y;
    header >> x >> x >> y;
    const std::string position = "\n\n" + x + ' ' + y.substr(2) + "\n\n";
    EXPECT_EQ(scratch.read("Saves/full.txtsave").find(position), std::string::npos) << "not saved yet";
    // The disk gets room again; no key is pressed from here on.
    runCommand("prlimit --pid $(cat pid) --fsize=unlimited:");
    // Looks into the file itself until the position turns up, for at most 10 seconds. The loop
    // ends the same way on success and on timeout, so the check after it decides.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline &&
           scratch.read("Saves/full.txtsave").find(position) == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(scratch.read("Saves/full.txtsave").find(position), std::string::npos)
        << "saved where the player stands:" << position;
    EXPECT_TRUE(session.waitFor("Walking mode")) << session.screen();
    // Leaves time for another autosave, so that a failure which came back would be on the screen
    // again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(session.screen().find("Autosave failed"), std::string::npos) << session.screen();
}

TEST(LostWorlds, ASavesListThatCannotBeReadIsLeftAsItIs) {
    ScratchDirectory scratch(true);
    {
        TerminalSession session(binary + " --autosave 0");
        ASSERT_EQ(createWorld(session, "listed", "60"), "");
        session.send("Escape");
        ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    }
    // A world whose name the list lacks, and a list the player cannot read
    // (root reads anything: the game is started as nobody then).
    fs::copy_file("Saves/listed.txtsave", "Saves/unlisted.txtsave");
    // Read while that is still allowed, to compare with at the end.
    const std::string list = scratch.read("Saves/saveslist");
    fs::permissions(scratch.path(), fs::perms::all);
    // Replacing a file by renaming another over it needs write permission on the folder, not on
    // the file. With the folder open to anyone, the list stays because the game leaves it alone,
    // not because the system prevents a change.
    fs::permissions("Saves", fs::perms::all);
    fs::permissions("Saves/saveslist", fs::perms::none);
    std::string game = binary;
    if (geteuid() == 0) {
        // Tries the change of user with a harmless command first, since root in a container may
        // lack the right to do it.
        if (runCommand("setpriv --reuid=65534 --regid=65534 --clear-groups true && echo ok") != "ok\n")
            GTEST_SKIP() << "root, and another user cannot be taken on";
        // A copy the other user may run, wherever the build lies.
        fs::copy_file(binary, "vorndale");
        game = "setpriv --reuid=65534 --regid=65534 --clear-groups ./vorndale";
    }
    TerminalSession session(game + " --autosave 0; echo $? > status");
    ASSERT_TRUE(session.waitFor("Settings")) << session.screen();
    session.send("w");
    session.send("Enter");
    EXPECT_EQ(waitForFile("status"), "0");
    // A list written anew would be another file with permissions of its own, so having none still
    // marks the old one.
    EXPECT_EQ(fs::status("Saves/saveslist").permissions(), fs::perms::none) << "not replaced";
    // Reading is given back so that the test itself can compare the contents when it does not run
    // as root.
    fs::permissions("Saves/saveslist", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(scratch.read("Saves/saveslist"), list);
}

} // namespace
