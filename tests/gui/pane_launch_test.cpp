// Opening files from a real pane goes through the program's launcher: a document with the
// desktop's default application in its own folder, a console program through the script that
// enters the other pane's folder, then this pane's, in the desktop's terminal. Folder names that
// are shell text stay names.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "gui/gui_pane_host_support.h"
#include "gui/pane_support.h"

namespace fs = std::filesystem;
using tp::test::PaneFixture;

namespace {

wxString path_of(const fs::path& p) {
    return wxString::FromUTF8(p.string());
}

} // namespace

TEST(PaneLaunch, EnterOnAConsoleProgramRunsItsScriptInTheTerminalBetweenHostileFolders) {
    PaneFixture f;
    // The pane pair shows folders whose names a careless script would run.
    const fs::path active = f.dir() / "home/$(rm -rf ~)";
    const fs::path other = f.dir() / "other/\"; touch pwned; \"";
    fs::create_directories(active);
    fs::create_directories(other);
    tp::test::write_file(f.dir() / "home/keep.txt", "still here");
    tp::test::write_file(active / "tool.sh", "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$PWD\" \"$OLDPWD\" \"$*\" > \"$HOME/../tool.out\"\n");
    fs::permissions(active / "tool.sh", fs::perms::owner_all);
    fs::create_directories(f.dir() / "bin");
    const fs::path terminal_log = f.dir() / "terminal.txt";
    tp::test::write_file(f.dir() / "bin/x-terminal-emulator",
                         "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '" + terminal_log.string() + "'\n");
    fs::permissions(f.dir() / "bin/x-terminal-emulator", fs::perms::owner_all);
    tp::test::ScopedEnv env;
    env.set("PATH", (f.dir() / "bin").string() + ":" + std::getenv("PATH"));

    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(path_of(active)));
    ASSERT_TRUE(f.right->OpenPath(path_of(other)));
    f.left->Activate();
    f.left->FocusName("tool.sh");
    PaneFixture::command(f.left, "file_openexplore");

    std::istringstream args(tp::test::wait_for_file(terminal_log));
    std::string started_in, option, script;
    std::getline(args, started_in);
    std::getline(args, option);
    std::getline(args, script);
    EXPECT_EQ(started_in, active.string());
    ASSERT_EQ(option, "-e");
    ASSERT_TRUE(fs::exists(script)) << script;
    // The script enters both folders, runs the program and waits for a key (here: end of input).
    const tp::test::RunResult r = tp::test::run({"sh", script}, f.dir().string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tp::test::read_file(f.dir() / "tool.out"), active.string() + "|" + other.string() + "|\n");
    EXPECT_EQ(tp::test::read_file(f.dir() / "home/keep.txt"), "still here");
    for (const fs::path& folder : {f.dir(), active, other, f.dir() / "other"}) EXPECT_FALSE(fs::exists(folder / "pwned")) << folder;
}

TEST(PaneLaunch, EnterOnADocumentOpensItWithTheDesktopsApplicationInItsFolder) {
    TP_REQUIRE_TOOL("update-mime-database");
    PaneFixture f;
    const fs::path folder = f.dir() / "work/a \"b\" $(c)";
    fs::create_directories(folder);
    tp::test::write_file(folder / "report 1.tptest", "data");
    const fs::path log = tp::test::test_desktop_log();
    fs::remove(log);

    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(path_of(folder)));
    f.left->FocusName("report 1.tptest");
    PaneFixture::command(f.left, "file_openexplore");

    std::istringstream lines(tp::test::wait_for_file(log));
    std::string started_in, argument;
    std::getline(lines, started_in);
    std::getline(lines, argument);
    EXPECT_EQ(started_in, folder.string());
    EXPECT_EQ(argument, (folder / "report 1.tptest").string());
}
