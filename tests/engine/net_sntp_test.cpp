// The SNTP query against servers on loopback: a responder of the test that answers with good,
// bad and forged replies, and Debian's chronyd where it is unpacked. The clock is never set: a
// setter of the test keeps the time it is given.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "engine/sntp_packet.h"
#include "engine/time_sync.h"
#include "platform/clock_setter.h"
#include "support/test_env.h"

using namespace tp::engine;
using Bytes = std::vector<uint8_t>;

namespace {

// A ClockSetter that never touches the system clock. set() counts each call and keeps the seconds
// it is given, so tests see what synchronize_clock asked for. With a nonzero error it fails the
// way a system call does.
class KeepingSetter : public tp::platform::ClockSetter {
  public:
    explicit KeepingSetter(int error = 0) : error_(error) {}
    // With error_ set, errno is set and -1 returned before seconds is written, so seconds stays 0
    // while calls still counts the attempt.
    int set(int64_t unix_seconds) override {
        ++calls;
        if (error_) {
            errno = error_;
            return -1;
        }
        seconds = unix_seconds;
        return 0;
    }
    bool needs_rights() const override { return false; }
    int calls = 0;
    int64_t seconds = 0;

  private:
    int error_;
};

// Binds a UDP socket to the loopback address of the given family; port 0 lets the kernel pick a
// free port. Returns -1, closing the descriptor, when the socket cannot be made or bound, for
// example where there is no IPv6 loopback.
int udp_socket(int family, uint16_t port = 0) {
    const int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_storage a{};
    socklen_t size;
    if (family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        size = sizeof *v4;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        v6->sin6_addr = in6addr_loopback;
        size = sizeof *v6;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), size) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads back the bound port in host order; used after binding to port 0 to learn which port the
// kernel chose.
uint16_t port_of(int fd) {
    sockaddr_storage a{};
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&a)->sin_port
                                        : reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
}

// Answers the first request it gets with the datagrams `answer` makes of it (none: silent). With
// `other_port`, the answers leave from a second socket, as a forger's would.
class Responder {
  public:
    using Answer = std::function<std::vector<Bytes>(const Bytes& request)>;
    // The socket is bound before the thread starts, so a query sent as soon as the constructor
    // returns already has somewhere to land. When the socket fails, no thread starts, port stays 0
    // and ok() is false.
    Responder(int family, Answer answer, bool other_port = false) : fd_(udp_socket(family)) {
        if (fd_ < 0) return;
        port_ = port_of(fd_);
        // The thread serves a single request and gives up after 5 s without one; it captures this,
        // so the Responder must not move while the thread runs.
        thread_ = std::thread([this, family, answer, other_port] {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) return;
            Bytes request(512);
            sockaddr_storage from{};
            socklen_t size = sizeof from;
            const ssize_t n =
                recvfrom(fd_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n < 0) return;
            request.resize(static_cast<size_t>(n));
            // With other_port a new ephemeral socket sends the answers, so they come from the
            // right address but not from the port the query went to.
            const int out = other_port ? udp_socket(family) : fd_;
            for (const Bytes& d : answer(request))
                sendto(out, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
            if (out != fd_) close(out);
        });
    }
    // Joins before closing, so the thread never polls or sends on a closed descriptor; a Responder
    // that never gets a request holds its destructor for up to the 5 s poll.
    ~Responder() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    int port() const { return port_; }

  private:
    int fd_;
    int port_ = 0;
    std::thread thread_;
};

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The transmit seconds every reply() carries, written big-endian into r[40..43]; the synchronized
// cases expect the setter to get exactly this value converted to Unix seconds.
constexpr uint32_t kServerNtpSeconds = 0xE9ABCDEFu;

// A server's reply to `request`, changed by `change`.
Bytes reply(const Bytes& request, void (*change)(Bytes&) = nullptr) {
    // A 48-byte NTP header: byte 0 holds leap indicator 0, version 1 and mode 4 (server), byte 1
    // is stratum 3, and the request's transmit timestamp at 40..47 is copied into the originate
    // field at 24..31 so the client can match the reply to its query.
    Bytes r(48, 0);
    r[0] = 0x0C;
    r[1] = 3;
    std::memcpy(&r[24], &request[40], 8);
    r[40] = 0xE9, r[41] = 0xAB, r[42] = 0xCD, r[43] = 0xEF;
    r[44] = 0x80; // half a second, which is not used
    // change runs last, so each case alters one field of an otherwise complete reply.
    if (change) change(r);
    return r;
}

TEST(TimeSync, RepliesOfAResponder) {
    // The reason is matched as a lower-cased substring, so an empty reason accepts any text, as
    // for the garbled reply. The unsynchronised case sets leap indicator 3 with version and mode
    // unchanged; the echoed request fails because it is still in client mode.
    struct Case {
        const char* what;
        Responder::Answer answer;
        bool other_port;
        SyncOutcome::Status status;
        const char* reason; // part of the reason
    } cases[] = {
        {"a good reply", [](const Bytes& q) { return std::vector<Bytes>{reply(q)}; }, false,
         SyncOutcome::Status::Synchronized, ""},
        {"a forged reply first, then the server's",
         [](const Bytes& q) {
             // Flipping the last originate byte makes the first datagram fail the match with the
             // query; the client must drop it and still accept the genuine reply that follows.
             return std::vector<Bytes>{reply(q, [](Bytes& r) { r[31] ^= 0x55; }), reply(q)};
         },
         false, SyncOutcome::Status::Synchronized, ""},
        {"short", [](const Bytes& q) { return std::vector<Bytes>{reply(q, [](Bytes& r) { r.resize(47); })}; },
         false, SyncOutcome::Status::QueryFailed, "shorter"},
        {"kiss-o'-death",
         [](const Bytes& q) {
             // Stratum 0 with the ASCII code RATE in the reference identifier at 12..15 is the NTP
             // kiss-o'-death asking a client to slow down.
             return std::vector<Bytes>{reply(q, [](Bytes& r) { r[1] = 0, std::memcpy(&r[12], "RATE", 4); })};
         },
         false, SyncOutcome::Status::QueryFailed, "rate"},
        {"zero stamp (would read 2036-02-07)",
         [](const Bytes& q) {
             return std::vector<Bytes>{reply(q, [](Bytes& r) { std::memset(&r[40], 0, 8); })};
         },
         false, SyncOutcome::Status::QueryFailed, "no time"},
        {"unsynchronised server",
         [](const Bytes& q) { return std::vector<Bytes>{reply(q, [](Bytes& r) { r[0] = 0xCC; })}; }, false,
         SyncOutcome::Status::QueryFailed, "not synchronized"},
        {"the request echoed back", [](const Bytes& q) { return std::vector<Bytes>{q}; }, false,
         SyncOutcome::Status::QueryFailed, "mode"},
        {"garbled: forty-eight 0xFF", [](const Bytes&) { return std::vector<Bytes>{Bytes(48, 0xFF)}; }, false,
         SyncOutcome::Status::QueryFailed, ""},
        {"only a forged reply",
         [](const Bytes& q) { return std::vector<Bytes>{reply(q, [](Bytes& r) { r[24] ^= 1; })}; }, false,
         SyncOutcome::Status::QueryFailed, "timed out"},
        {"a good reply from another port", [](const Bytes& q) { return std::vector<Bytes>{reply(q)}; }, true,
         SyncOutcome::Status::QueryFailed, "timed out"},
        {"silent", [](const Bytes&) { return std::vector<Bytes>{}; }, false, SyncOutcome::Status::QueryFailed,
         "timed out"},
    };
    for (const auto& c : cases) {
        // A fresh responder per case, destroyed at the end of each pass, so its thread is joined
        // before the next case binds a new port.
        Responder responder(AF_INET, c.answer, c.other_port);
        ASSERT_TRUE(responder.ok());
        KeepingSetter setter;
        const SyncOutcome out = synchronize_clock({"127.0.0.1", responder.port()}, setter, 1500);
        EXPECT_EQ(out.status, c.status) << c.what << ": " << out.reason;
        EXPECT_NE(lower(out.reason).find(c.reason), std::string::npos) << c.what << ": " << out.reason;
        // On success set() runs exactly once with the server's seconds; on any failure it never
        // runs.
        if (c.status == SyncOutcome::Status::Synchronized) {
            EXPECT_EQ(setter.calls, 1) << c.what;
            EXPECT_EQ(setter.seconds, ntp_to_unix_seconds(kServerNtpSeconds)) << c.what;
        } else {
            EXPECT_EQ(setter.calls, 0) << c.what << ": the clock stays untouched";
        }
    }
}

TEST(TimeSync, RequestOnTheWire) {
    Bytes seen;
    {
        Responder responder(AF_INET, [&](const Bytes& q) {
            seen = q;
            return std::vector<Bytes>{reply(q)};
        });
        KeepingSetter setter;
        const int64_t before = std::time(nullptr);
        // Queries by the name localhost, so name resolution is exercised, not only a literal
        // address.
        ASSERT_EQ(synchronize_clock({"localhost", responder.port()}, setter, 3000).status,
                  SyncOutcome::Status::Synchronized);
        ASSERT_EQ(seen.size(), 48u);
        // Leap indicator 0, version 1, mode 3 (client).
        EXPECT_EQ(seen[0], 0x0B);
        // Bytes 24..27 are read big-endian as seconds; they must lie within a second of the local
        // clock before the query and equal the transmit seconds at 40..43, the value the server
        // copies back and the client matches.
        const uint32_t sent =
            static_cast<uint32_t>(seen[24]) << 24 | seen[25] << 16 | seen[26] << 8 | seen[27];
        EXPECT_LE(std::llabs(ntp_to_unix_seconds(sent) - before), 1);
        EXPECT_TRUE(std::equal(seen.begin() + 24, seen.begin() + 28, seen.begin() + 40));
    }
}

TEST(TimeSync, OverIpv6Loopback) {
    Responder responder(AF_INET6, [](const Bytes& q) { return std::vector<Bytes>{reply(q)}; });
    // ok() is false when no IPv6 loopback socket could be bound, so the test skips instead of
    // failing.
    if (!responder.ok()) GTEST_SKIP() << "no IPv6 loopback here";
    KeepingSetter setter;
    const SyncOutcome out =
        synchronize_clock(split_server_text("[::1]:" + std::to_string(responder.port())), setter, 3000);
    EXPECT_EQ(out.status, SyncOutcome::Status::Synchronized) << out.reason;
}

TEST(TimeSync, FailuresBeforeAnyReply) {
    // A closed port: the kernel's "port unreachable" ends the wait at once.
    const int fd = udp_socket(AF_INET);
    ASSERT_GE(fd, 0);
    // A port the kernel just handed out and that is closed again at once, so nothing listens on
    // it.
    const int closed = port_of(fd);
    close(fd);
    KeepingSetter setter;
    const time_t start = std::time(nullptr);
    SyncOutcome out = synchronize_clock({"127.0.0.1", closed}, setter, 5000);
    EXPECT_EQ(out.status, SyncOutcome::Status::QueryFailed);
    EXPECT_NE(lower(out.reason).find("refused"), std::string::npos) << out.reason;
    // std::time moves in whole seconds, so under 4 s against a 5000 ms wait shows the refusal cut
    // the wait short.
    EXPECT_LT(std::time(nullptr) - start, 4);
    // Port 0 fails too; calls stays 0 across both queries, so neither failure reached the setter.
    out = synchronize_clock({"127.0.0.1", 0}, setter, 1000);
    EXPECT_EQ(out.status, SyncOutcome::Status::QueryFailed);
    EXPECT_EQ(setter.calls, 0);
}

TEST(TimeSync, RefusedClockSettingGivesTheSettersReason) {
    Responder responder(AF_INET, [](const Bytes& q) { return std::vector<Bytes>{reply(q)}; });
    // EPERM makes set() fail as an unprivileged clock change would; the outcome must carry
    // strerror's text and still report the server's seconds.
    KeepingSetter refusing(EPERM);
    const SyncOutcome out = synchronize_clock({"127.0.0.1", responder.port()}, refusing, 3000);
    EXPECT_EQ(out.status, SyncOutcome::Status::ClockRefused);
    EXPECT_EQ(out.reason, std::strerror(EPERM));
    EXPECT_EQ(out.seconds, ntp_to_unix_seconds(kServerNtpSeconds));
}

// Debian's chronyd, unpacked (never installed) by scripts/setup.sh.
std::string chronyd_path() {
    // TP_CHRONYD, when set, overrides the unpacked location.
    if (const char* p = std::getenv("TP_CHRONYD")) return p;
    return "/opt/wxtwinpane-peers/chrony/usr/sbin/chronyd";
}

TEST(TimeSync, AgainstChronyd) {
    const std::string chronyd = chronyd_path();
    if (access(chronyd.c_str(), X_OK) != 0) GTEST_SKIP() << "chronyd is not unpacked at " << chronyd;
    if (geteuid() != 0) GTEST_SKIP() << "chronyd drops to user nobody, which needs root";
    tp::test::TempDir dir;
    // Opens the temporary folder to other users, since the server runs as nobody.
    chmod(dir.str().c_str(), 0755);
    // Same way of finding a free port as in FailuresBeforeAnyReply.
    const int probe = udp_socket(AF_INET);
    const int port = port_of(probe);
    close(probe);
    tp::test::write_file(dir / "chrony.conf",
                         "port " + std::to_string(port) +
                             "\nbindaddress 127.0.0.1\nallow\nlocal stratum 8\ncmdport 0\n"
                             "pidfile " +
                             (dir / "chronyd.pid").string() + "\ndriftfile " +
                             (dir / "chrony.drift").string() + "\n");
    const std::string log = (dir / "chronyd.log").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // chronyd's output goes to the log, which is printed if no query succeeds.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        // -x: never touch the clock; -U: no root check of the user; -d: stay in front.
        execl(chronyd.c_str(), "chronyd", "-x", "-U", "-d", "-u", "nobody", "-f",
              (dir / "chrony.conf").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    KeepingSetter setter;
    SyncOutcome out;
    // While chronyd starts, a closed port is refused at once and the loop sleeps 100 ms; a try
    // that times out costs 500 ms more.
    for (int attempt = 0; attempt < 50; ++attempt) { // until chronyd listens (a refusal comes at once)
        out = synchronize_clock({"127.0.0.1", port}, setter, 500);
        if (out.status == SyncOutcome::Status::Synchronized) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // chronyd serves the local clock, so the seconds it sent must be within one second of this
    // reading.
    const time_t now = std::time(nullptr);
    // Stopped and reaped before the assertions, so a failure never leaves chronyd running.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    ASSERT_EQ(out.status, SyncOutcome::Status::Synchronized) << out.reason << "\n"
                                                             << tp::test::read_file(log);
    EXPECT_LE(std::llabs(setter.seconds - now), 1);
}

} // namespace
