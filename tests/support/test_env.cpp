/*
 * Supplies the helpers that test programs share: a scratch folder that deletes itself, a process
 * runner that feeds standard input and collects output and error text through pipes, a PATH search
 * for tools, and whole-file reads and writes. run starts the program with posix_spawnp, then
 * serves all three pipes from one poll loop, so a child that fills its output pipe while still
 * reading input cannot stall either side. When TP_LIBHELPER_EXE is defined, TP_LIBHELPER is set at
 * load time unless the environment already has it, and spawned programs inherit it through
 * environ.
 */
#include "support/test_env.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tp::test {

namespace fsys = std::filesystem;

namespace {

// The library-backed classes start their helper program from here (and so do the tpfs and
// twinpane the tests run), unless the environment names another one.
#ifdef TP_LIBHELPER_EXE
[[maybe_unused]] const bool g_helper_named = setenv("TP_LIBHELPER", TP_LIBHELPER_EXE, 0) == 0;
#endif

} // namespace

TempDir::TempDir() {
    std::string tmpl = (fsys::temp_directory_path() / "tptest-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so tmpl holds the created folder's path afterward.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // Every filesystem call takes ec so that a failed cleanup never throws out of the destructor.
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so removal works.
    for (auto it = fsys::recursive_directory_iterator(path_, ec); !ec && it != fsys::end(it);
         it.increment(ec)) {
        // Symlinks are skipped so permissions change only inside the tree, never at a link's
        // target.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fsys::permissions(it->path(), fsys::perms::owner_all, fsys::perm_options::add, ec);
    }
    fsys::remove_all(path_, ec);
}

RunResult run(const std::vector<std::string>& argv, const std::string& cwd, const std::string& input) {
    RunResult r;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC)) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    // posix_spawnp searches PATH for args[0]; the child gets this process's environment.
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must close the child's pipe ends, or reads would never see end-of-file after the
    // child exits.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        r.err = "cannot start " + argv[0];
        return r;
    }
    size_t written = 0;
    // With no input, closing at once gives the child end-of-file on stdin, and fd -1 makes poll
    // ignore that slot.
    if (input.empty()) {
        close(in_pipe[1]);
        in_pipe[1] = -1;
    } else {
        // Non-blocking writes return after a partial write, so the loop can keep draining output
        // instead of stalling.
        fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    }
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
    int open_reads = 2;
    char buf[65536];
    while (open_reads > 0 || fds[2].fd >= 0) {
        if (poll(fds, 3, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t n = read(fds[i].fd, buf, sizeof buf);
                // End-of-file or a read error both retire the pipe and end its slot.
                if (n <= 0) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open_reads;
                } else {
                    (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
                }
            }
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(fds[2].fd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            // A failed write, such as when the child exits without reading, stops feeding input.
            if (n < 0 || written == input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports -1; exit(3) reports 3.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool have_tool(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        // Empty PATH entries are skipped: "/usr/bin::/bin" checks only /usr/bin/name and
        // /bin/name.
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

void write_file(const fsys::path& p, const std::string& content) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

std::string read_file(const fsys::path& p) {
    // A missing or unreadable file yields an empty string rather than an error.
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Both paths are fixed by build definitions.
std::string tpfs_exe() { return TP_TPFS_EXE; }
std::string fixtures_dir() { return TP_FIXTURES_DIR; }

} // namespace tp::test
