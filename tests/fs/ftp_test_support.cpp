/*
 * Starts FTP server programs for the tests as child processes and builds their command lines.
 * ServerProcess spawns the given argv with pipes on its standard input and output, takes the port
 * from the first line the child prints, and at destruction closes the input pipe, waits about a
 * second for the child to leave, then kills and reaps it. ftp_python probes the system Python for
 * pyftpdlib once and caches the answer. pyftpd_args and fake_ftp_args start with that interpreter
 * path, while vsftpd_args returns an empty vector when vsftpd cannot run here.
 */
#include "fs/ftp_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <thread>

#include "support/test_env.h"

extern char** environ;

namespace tp::test {

ServerProcess::ServerProcess(const std::vector<std::string>& argv) {
    int in_pipe[2], out_pipe[2];
    // On failure pid_ stays -1 and port_ 0, so ok() is false. O_CLOEXEC keeps every pipe end out
    // of the child except the two that dup2 places on fds 0 and 1.
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC)) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // posix_spawn does no PATH search, so argv[0] must be a full path. An empty interpreter path
    // from ftp_python() makes the spawn fail here.
    int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent drops the child's ends: reads then see end of file once the child exits, and the
    // child sees end of input when stdin_fd_ is closed.
    close(in_pipe[0]);
    close(out_pipe[1]);
    stdin_fd_ = in_pipe[1];
    if (rc != 0) {
        pid_ = -1;
        close(out_pipe[0]);
        return;
    }
    // The first line is the port; ten seconds are plenty for the server to start.
    std::string line;
    pollfd pfd{out_pipe[0], POLLIN, 0};
    // Stops at a newline, at end of file or a read error, or after 10 s without data. Each poll
    // waits afresh, so slow trickling output can take longer in total.
    while (line.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0) {
        char buf[64];
        ssize_t n = ::read(out_pipe[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(out_pipe[0]);
    // Empty or non-numeric text gives 0, which makes ok() false.
    port_ = std::atoi(line.c_str());
}

ServerProcess::~ServerProcess() {
    if (stdin_fd_ >= 0) close(stdin_fd_);
    if (pid_ <= 0) return;
    // Closing stdin above is the request to stop. 50 polls of 20 ms give the server about one
    // second before SIGKILL, and the blocking waitpid then reaps it.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string ServerProcess::url(const std::string& login) const {
    return "ftp://" + (login.empty() ? "" : login + "@") + "127.0.0.1:" + std::to_string(port_) + "/";
}

std::string ftp_python() {
    static const std::string python = [] {
        const std::string p = "/usr/bin/python3";
        // Runs once per process thanks to the static; a failed import caches "".
        return run({p, "-c", "import pyftpdlib"}).status == 0 ? p : std::string();
    }();
    return python;
}

std::vector<std::string> pyftpd_args(const std::string& root, const std::vector<std::string>& extra) {
    std::vector<std::string> v{ftp_python(), fixtures_dir() + "/ftp/pyftpd_server.py", root};
    v.insert(v.end(), extra.begin(), extra.end());
    return v;
}

std::vector<std::string> vsftpd_args(const std::string& root, const std::string& cert) {
    // vsftpd's chroot needs root, and the folder handed over must belong to the user "ftp".
    if (geteuid() != 0 || access("/usr/sbin/vsftpd", X_OK) != 0) return {};
    std::filesystem::create_directories(root + "/pub");
    chmod(root.c_str(), 0755);
    if (run({"chown", "-R", "ftp", root + "/pub"}).status != 0) return {};
    std::vector<std::string> v{"/bin/bash", fixtures_dir() + "/ftp/vsftpd_server.sh", root};
    if (!cert.empty()) v.push_back(cert);
    return v;
}

std::vector<std::string> fake_ftp_args(const std::string& mode) {
    return {ftp_python(), fixtures_dir() + "/ftp/fake_server.py", mode};
}

} // namespace tp::test
