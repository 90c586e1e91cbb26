/*
 * Starts child processes with posix_spawn and builds the desktop's command-line services on top of
 * that. Every start goes through start, which looks the program up on PATH, points stdin and
 * stdout at /dev/null and can open a new session. Detached children are reaped by a background
 * thread and waited ones by wait_status. ElevatedStart keeps the pid, state and exit status of a
 * pkexec child and advances them in poll.
 */
#include "platform/desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace tp::platform {

namespace {

// The pointers point into the strings of argv, so argv must stay alive and unchanged until
// posix_spawn has used the result; the trailing null ends the list.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

// A relative path made absolute against the process's current folder.
std::string absolute(const std::string& path) {
    char here[4096];
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

// Starts the program with stdin and stdout on /dev/null, in `folder` when one is given;
// `new_session` detaches it from our process group so that it survives us and our terminal.
int start(const std::vector<std::string>& argv, bool new_session, pid_t* pid, const std::string& folder = {}) {
    if (argv.empty()) {
        errno = EINVAL;
        return -1;
    }
    std::string path = find_program(argv[0]);
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (!folder.empty()) {
        // The child changes folder before exec. Without this step a relative path such as
        // "bin/tool", whether given directly or built from a relative PATH entry, would be
        // resolved inside `folder`.
        if (path.find('/') != std::string::npos && path[0] != '/') path = absolute(path);
        posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (new_session) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    auto args = c_argv(argv);
    int rc = posix_spawn(pid, path.c_str(), &fa, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawn returns its error number instead of setting errno, so the number is copied into
    // errno for the caller.
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return 0;
}

// Reaps `pid` whenever it ends, so that it never stays behind as our zombie.
void reap_later(pid_t pid) {
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

int wait_status(pid_t pid) {
    int status = 0;
    // EINTR retries the wait. Any other failure gives -1 with waitpid's errno, and a child ended
    // by a signal gives -1 with ECHILD.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (!WIFEXITED(status)) {
        errno = ECHILD;
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace

std::string find_program(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t pos = 0;
    // The <= lets the segment after the last ':' be checked. Empty segments, as in "a::b" or after
    // a trailing ':', are skipped rather than read as the current folder.
    while (pos <= rest.size()) {
        size_t end = rest.find(':', pos);
        if (end == std::string::npos) end = rest.size();
        std::string dir = rest.substr(pos, end - pos);
        if (!dir.empty()) {
            std::string full = dir + "/" + name;
            if (access(full.c_str(), X_OK) == 0) return full;
        }
        pos = end + 1;
    }
    return {};
}

int spawn_detached(const std::vector<std::string>& argv, const std::string& folder) {
    pid_t pid;
    if (start(argv, true, &pid, folder) != 0) return -1;
    reap_later(pid);
    return 0;
}

int run_and_wait(const std::vector<std::string>& argv) {
    pid_t pid;
    if (start(argv, false, &pid) != 0) return -1;
    return wait_status(pid);
}

int open_with_default(const std::string& url) {
    // xdg-open may stay until the handler exits; its own exit status tells whether a handler ran.
    int rc = run_and_wait({"xdg-open", url});
    // A positive status means xdg-open ran but no handler opened the URL, which is reported as
    // ENOENT; -1 keeps the errno of the failed start.
    if (rc == 0) return 0;
    if (rc > 0) errno = ENOENT;
    return -1;
}

int run_session_action(SessionAction action) {
    std::vector<std::string> argv;
    switch (action) {
    case SessionAction::Lock: argv = {"loginctl", "lock-session"}; break;
    case SessionAction::Logoff: {
        const char* id = std::getenv("XDG_SESSION_ID");
        if (!id || !*id) {
            errno = ENOENT;
            return -1;
        }
        argv = {"loginctl", "terminate-session", id};
        break;
    }
    case SessionAction::PowerOff: argv = {"systemctl", "poweroff"}; break;
    case SessionAction::Reboot: argv = {"systemctl", "reboot"}; break;
    case SessionAction::ScreenSaver: argv = {"xdg-screensaver", "activate"}; break;
    case SessionAction::Hibernate: argv = {"systemctl", "hibernate"}; break;
    }
    int rc = run_and_wait(argv);
    if (rc == 0) return 0;
    // Any non-zero exit of the service counts as a refusal (EPERM). A -1 from a failed start keeps
    // its errno, such as ENOENT when the tool is missing.
    if (rc > 0) errno = EPERM;
    return -1;
}

bool is_elevated() { return geteuid() == 0; }

namespace {

// pkexec clears the environment: the display variables go over through env.
std::vector<std::string> elevated_command(const std::vector<std::string>& argv) {
    // Example: argv {"prog", "-x"} with only DISPLAY=:0 set gives {"pkexec", "env", "DISPLAY=:0",
    // "prog", "-x"}; unset variables are left out.
    std::vector<std::string> cmd = {"pkexec", "env"};
    for (const char* var :
         {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
        if (const char* v = std::getenv(var)) cmd.push_back(std::string(var) + "=" + v);
    }
    cmd.insert(cmd.end(), argv.begin(), argv.end());
    return cmd;
}

// The name the kernel keeps for the process (the file name it last executed), or empty.
std::string process_name(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/comm", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return {};
    char name[64] = {};
    const bool read = std::fgets(name, sizeof name, f) != nullptr;
    std::fclose(f);
    std::string s = read ? name : "";
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

} // namespace

int run_elevated(const std::vector<std::string>& argv) { return spawn_detached(elevated_command(argv)); }

ElevatedStart::~ElevatedStart() {
    // Cancelled and Failed children were already reaped by poll. A child still authenticating or
    // already started has never been waited for, so a thread reaps it.
    if (pid_ > 0 && (state_ == State::Authenticating || state_ == State::Started)) reap_later(pid_);
}

bool ElevatedStart::start(const std::vector<std::string>& argv) {
    pid_t pid;
    // The qualified name reaches the free start in the anonymous namespace; inside this member the
    // bare name would find the member itself.
    if (tp::platform::start(elevated_command(argv), true, &pid) != 0) return false;
    pid_ = pid;
    state_ = State::Authenticating;
    status_ = -1;
    return true;
}

ElevatedStart::State ElevatedStart::poll() {
    if (state_ != State::Authenticating) return state_;
    int status = 0;
    // WNOHANG returns 0 while the process runs, so poll never blocks; an end seen here comes
    // before the program was seen running.
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // 126 means the authentication was dismissed. 127, any other status and an end by a signal
        // (status -1) all count as Failed.
        state_ = status_ == 126 ? State::Cancelled : State::Failed;
        return state_;
    }
    const std::string name = process_name(pid_);
    // Unreadable (a /proc that hides other users' processes) counts as still authenticating.
    if (!name.empty() && name != "pkexec" && name != "env") state_ = State::Started;
    return state_;
}

} // namespace tp::platform
