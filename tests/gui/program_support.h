// The real program started as a process under a display, and the X tools that drive it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_env.h"

extern char** environ;

namespace tp::test {

// A home, configuration, data and temporary folder of its own for each start.
struct Sandbox {
    TempDir dir;
    std::string display; // the X display the program uses, when not the test's own
    std::vector<std::string> extra_env; // "NAME=value" entries given to the program besides
    std::filesystem::path error_file;   // where its standard error goes, when not the test's own
    std::filesystem::path home() const { return dir.path() / "home"; }
    std::filesystem::path store() const { return dir.path() / "config/wxTwinpane/wxTwinpane/V01.00.00.conf"; }
    std::filesystem::path tmp() const { return dir.path() / "tmp"; }
    Sandbox() {
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(tmp());
    }
    std::vector<std::string> env() const {
        std::vector<std::string> e = {"HOME=" + home().string(), "XDG_CONFIG_HOME=" + (dir.path() / "config").string(),
                                      "XDG_DATA_HOME=" + (dir.path() / "data").string(), "TMPDIR=" + tmp().string()};
        for (char** v = environ; *v; ++v) {
            std::string s = *v;
            if (s.rfind("HOME=", 0) && s.rfind("XDG_CONFIG_HOME=", 0) && s.rfind("XDG_DATA_HOME=", 0) && s.rfind("TMPDIR=", 0) &&
                (display.empty() || s.rfind("DISPLAY=", 0)))
                e.push_back(s);
        }
        if (!display.empty()) e.push_back("DISPLAY=" + display);
        e.insert(e.end(), extra_env.begin(), extra_env.end());
        return e;
    }
};

class Program {
  public:
    // `runner`: a program that starts the executable (looked up on PATH; it must end up as the
    // same process, as `setpriv` does).
    Program(const Sandbox& box, std::vector<std::string> args = {}, std::vector<std::string> runner = {}) {
        args.insert(args.begin(), TP_TWINPANE_EXE);
        args.insert(args.begin(), runner.begin(), runner.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        env_ = box.env();
        for (auto& e : env_) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!box.error_file.empty())
            posix_spawn_file_actions_addopen(&actions, 2, box.error_file.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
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

// An X tool's command line, on `display` when one is given.
inline std::vector<std::string> on_display(const std::string& display, std::vector<std::string> argv) {
    if (!display.empty()) argv.insert(argv.begin(), {"env", "DISPLAY=" + display});
    return argv;
}

// The id of the program's visible main window, or empty when it does not appear. The
// multiple-document frame is titled "wxTwinpane"; the single-document one "folder - wxTwinpane
// version", found with the `title` pattern "wxTwinpane".
inline std::string find_window(const std::string& display = {}, const std::string& title = "^wxTwinpane$") {
    // Polled rather than waited for with --sync: xdotool gives up on an X error when a window
    // it looks at goes away meanwhile, as the toolkit's short-lived start-up windows do.
    for (int i = 0; i < 300; ++i) {
        auto r = tp::test::run(on_display(display, {"xdotool", "search", "--onlyvisible", "--name", title}));
        const std::string id = r.out.substr(0, r.out.find('\n'));
        if (!id.empty()) return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// A visible window of the program other than `main` (a dialog), or empty.
inline std::string other_window(const std::string& main, const std::string& display = {}) {
    for (int i = 0; i < 50; ++i) {
        auto r = tp::test::run(on_display(display, {"xdotool", "search", "--onlyvisible", "--name", "^wxTwinpane$"}));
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

inline void press(const std::string& window, const std::string& key, const std::string& display = {}) {
    tp::test::run(on_display(display, {"xdotool", "windowfocus", "--sync", window}));
    tp::test::run(on_display(display, {"xdotool", "key", key}));
}

} // namespace tp::test
