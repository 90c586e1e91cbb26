// The real program started as a process under the test's display.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/test_env.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tp::test::TempDir;

// A home, configuration, data and temporary folder of its own for each start.
struct Sandbox {
    TempDir dir;
    fs::path home() const { return dir.path() / "home"; }
    fs::path store() const { return dir.path() / "config/wxTwinpane/wxTwinpane/V01.00.00.conf"; }
    fs::path tmp() const { return dir.path() / "tmp"; }
    Sandbox() {
        fs::create_directories(home());
        fs::create_directories(tmp());
    }
    std::vector<std::string> env() const {
        std::vector<std::string> e = {"HOME=" + home().string(), "XDG_CONFIG_HOME=" + (dir.path() / "config").string(),
                                      "XDG_DATA_HOME=" + (dir.path() / "data").string(), "TMPDIR=" + tmp().string()};
        for (char** v = environ; *v; ++v) {
            std::string s = *v;
            if (s.rfind("HOME=", 0) && s.rfind("XDG_CONFIG_HOME=", 0) && s.rfind("XDG_DATA_HOME=", 0) && s.rfind("TMPDIR=", 0))
                e.push_back(s);
        }
        return e;
    }
};

class Program {
  public:
    Program(const Sandbox& box, std::vector<std::string> args = {}) {
        args.insert(args.begin(), TP_TWINPANE_EXE);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        env_ = box.env();
        for (auto& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, TP_TWINPANE_EXE, nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    // The exit status, or -1 when it did not end within `seconds` or was killed.
    int wait(int seconds) {
        for (int i = 0; i < seconds * 20; ++i) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    std::vector<std::string> env_;
};

// The id of the program's visible main window, or empty when it does not appear.
std::string find_window() {
    auto r = tp::test::run({"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^wxTwinpane$"});
    std::string id = r.out.substr(0, r.out.find('\n'));
    return id;
}

// A visible window of the program other than `main` (a dialog), or empty.
std::string other_window(const std::string& main) {
    for (int i = 0; i < 50; ++i) {
        auto r = tp::test::run({"xdotool", "search", "--onlyvisible", "--name", "^wxTwinpane$"});
        size_t at = 0;
        while (at < r.out.size()) {
            const size_t end = r.out.find('\n', at);
            const std::string id = r.out.substr(at, end - at);
            if (!id.empty() && id != main) return id;
            if (end == std::string::npos) break;
            at = end + 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

void press(const std::string& window, const std::string& key) {
    tp::test::run({"xdotool", "windowfocus", "--sync", window});
    tp::test::run({"xdotool", "key", key});
}

} // namespace

TEST(Startup, HelpPrintsTheUsageAndExitsZero) {
    auto r = tp::test::run({TP_TWINPANE_EXE, "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* part : {"--langdialog", "Specify language", "-run", "Input filename(s)"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

TEST(Startup, OpensAWindowClosesWithF10AndKeepsTheSettings) {
    TP_REQUIRE_TOOL("xdotool");
    Sandbox box;
    const fs::path log = box.dir.path() / "tpn.log";
    const fs::path ini = box.home() / "wxTwinpane.ini";
    // Without the tray question at exit (Confirm/EnableTray 0 and the stored answer "no").
    tp::test::write_file(ini, "[Test]\nLogExit=1\n[Debug]\nLogPath=" + log.string() + "\n[Confirm]\nEnableTray=0\n");
    {
        Program program(box);
        ASSERT_TRUE(program.started());
        const std::string window = find_window();
        ASSERT_FALSE(window.empty()) << "no main window appeared";
        const std::string temp = (box.tmp() / ("Twinpane-" + std::to_string(getuid()))).string();
        EXPECT_TRUE(fs::exists(temp + "/tpn.xrs"));
        EXPECT_TRUE(fs::is_directory(temp + "/fs"));
        press(window, "F10");
        EXPECT_EQ(program.wait(20), 0);
        EXPECT_FALSE(fs::exists(temp)) << "the temporary folder is removed at exit";
    }
    // The INI file in the home folder was the store: it now holds the options, and the log the
    // last exit marker.
    const std::string stored = tp::test::read_file(ini);
    for (const char* line : {"[Settings]", "CopyBuffer=512", "MediaTypes=mp3,gif,mpeg,avi,wma,wmv,wav,mid", "[RunOnce]",
                             "0=0", "[Drivers]", "winss=0", "[VisualState/font_pane]", "Normal_Text=16776960"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << "\n" << stored;
    EXPECT_EQ(tp::test::read_file(log), "dtor2");
    EXPECT_FALSE(fs::exists(box.store())) << "no per-user store while an INI file is there";
}

TEST(Startup, WithoutAnIniTheUserStoreIsUsed) {
    TP_REQUIRE_TOOL("xdotool");
    Sandbox box;
    Program program(box);
    const std::string window = find_window();
    ASSERT_FALSE(window.empty());
    press(window, "F10");
    // Closing asks whether to go to the tray; its default answer, No, lets the program end.
    const std::string question = other_window(window);
    ASSERT_FALSE(question.empty()) << "no tray question";
    press(question, "Return");
    EXPECT_EQ(program.wait(20), 0);
    const std::string stored = tp::test::read_file(box.store());
    EXPECT_NE(stored.find("[Settings]"), std::string::npos) << stored;
    EXPECT_EQ(fs::status(box.store()).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST(Startup, RunSwitchWithoutAToolEndsWithoutAMainWindow) {
    TP_REQUIRE_TOOL("xdotool");
    // "editor" answers "Edit", an unknown tool "Tool "nosuch" not found"; either way the message box
    // is the program's only window, and closing it ends the program. With --tray there is no busy
    // window during start-up that could be taken for the message box.
    for (const char* tool : {"editor", "nosuch"}) {
        Sandbox box;
        Program program(box, {"--tray", "--run", tool});
        auto r = tp::test::run({"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--class", "twinpane"});
        const std::string message = r.out.substr(0, r.out.find('\n'));
        ASSERT_FALSE(message.empty()) << tool;
        press(message, "Return");
        EXPECT_GT(program.wait(20), 0) << tool; // start-up fails: no main window was opened
    }
}
