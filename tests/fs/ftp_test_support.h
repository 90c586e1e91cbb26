// FTP servers on loopback for the tests: pyftpdlib over a folder, and a scripted server that
// misbehaves on purpose (tests/fixtures/ftp).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tp::test {

// A server program that prints its port on its first line and serves until its standard input
// closes. Stopped (and waited for) at destruction.
class ServerProcess {
  public:
    explicit ServerProcess(const std::vector<std::string>& argv);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    // "ftp://[login@]127.0.0.1:PORT/"
    std::string url(const std::string& login = {}) const;

  private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int port_ = 0;
};

// The Python the FTP servers need (the system's, which has pyftpdlib), or "" when missing.
std::string ftp_python();

// pyftpdlib serving `root`: anonymous and the named user (when given) may do everything there.
std::vector<std::string> pyftpd_args(const std::string& root, const std::vector<std::string>& extra = {});

// vsftpd with anonymous logins chrooted into `root` (made readable, its "pub" writable by the
// user "ftp"), offering explicit TLS with `cert` (key and certificate in one PEM) when given.
// Empty when vsftpd cannot run here (it needs root for its chroot).
std::vector<std::string> vsftpd_args(const std::string& root, const std::string& cert = {});

// The scripted server in one of its modes (see fake_server.py).
std::vector<std::string> fake_ftp_args(const std::string& mode);

} // namespace tp::test

// Skips the current test when pyftpdlib is not installed.
#define TP_REQUIRE_FTP_PYTHON()                                                                        \
    do {                                                                                               \
        if (::tp::test::ftp_python().empty()) GTEST_SKIP() << "python3-pyftpdlib not installed";        \
    } while (0)
