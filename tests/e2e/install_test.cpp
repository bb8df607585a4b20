// The game as players install it: options, an installed prefix started from
// anywhere, worlds in the player's data directory, and worlds moved over from
// where earlier versions kept them.
#include "persistence/saves_list.h"
#include "terminal_session.h"
#include "test_support.h"
#include "virtual_console.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The tests run this after a scratch directory has become the working directory, so the path has
// to work from anywhere.
const std::string binary = VORNDALE_BINARY;

// A command with a home of its own and the player's default data directory.
std::string asPlayer(const fs::path& home, const std::string& command) {
    // Both variables are removed so that a setting of the person running the tests cannot redirect
    // the worlds; HOME alone then decides. The quotes allow spaces in the path. The command is
    // added as it is, so callers can append options and redirections.
    return "env -u VORNDALE_DATA_DIR -u XDG_DATA_HOME HOME='" + home.string() + "' " + command;
}

TEST(Install, OptionsAnswerWithoutStartingTheGame) {
    ScratchDirectory scratch;
    // Sending the error text to a file and printing the status last leaves only "2\n" as output,
    // so one comparison covers both the exit status and an otherwise silent standard output.
    EXPECT_EQ(runCommand(binary + " --bogus 2> err; echo $?"), "2\n");
    EXPECT_EQ(scratch.read("err"), "vorndale: unknown option '--bogus' (try --help)\n");
    EXPECT_EQ(runCommand(binary + " --version"), "Vorndale Beta 1.2.2\n");
    // Help prints the player's own save folder, so it runs with the scratch home, which also lets
    // the check below see whether anything was created there.
    const std::string help = runCommand(asPlayer(scratch.path(), binary + " --help"));
    for (const char* expected :
         {"Usage: vorndale", "Esc        save and leave the world", "/.local/share/vorndale/Saves"})
        EXPECT_NE(help.find(expected), std::string::npos) << expected << "\n" << help;
    EXPECT_FALSE(fs::exists(scratch.path() / ".local")) << "--help creates nothing";
    // Output that cannot be written is a failure, with its reason.
    for (const char* option : {" --help", " --version"}) {
        // /dev/full opens normally and fails on writing. Buffered output may meet the error only
        // when it is flushed, so the game has to check the result at that point to end with status
        // 1.
        EXPECT_EQ(runCommand(binary + option + " > /dev/full 2> err; echo $?"), "1\n") << option;
        EXPECT_EQ(scratch.read("err"), "vorndale: write error: No space left on device\n") << option;
    }
    // A mistyped language is refused before the terminal is taken over.
    EXPECT_EQ(runCommand(asPlayer(scratch.path(), binary + " --language polski 2> err; echo $?")), "2\n");
    // Only the capital letter differs from the shipped Polski, so names are matched exactly, and
    // the message names the file that was looked for.
    EXPECT_NE(scratch.read("err").find("Languages/polski.txt"), std::string::npos) << scratch.read("err");
}

TEST(Install, AnInstalledGameKeepsWorldsInTheHomeWhereverItStarts) {
    ScratchDirectory scratch;
    const fs::path prefix = scratch.path() / "prefix";
    const fs::path home = scratch.path() / "home";
    // A folder with no game files in it: starting there shows that the game finds its data through
    // its own location and not through the working directory.
    fs::create_directories(scratch.path() / "elsewhere");
    // Kept as a string because the same installation runs a second time after the prefix is
    // deleted. It needs a finished build in VORNDALE_BUILD_DIR.
    const std::string install = "cmake --install '" + std::string(VORNDALE_BUILD_DIR) + "' --prefix '" +
                                prefix.string() + "' > /dev/null 2>&1; echo $?";
    ASSERT_EQ(runCommand(install), "0\n");
    // The manual page names the data folder of this prefix.
    EXPECT_NE(runCommand("zcat '" + (prefix / "share/man/man6/vorndale.6.gz").string() + "'")
                  .find(".I " + (prefix / "share/vorndale").string() + "/\n"),
              std::string::npos);
    const std::string game = "cd '" + (scratch.path() / "elsewhere").string() + "' && " +
                             asPlayer(home, (prefix / "games/vorndale").string());
    // Create a world and leave; the prompts come from the installed files.
    scratch.write("create", "\ralpha\r5\r300\r\x1Bw\r");
    // The file stands in for the keyboard: Enter, the name alpha, two numbers each closed by
    // Enter, then Escape to save and leave the world, and w with Enter to end the game. In the
    // string, \x1B stops before w because w is not a hexadecimal digit.
    EXPECT_EQ(runCommand(game + " < '" + (scratch.path() / "create").string() + "' > /dev/null; echo $?"),
              "0\n");
    const fs::path saves = home / ".local/share/vorndale/Saves";
    ASSERT_TRUE(fs::exists(saves / "alpha.txtsave"));
    EXPECT_FALSE(fs::exists(scratch.path() / "elsewhere/Saves"));
    const std::string saved = scratch.read("home/.local/share/vorndale/Saves/alpha.txtsave");
    // The spaces on both sides keep numbers such as 18 or 80 from matching.
    EXPECT_NE(saved.find(" 8 "), std::string::npos) << "trees from the installed tree files";
    // The installation goes (as a build folder would) and comes back: the world is still there.
    fs::remove_all(prefix);
    ASSERT_EQ(runCommand(install), "0\n");
    // No name is typed this time; the existing world is opened instead. The d is a key pressed in
    // play, so the file saved afterwards differs from the first one.
    scratch.write("again", "\r\rd\x1Bw\r");
    EXPECT_EQ(runCommand(game + " < '" + (scratch.path() / "again").string() + "' > /dev/null; echo $?"),
              "0\n");
    // Each name in the list follows a line break and none comes after the last. A single alpha
    // shows that opening a world again does not list it twice.
    EXPECT_EQ(scratch.read("home/.local/share/vorndale/Saves/saveslist"), "\nalpha");
    EXPECT_NE(scratch.read("home/.local/share/vorndale/Saves/alpha.txtsave"), saved)
        << "played and saved again";
}

TEST(Install, TheDebianPackageHoldsTheGameItsFilesAndItsManualPage) {
    ScratchDirectory scratch;
    const std::string build = VORNDALE_BUILD_DIR;
    // The output folder is given as a full path because the command first changes into the build
    // folder, where a relative one would end up.
    ASSERT_EQ(runCommand("cd '" + build + "' && cpack -G DEB -B '" + scratch.path().string() +
                         "/package' > '" + scratch.path().string() + "/cpack.log' 2>&1; echo $?"),
              "0\n")
        << scratch.read("cpack.log");
    std::string deb = runCommand("ls package/*.deb | head -n 1");
    // The listing ends with a line break, which would split every later command that has the file
    // name in its middle.
    if (!deb.empty() && deb.back() == '\n') deb.pop_back();
    ASSERT_FALSE(deb.empty());
    // Each line of this listing ends with a path, so a line break in an expected string marks the
    // end of the name. Without it, "./usr/games/vorndale" would also match longer names.
    const std::string contents = runCommand("dpkg-deb -c " + deb);
    // Debian's places for a game, its manual page and its copyright file.
    for (const char* file :
         {"./usr/games/vorndale\n", "./usr/share/vorndale/Languages/Polski.txt",
          "./usr/share/vorndale/Structures/tree5.txtstruct", "./usr/share/man/man6/vorndale.6.gz\n",
          "./usr/share/doc/vorndale/copyright\n", "./usr/share/doc/vorndale/changelog.gz\n"})
        EXPECT_NE(contents.find(file), std::string::npos) << file;
    EXPECT_EQ(contents.find("./usr/bin/"), std::string::npos);
    // What a desktop knows the game by: its entry, its description, its icons.
    for (const char* file : {"./usr/share/applications/org.vorndale.Vorndale.desktop\n",
                             "./usr/share/metainfo/org.vorndale.Vorndale.metainfo.xml\n",
                             "./usr/share/icons/hicolor/scalable/apps/org.vorndale.Vorndale.svg\n",
                             "./usr/share/icons/hicolor/48x48/apps/org.vorndale.Vorndale.png\n",
                             "./usr/share/icons/hicolor/128x128/apps/org.vorndale.Vorndale.png\n",
                             "./usr/share/icons/hicolor/256x256/apps/org.vorndale.Vorndale.png\n"})
        EXPECT_NE(contents.find(file), std::string::npos) << file;
    EXPECT_NE(runCommand("dpkg-deb -f " + deb + " Depends").find("libncursesw6"), std::string::npos);
    // Debian's own check of a package finds no error.
    EXPECT_EQ(runCommand("lintian --fail-on error " + deb + " 2> lintian.err; echo $?"), "0\n")
        << scratch.read("lintian.err");
    // Unpacked where it would be installed, it finds its own files, and its
    // desktop entry and description pass their own checks.
    runCommand("dpkg-deb -x " + deb + " root");
    EXPECT_EQ(
        runCommand("desktop-file-validate root/usr/share/applications/org.vorndale.Vorndale.desktop 2>&1; "
                   "echo $?"),
        "0\n");
    EXPECT_NE(runCommand("appstreamcli validate --no-net "
                         "root/usr/share/metainfo/org.vorndale.Vorndale.metainfo.xml 2>&1; echo $?")
                  .find("Validation was successful"),
              std::string::npos);
    EXPECT_NE(scratch.read("root/usr/share/metainfo/org.vorndale.Vorndale.metainfo.xml")
                  .find("<release version=\"" + std::string(VORNDALE_VERSION) + "\""),
              std::string::npos)
        << "the newest release is the game's version";
    // The folder name promises a size, and this reads the real one from the image: the icon under
    // 48x48 has to measure 48x48.
    for (const char* size : {"48", "128", "256"})
        EXPECT_EQ(runCommand(std::string("identify -format '%wx%h' root/usr/share/icons/hicolor/") + size +
                             "x" + size + "/apps/org.vorndale.Vorndale.png"),
                  std::string(size) + "x" + size);
    // The same kind of key sequence as in the installed game above, with a world named pkg and 100
    // as the second number.
    scratch.write("keys", "\rpkg\r5\r100\r\x1Bw\r");
    EXPECT_NE(
        runCommand("dpkg-deb --fsys-tarfile " + deb + " | tar -xO ./usr/share/man/man6/vorndale.6.gz | zcat")
            .find(".I /usr/share/vorndale/\n"),
        std::string::npos);
    // The program lies in root/usr/games, so the parent of its folder plus share/vorndale gives
    // root/usr/share/vorndale. That is why the unpacked tree works without being installed under
    // /usr.
    EXPECT_EQ(runCommand(asPlayer(scratch.path() / "home", "root/usr/games/vorndale") +
                         " < keys > /dev/null; echo $?"),
              "0\n");
    EXPECT_NE(scratch.read("home/.local/share/vorndale/Saves/pkg.txtsave").find(" 8 "), std::string::npos)
        << "trees from the packaged tree files";
}

TEST(Install, WorldsBesideAnOldBuildMoveToTheHomeAndClashesKeepBoth) {
    ScratchDirectory scratch;
    const fs::path old = scratch.path() / "oldbuild";
    const fs::path home = scratch.path() / "home";
    fs::create_directories(old);
    // The program is copied, not linked, so that its own folder is oldbuild and the worlds beside
    // it count as those of an earlier version.
    fs::copy_file(binary, old / "vorndale");
    scratch.write("oldbuild/Saves/saveslist", "\nkeep\nclash");
    scratch.write("oldbuild/Saves/keep.txtsave", "30\nkeep");
    scratch.write("oldbuild/Saves/clash.txtsave", "30\nold clash");
    scratch.write("home/.local/share/vorndale/Saves/saveslist", "\nclash");
    scratch.write("home/.local/share/vorndale/Saves/clash.txtsave", "30\nnew clash");
    // With no input at all the game still has to move the worlds first and then end with status 0.
    EXPECT_EQ(runCommand(asPlayer(home, (old / "vorndale").string()) + " < /dev/null > /dev/null; echo $?"),
              "0\n");
    const std::string saves = "home/.local/share/vorndale/Saves/";
    // Worlds already in the home stay first, and moved ones follow in the order of the old list.
    // The old clash takes the first free number, so neither file is overwritten.
    EXPECT_EQ(scratch.read(saves + "saveslist"), "\nclash\nkeep\nclash (2)");
    EXPECT_EQ(scratch.read(saves + "keep.txtsave"), "30\nkeep");
    EXPECT_EQ(scratch.read(saves + "clash.txtsave"), "30\nnew clash");
    EXPECT_EQ(scratch.read(saves + "clash (2).txtsave"), "30\nold clash");
    EXPECT_FALSE(fs::exists(old / "Saves")) << "nothing is left behind to be lost";
}

TEST(Install, OnlyWorldsMoveAndEachOnlyOnce) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    const std::string world = "30\nworld";
    // Adding " (2)" to this name would make 38 characters. The expected result cuts it to 30
    // first, so 30 + 4 is 34 again.
    const std::string long34(34, 'n');
    scratch.write("old/saveslist", "\nkeep\n" + long34);
    scratch.write("old/keep.txtsave", world + " keep");
    scratch.write("old/" + long34 + ".txtsave", world + " long");
    scratch.write("Saves/" + long34 + ".txtsave", world + " long here");
    scratch.write("Saves/saveslist", "\n" + long34 + "\ncopied");
    // Copied by an earlier start that could not remove the source.
    scratch.write("old/copied.txtsave", world + " copied");
    // Same name and same bytes on both sides, which marks a finished copy and not a clash.
    // Different bytes would have led to a numbered second world.
    scratch.write("Saves/copied.txtsave", world + " copied");
    // Not worlds: an empty file, a folder, links.
    scratch.write("old/empty.txtsave", "");
    fs::create_directory("old/folder.txtsave");
    // One link leads nowhere and the other to a real world. Following the second would bring in
    // keep twice under two names.
    fs::create_symlink("nowhere.txtsave", "old/dangling.txtsave");
    fs::create_symlink("keep.txtsave", "old/linked.txtsave");
    VirtualConsole console;
    const std::string shortened = std::string(30, 'n') + " (2)";
    // Only worlds that arrived in this call are returned, under their new names; copied is left
    // out although its source is removed.
    EXPECT_EQ(moveWorldsFrom("old"), (std::vector<std::string>{"keep", shortened}));
    EXPECT_EQ(scratch.read("Saves/keep.txtsave"), world + " keep");
    EXPECT_EQ(scratch.read("Saves/" + shortened + ".txtsave"), world + " long");
    EXPECT_EQ(scratch.read("Saves/saveslist"), "\n" + long34 + "\ncopied\nkeep\n" + shortened);
    EXPECT_FALSE(fs::exists("old/copied.txtsave")) << "its bytes were here already";
    EXPECT_FALSE(fs::exists("Saves/copied (2).txtsave"));
    for (const char* left : {"old/empty.txtsave", "old/folder.txtsave"})
        EXPECT_TRUE(fs::exists(left)) << left;
    // The status of the link itself is read, because fs::exists follows links and would report the
    // dangling one as missing.
    for (const char* link : {"old/dangling.txtsave", "old/linked.txtsave"})
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link;
    EXPECT_FALSE(fs::exists("Saves/empty.txtsave"));
    EXPECT_FALSE(fs::exists("Saves/linked.txtsave"));
    // A world that could not leave is found here at the next start.
    scratch.write("old/keep.txtsave", world + " keep");
    // The bytes match the world moved above, so the source is removed, nothing is reported and no
    // "keep (2)" appears.
    EXPECT_TRUE(moveWorldsFrom("old").empty());
    EXPECT_FALSE(fs::exists("Saves/keep (2).txtsave"));
    EXPECT_FALSE(fs::exists("old/keep.txtsave"));
}

TEST(Install, ATerminationRequestStopsTheMoveBetweenWorlds) {
    ScratchDirectory scratch;
    fs::create_directory("Saves");
    scratch.write("old/a.txtsave", "30\na");
    scratch.write("old/b.txtsave", "30\nb");
    VirtualConsole console;
    // The request comes before the move starts, so not even the first world is touched. 143 is the
    // usual exit status after SIGTERM, 128 + 15.
    requestTermination(143);
    EXPECT_TRUE(moveWorldsFrom("old").empty());
    EXPECT_TRUE(fs::exists("old/a.txtsave"));
    EXPECT_FALSE(fs::exists("Saves/a.txtsave"));
}

TEST(Install, ThePlayerIsToldWhatWasMovedAndFromWhere) {
    ScratchDirectory scratch;
    const fs::path old = scratch.path() / "oldbuild";
    fs::create_directories(old);
    fs::copy_file(binary, old / "vorndale");
    // The copied program has no installed data near it, so the language files are put into its own
    // folder, one of the places it searches.
    fs::copy(fs::path(VORNDALE_SOURCE_DIR) / "data/Languages", old / "Languages",
             fs::copy_options::recursive);
    scratch.write("oldbuild/Saves/saveslist", "\nalpha");
    scratch.write("oldbuild/Saves/alpha.txtsave", "30\nalpha");
    // A terminal session is used here because the test has to read the screen and answer it, which
    // redirected input cannot do.
    TerminalSession session(asPlayer(scratch.path() / "home", (old / "vorndale").string()));
    EXPECT_TRUE(session.waitFor("These worlds were moved here from " + (old / "Saves").string() + ":"))
        << session.screen();
    EXPECT_TRUE(session.waitFor("     alpha")) << session.screen();
    // Sent only after the whole notice has appeared, so the key answers the notice. The menu with
    // Settings must come up next, not before.
    session.send("x");
    EXPECT_TRUE(session.waitFor("Settings")) << session.screen();
}

} // namespace
