/*
 * Starts and stops the helper processes behind XServer: the Xvfb server, then on request openbox,
 * trayer and xmessage, each launched with posix_spawnp in an environment whose DISPLAY points at
 * this server. The constructor must succeed before the start_* methods do anything, since each
 * returns false unless ok(); each then polls the display with xprop or xdotool up to 50 times at
 * 100 ms intervals for its sign of life. The destructor ends the helpers first and the server
 * last, each with SIGTERM followed by waitpid.
 */
#include "gui/frame_xserver.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/test_env.h"

extern char** environ;

namespace tp::test {

namespace {

// argv is taken by value so that data() gives writable pointers that stay alive during the spawn.
// Any inherited DISPLAY= entry is dropped. A non-empty display adds a new one, while an empty one,
// as for Xvfb, leaves none. Returns -1 when posix_spawnp fails.
pid_t spawn(std::vector<std::string> argv, const std::string& display, posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env;
    for (char** v = environ; *v; ++v) {
        if (std::string(*v).rfind("DISPLAY=", 0) != 0) env.emplace_back(*v);
    }
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envp.data()) != 0) return -1;
    return pid;
}

// A pid of zero or less means nothing to end. Reaping and then resetting to -1 lets the destructor
// call this for every helper, started or not.
void end(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

} // namespace

// Up to three tries. A start with no display number (pipe or spawn failed) stops the loop at once.
// A server that does not answer is ended and the display cleared, so ok() stays false unless a
// later try works.
XServer::XServer(int width, int height) {
    // A server that does not answer (seen on a busy machine) is replaced by a new one.
    for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) {
        start(width, height);
        if (display_.empty() || answers()) break;
        display_.clear();
        end(server_);
    }
}

void XServer::start(int width, int height) {
    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptor 3 becomes the pipe's write end, matching -displayfd 3. Descriptors 1
    // and 2 are reopened on /dev/null with flags 0, which is read-only.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
    // -noreset: by default the server resets whenever its last client leaves, and a client that
    // connects meanwhile (the program after a probe) is refused.
    server_ = spawn({"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0",
                     std::to_string(width) + "x" + std::to_string(height) + "x24"},
                    {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copy of the write end so that read reports end of file if Xvfb exits
    // without writing.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (server_ > 0 && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

bool XServer::answers() const {
    for (int i = 0; i < 50; ++i) {
        // xprop on the root window with -len 0 only has to connect, so its exit status tells
        // whether the server takes clients. It is tried 50 times at 100 ms intervals.
        if (run({"xprop", "-display", display_, "-root", "-len", "0"}).status == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The clients are ended before the server they are connected to.
XServer::~XServer() {
    end(other_);
    end(tray_);
    end(manager_);
    end(server_);
}

bool XServer::start_window_manager() {
    if (!ok() || !have_tool("openbox")) return false;
    manager_ = spawn({"openbox", "--sm-disable"}, display_);
    // Up once it owns the screen's window-manager selection.
    for (int i = 0; i < 50; ++i) {
        auto r = run({"env", "DISPLAY=" + display_, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
        // The root property holds a window id only once a window manager has set it.
        if (r.out.find("window id") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool XServer::start_tray() {
    if (!ok() || !have_tool("trayer")) return false;
    tray_ = spawn({"trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "100",
                   "--height", "32"},
                  display_);
    for (int i = 0; i < 50; ++i) {
        auto r = run({"env", "DISPLAY=" + display_, "xdotool", "search", "--onlyvisible", "--class", "trayer"});
        if (!r.out.empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool XServer::focus_other_window() {
    if (!ok() || !have_tool("xmessage")) return false;
    other_ = spawn({"xmessage", "-name", "tpother", "other"}, display_);
    for (int i = 0; i < 50; ++i) {
        auto r = run({"env", "DISPLAY=" + display_, "xdotool", "search", "--onlyvisible", "--classname", "tpother"});
        // Only the first line of the search output is used as the window id. It is activated with
        // --sync, so the focus has moved when this returns true.
        const std::string id = r.out.substr(0, r.out.find('\n'));
        if (!id.empty())
            return run({"env", "DISPLAY=" + display_, "xdotool", "windowactivate", "--sync", id}).status == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool XServer::screenshot(const std::string& png) const {
    return run({"import", "-display", display_, "-window", "root", png}).status == 0;
}

} // namespace tp::test
