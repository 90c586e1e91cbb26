// The start-up entry: written, recognised and started by the desktop's own launcher with the
// program's path taken literally, whatever characters it holds.
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::test::TempDir;

namespace {

// Points XDG_CONFIG_HOME at a test folder for the object's lifetime, so autostart entries land in
// the temporary tree. The destructor restores the earlier value, or unsets it when it was unset or
// empty.
class ConfigHome {
  public:
    explicit ConfigHome(const std::string& folder) {
        if (const char* v = std::getenv("XDG_CONFIG_HOME")) old_ = v;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ConfigHome() {
        if (old_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    }

  private:
    std::string old_;
};

} // namespace

// The entry lives at XDG_CONFIG_HOME/autostart/<name>.desktop, and tray is read from the Exec
// line. Both a written tray entry and a hand-written "--TRAY" read back as tray. Removing twice
// returns 0 both times, and a path holding a newline is refused with -1.
TEST(LauncherAutostart, WriteReadRemove) {
    TempDir dir;
    ConfigHome home((dir / "config").string());
    EXPECT_FALSE(tp::platform::read_autostart("wxTwinpane").exists);
    ASSERT_EQ(tp::platform::write_autostart("wxTwinpane", "/usr/bin/twinpane", false), 0);
    EXPECT_EQ(tp::platform::autostart_path("wxTwinpane"), (dir / "config/autostart/wxTwinpane.desktop").string());
    auto entry = tp::platform::read_autostart("wxTwinpane");
    EXPECT_TRUE(entry.exists);
    EXPECT_FALSE(entry.tray);
    EXPECT_NE(tp::test::read_file(dir / "config/autostart/wxTwinpane.desktop").find("Exec=/usr/bin/twinpane\n"),
              std::string::npos);
    ASSERT_EQ(tp::platform::write_autostart("wxTwinpane", "/usr/bin/twinpane", true), 0);
    EXPECT_TRUE(tp::platform::read_autostart("wxTwinpane").tray);
    tp::test::write_file(dir / "config/autostart/wxTwinpane.desktop", "[Desktop Entry]\nExec=twinpane --TRAY\n");
    EXPECT_TRUE(tp::platform::read_autostart("wxTwinpane").tray); // compared without case
    EXPECT_EQ(tp::platform::remove_autostart("wxTwinpane"), 0);
    EXPECT_FALSE(fs::exists(dir / "config/autostart/wxTwinpane.desktop"));
    EXPECT_EQ(tp::platform::remove_autostart("wxTwinpane"), 0);
    EXPECT_EQ(tp::platform::write_autostart("wxTwinpane", "/a\nb", false), -1);
    // Field codes and the key file's own escapes: "%" doubled, the quoted path's backslashes twice.
    ASSERT_EQ(tp::platform::write_autostart("wxTwinpane", "/opt/100% \"x\"\\y", false), 0);
    // Trace: the quote before x is escaped with one backslash inside the quoted Exec value, and
    // the key file doubles that backslash. The path's own backslash before y is doubled for the
    // quoting and again for the key file, so four appear.
    EXPECT_NE(tp::test::read_file(dir / "config/autostart/wxTwinpane.desktop").find("Exec=\"/opt/100%% \\\\\"x\\\\\"\\\\\\\\y\"\n"),
              std::string::npos);
}

// The folder name is full of shell syntax. Run through a shell, $(touch pwned) would create a
// file, and the last loop looks for it.
TEST(LauncherAutostart, DesktopLauncherRunsThePathLiterally) {
    TP_REQUIRE_TOOL("gio");
    TempDir dir;
    ConfigHome home((dir / "config").string());
    // GIO checks that the program exists before it expands "%%", so the path here holds no "%"
    // (the text test above covers it).
    const fs::path folder = dir / "odd $(touch pwned) \"q\" 'a' b\\c ~ `x` ;&|";
    fs::create_directories(folder);
    const fs::path program = folder / "twin pane";
    // The script writes $0 and its arguments one per line to ran.txt. The expected text shows that
    // argv[0] is the path unchanged and that --tray is the only argument.
    tp::test::write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + (dir / "ran.txt").string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_EQ(tp::platform::write_autostart("wxTwinpane", program.string(), true), 0);
    const auto r = tp::test::run({"gio", "launch", tp::platform::autostart_path("wxTwinpane")}, dir.str());
    ASSERT_EQ(r.status, 0) << r.err;
    // gio launch may return before the program has run, so ran.txt is polled for up to about five
    // seconds. A further 50 ms lets the write finish.
    for (int i = 0; i < 100 && !fs::exists(dir / "ran.txt"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(tp::test::read_file(dir / "ran.txt"), program.string() + "\n--tray\n");
    for (auto& entry : fs::recursive_directory_iterator(dir.path())) EXPECT_NE(entry.path().filename(), "pwned");
}
