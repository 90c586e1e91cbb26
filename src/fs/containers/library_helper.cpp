/*
 * Starts the helper that runs the container libraries and exchanges requests with it. start()
 * makes a socket pair, then either runs a registered serve function on a thread or spawns the
 * helper program with its end on descriptor 3. call() sends one request, then answers progress
 * frames through the callback until a reply frame arrives. Any failed send or receive, or a
 * malformed frame, goes through end(), which closes the socket, joins the thread or reaps the
 * process, and records how the helper ended in failure_. After that fd_ is -1, and every later
 * call fails with EIO.
 */
#include "fs/containers/library_helper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/install_layout.h"

extern char** environ;

namespace tp::fs {

namespace {

// The serve function set by library_helper_serve_in_process; nullptr means helpers are real
// processes.
std::atomic<void (*)(int)> g_in_process{nullptr};

const char kHelperName[] = "twinpane-libhelper";

// Turns a waitpid status into text: the strsignal name, or "signal N" when that is null; "exit
// status N" for a normal exit; "ended" otherwise.
std::string describe(int status) {
    if (WIFSIGNALED(status)) {
        const char* name = strsignal(WTERMSIG(status));
        return name ? name : "signal " + std::to_string(WTERMSIG(status));
    }
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "ended";
}

} // namespace

std::string library_helper_path() {
    // A non-empty TP_LIBHELPER is used as given; the installed program counts only when access
    // finds it executable.
    if (const char* set = std::getenv("TP_LIBHELPER"); set && *set) return set;
    const std::string installed = platform::program_folder(platform::ProgramFolder::Helpers) + "/" + kHelperName;
    return access(installed.c_str(), X_OK) == 0 ? installed : std::string();
}

void library_helper_serve_in_process(void (*serve)(int fd)) {
    g_in_process = serve;
}

std::unique_ptr<LibraryHelper> LibraryHelper::start() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return nullptr;
    std::unique_ptr<LibraryHelper> h(new LibraryHelper);
    h->fd_ = sv[0];
    // In-process mode: the thread owns sv[1] and closes it when serve returns; pid_ stays 0, so
    // end() only joins.
    if (void (*serve)(int) = g_in_process.load()) {
        h->thread_ = std::thread([serve, fd = sv[1]] {
            serve(fd);
            ::close(fd);
        });
        return h;
    }

    const std::string path = library_helper_path();
    if (path.empty()) {
        ::close(sv[0]);
        ::close(sv[1]);
        errno = ENOENT;
        return nullptr;
    }
    // The helper talks on descriptor 3 only. Libraries that write warnings (or anything else) to
    // the standard streams write into /dev/null; the program reports failures itself.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The copy made by dup2 loses close-on-exec, so only descriptor 3 reaches the helper while
    // both socket ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, sv[1], 3);
    // Signals the program blocks or ignores are not the helper's: a fault must end it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const int rc = posix_spawn(&h->pid_, path.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(sv[1]);
    if (rc != 0) {
        // Cleared so the destructor's end() neither waits on a process nor closes fd_ twice.
        h->pid_ = 0;
        ::close(sv[0]);
        h->fd_ = -1;
        errno = rc;
        return nullptr;
    }
    return h;
}

LibraryHelper::~LibraryHelper() {
    end(true);
}

void LibraryHelper::end(bool kill_it) {
    // shutdown wakes a serving thread blocked on its end, so the join below can return.
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
    }
    if (thread_.joinable()) thread_.join();
    if (pid_ > 0) {
        if (kill_it) ::kill(pid_, SIGKILL);
        int status = 0;
        pid_t r;
        while ((r = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
        }
        // The first recorded failure is kept; "ended" when waitpid did not report this child.
        if (failure_.empty()) failure_ = r == pid_ ? describe(status) : std::string("ended");
        pid_ = 0;
    }
    if (failure_.empty()) failure_ = "ended";
}

int LibraryHelper::call(const HelperMessage& request, HelperFields* reply, const HelperProgress& progress) {
    auto lost = [&](bool kill_it) {
        // A helper that closed its end is dying on its own: wait to learn how. One that answered
        // nonsense is ended.
        end(kill_it);
        errno = EIO;
        return -1;
    };
    if (fd_ < 0) {
        errno = EIO;
        return -1;
    }
    // A failed send means the helper closed its end, so it is waited for, not killed.
    if (!helper_send(fd_, request)) return lost(false);
    for (;;) {
        HelperFields f;
        // EPROTO marks a garbled frame, so the helper is killed; end of file only waits.
        if (!helper_receive(fd_, &f)) return lost(errno == EPROTO);
        const HelperOp op = f.op();
        if (op == HelperOp::Progress) {
            const std::string name = f.text();
            const int64_t count = f.i64();
            // Without a callback the answer is 1, so the helper goes on.
            const int answer = progress ? progress(name, count) : 1;
            if (!f.ok() ||
                !helper_send(fd_, HelperMessage(HelperOp::Answer).u32(static_cast<uint32_t>(answer))))
                return lost(true);
            continue;
        }
        const int status = static_cast<int>(f.u32());
        // A negative status is no errno value, so it counts as nonsense like a frame of another
        // kind.
        if (op != HelperOp::Reply || !f.ok() || status < 0) return lost(true);
        *reply = std::move(f);
        return status;
    }
}

} // namespace tp::fs
