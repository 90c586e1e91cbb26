// The ping run in network namespaces that the test makes (unshare -rn, loopback up): through a raw
// socket, through the ICMP datagram socket, with neither allowed, with a host that ignores echo
// requests, with a name that does not resolve, and stopped in the middle of a long run. Nothing
// leaves loopback. Skips where user and network namespaces cannot be made.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

std::string probe() {
    return TP_BINARY_DIR "/bench/net_probe";
}

bool namespaces_work() {
    static const bool ok = tp::test::have_tool("unshare") && tp::test::have_tool("ip") &&
                           tp::test::run({"unshare", "-rn", "ip", "link", "set", "lo", "up"}).status == 0;
    return ok;
}

// The shell line run inside a fresh namespace: loopback up, `setup`, then the probe (without
// CAP_NET_RAW when `drop_raw`).
std::vector<std::string> in_namespace(const std::string& setup, bool drop_raw, const std::string& args) {
    std::string line = "ip link set lo up && " + (setup.empty() ? std::string() : setup + " && ") + "exec " +
                       (drop_raw ? "setpriv --bounding-set=-net_raw --inh-caps=-net_raw " : "") + probe() +
                       " " + args;
    return {"unshare", "-rn", "sh", "-c", line};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// Whether `line` is the reply line of request `i` from 127.0.0.1 with TTL 64.
bool is_reply(const std::string& line, int i) {
    int index = 0, ms = -1, ttl = 0, end = 0;
    return std::sscanf(line.c_str(), "Reply[%d] from: 127.0.0.1: bytes=32 time=%dms TTL=%d%n", &index, &ms,
                       &ttl, &end) == 3 &&
           static_cast<size_t>(end) == line.size() && index == i && ms >= 0 && ttl == 64;
}

// A fresh namespace allows no group the datagram socket.
constexpr const char* kRawOnly = "true";
constexpr const char* kDatagram = "echo '0 0' > /proc/sys/net/ipv4/ping_group_range";
constexpr const char* kIgnore = "echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all";

TEST(PingRun, RepliesThroughEitherSocket) {
    if (!namespaces_work()) GTEST_SKIP() << "user and network namespaces cannot be made here";
    struct Case {
        const char* what;
        std::string setup;
        bool drop_raw;
    } cases[] = {
        {"raw socket", kRawOnly, false},
        // iputils ping runs beside: its requests and replies reach the raw socket too.
        {"raw socket, another program pinging",
         std::string(kRawOnly) + " && (ping -q -c 6 -i 0.2 127.0.0.1 >/dev/null 2>&1 &)", false},
        {"datagram socket", kDatagram, true},
    };
    for (const auto& c : cases) {
        const auto r = tp::test::run(in_namespace(c.setup, c.drop_raw, "ping 127.0.0.1 3"));
        const auto lines = lines_of(r.out);
        ASSERT_EQ(lines.size(), 5u) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(lines[0], "Pinging 127.0.0.1 [127.0.0.1] with 32 bytes of data:") << c.what;
        for (int i = 1; i <= 3; ++i) {
            EXPECT_TRUE(is_reply(lines[i], i)) << c.what << ": " << lines[i];
        }
        EXPECT_EQ(lines[4], "") << c.what << ": the end notice";
    }
}

TEST(PingRun, FailuresAreReported) {
    if (!namespaces_work()) GTEST_SKIP() << "user and network namespaces cannot be made here";
    struct Case {
        const char* what;
        std::string setup;
        bool drop_raw;
        std::string args;
        std::vector<std::string> expected; // each line's beginning
    } cases[] = {
        {"no socket allowed",
         kRawOnly,
         true,
         "ping 127.0.0.1 3",
         {"socket() - ping_error: 13 (Permission denied)", "ICMP needs a raw socket (CAP_NET_RAW) or a group",
          ""}},
        {"echo ignored, raw socket (its own requests arrive)",
         std::string(kRawOnly) + " && " + kIgnore,
         false,
         "ping 127.0.0.1 3",
         {"Pinging 127.0.0.1 [127.0.0.1]", "Request Timed Out", "Request Timed Out", "Request Timed Out",
          ""}},
        {"echo ignored, datagram socket",
         std::string(kDatagram) + " && " + kIgnore,
         true,
         "ping localhost 2",
         {"Pinging localhost [127.0.0.1]", "Request Timed Out", "Request Timed Out", ""}},
        {"a name that does not resolve",
         kRawOnly,
         false,
         "ping no-such-host.invalid 3",
         {"Host not found: no-such-host.invalid", ""}},
    };
    for (const auto& c : cases) {
        const auto r = tp::test::run(in_namespace(c.setup, c.drop_raw, c.args));
        const auto lines = lines_of(r.out);
        ASSERT_EQ(lines.size(), c.expected.size()) << c.what << "\n" << r.out << r.err;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(0, c.expected[i].size()), c.expected[i]) << c.what;
    }
}

TEST(PingRun, StopsAtOnceInTheMiddleOfALongRun) {
    if (!namespaces_work()) GTEST_SKIP() << "user and network namespaces cannot be made here";
    // A silent host pinged 3600 times: the stop request is seen during the wait for a reply.
    const auto argv = in_namespace(std::string(kRawOnly) + " && " + kIgnore, false, "ping 127.0.0.1 3600");
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    auto read_for = [&](int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buffer[4096];
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                    .count();
            pollfd p{out[0], POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) return true; // closed: the probe ended
            text.append(buffer, static_cast<size_t>(n));
        }
    };
    read_for(2500);
    kill(pid, SIGINT);
    const auto asked = std::chrono::steady_clock::now();
    const bool ended = read_for(10000);
    const auto took = std::chrono::steady_clock::now() - asked;
    int status = 0;
    if (!ended) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(out[0]);
    ASSERT_TRUE(ended) << text;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1500) << text;
    const auto lines = lines_of(text);
    ASSERT_GE(lines.size(), 3u) << text;
    EXPECT_EQ(lines[1], "Request Timed Out");
    EXPECT_EQ(lines.back(), "") << "the end notice";
    EXPECT_LT(lines.size(), 6u) << text;
}

} // namespace
