// The network tools in the real program, driven with xdotool as a person would on a display of
// the test's own: Ping... to 127.0.0.1 three times, Time Sync... to an SNTP responder of the test
// on loopback (the time lands in the recording clock of TWINPANE_FAKE_CLOCK, the server text is
// stored), a dead port bringing the server prompt back, and a clock that refuses to be set. The
// program runs without CAP_SYS_TIME (setpriv), so it can never set this machine's clock.
// Screenshots are kept in the build folder.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "engine/sntp_packet.h"
#include "gui/frame_xserver.h"
#include "gui/program_support.h"
#include "platform/icmp_socket.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::test::on_display;

namespace {

bool poll_for(const std::function<bool()>& done, int seconds = 15) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// Answers every SNTP request on a loopback port with a server's reply carrying `ntp_seconds()`.
class SntpResponder {
  public:
    explicit SntpResponder(std::function<uint32_t()> ntp_seconds) : seconds_(std::move(ntp_seconds)) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), size) != 0) return;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 100) <= 0) continue;
                uint8_t q[64];
                sockaddr_in from{};
                socklen_t from_size = sizeof from;
                const ssize_t n =
                    recvfrom(fd_, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
                if (n < 48) continue;
                uint8_t r[48] = {0x24, 2}; // version 4, server; stratum 2
                std::memcpy(r + 24, q + 40, 8);
                const uint32_t s = htonl(seconds_());
                std::memcpy(r + 40, &s, 4);
                sendto(fd_, r, sizeof r, 0, reinterpret_cast<sockaddr*>(&from), from_size);
            }
        });
    }
    ~SntpResponder() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    int port() const { return port_; }

  private:
    std::function<uint32_t()> seconds_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The program on a display with a window manager, started without CAP_SYS_TIME.
class NetDesktop {
  public:
    NetDesktop() : x_(1280, 900) {}
    bool start(const std::vector<std::string>& env) {
        if (!x_.ok() || !x_.start_window_manager()) return false;
        box_.display = x_.display();
        box_.extra_env = env;
        tp::test::write_file(box_.home() / "wxTwinpane.ini", "[Confirm]\nEnableTray=0\n");
        program_ = std::make_unique<tp::test::Program>(
            box_, std::vector<std::string>{},
            std::vector<std::string>{"setpriv", "--bounding-set=-sys_time"});
        if (!program_->started()) return false;
        main_ = tp::test::find_window(x_.display(), "^wxTwinpane$");
        return !main_.empty() && back();
    }
    std::string active() const {
        auto r = tp::test::run(on_display(x_.display(), {"xdotool", "getactivewindow", "getwindowname"}));
        return r.out.substr(0, r.out.find('\n'));
    }
    // Waits until the window with the focus is titled `title`.
    bool focused(const std::string& title, int seconds = 15) const {
        return poll_for([&] { return active() == title; }, seconds);
    }
    bool back() const {
        return poll_for([&] {
            auto r = tp::test::run(on_display(x_.display(), {"xdotool", "getactivewindow"}));
            return r.out.substr(0, r.out.find('\n')) == main_;
        });
    }
    void keys(const std::vector<std::string>& k) const {
        std::vector<std::string> argv = {"xdotool", "key", "--delay", "60"};
        argv.insert(argv.end(), k.begin(), k.end());
        tp::test::run(on_display(x_.display(), argv));
    }
    void type(const std::string& text) const {
        tp::test::run(on_display(x_.display(), {"xdotool", "type", "--delay", "20", text}));
    }
    // Network > Ping... by its mnemonic, which it shares with Password...: where that item is
    // enabled the first P selects it, the second Ping, and Enter opens it.
    bool open_ping() const {
        keys({"alt+n", "p"});
        if (focused("Ping", 2)) return true;
        keys({"p", "Return"});
        return focused("Ping");
    }
    bool open_time_sync() const {
        keys({"alt+n", "t"});
        return focused("SNTP time synchronization");
    }
    void shot(const std::string& name) const {
        const fs::path folder = fs::path(TP_BINARY_DIR) / "screenshots";
        fs::create_directories(folder);
        EXPECT_TRUE(x_.screenshot((folder / (name + ".png")).string())) << name;
    }
    const tp::test::Sandbox& box() const { return box_; }

  private:
    tp::test::XServer x_;
    tp::test::Sandbox box_;
    std::unique_ptr<tp::test::Program> program_;
    std::string main_;
};

constexpr uint32_t kServerNtp = 0xE9ABCDEFu; // a time far from now, which only the recording clock can show

// Whether a program started as the tests start twinpane really lacks CAP_SYS_TIME (bit 25).
bool setpriv_drops_sys_time() {
    auto r =
        tp::test::run({"setpriv", "--bounding-set=-sys_time", "sh", "-c", "grep CapEff /proc/self/status"});
    if (r.status != 0) return false;
    const unsigned long long caps = std::stoull(r.out.substr(r.out.find(':') + 1), nullptr, 16);
    return (caps & (1ull << 25)) == 0;
}

} // namespace

TEST(NetProgram, PingAndTimeSyncFromTheNetworkMenu) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    TP_REQUIRE_TOOL("import");
    TP_REQUIRE_TOOL("setpriv");
    tp::test::TempDir scratch;
    const fs::path clock = scratch / "clock";
    SntpResponder server([] { return kServerNtp; });
    NetDesktop d;
    ASSERT_TRUE(d.start({"TWINPANE_FAKE_CLOCK=" + clock.string()}));

    if (tp::platform::IcmpSocket socket; socket.open() == 0) {
        ASSERT_TRUE(d.open_ping());
        d.keys({"ctrl+a"});
        d.type("127.0.0.1");
        d.keys({"alt+r", "ctrl+a", "3", "Return"});
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        d.shot("net_ping_running");
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        d.shot("net_ping_done");
        d.keys({"Escape"});
        ASSERT_TRUE(d.back()) << "Escape closes the ping dialog after a run";
    } else {
        std::fprintf(stderr,
                     "ping part skipped: no ICMP socket here (CAP_NET_RAW or net.ipv4.ping_group_range)\n");
    }

    // Time Sync... to the responder: message 77, its time in the clock file, the server stored.
    ASSERT_TRUE(d.open_time_sync());
    d.shot("net_timesync_prompt");
    const std::string server_text = "127.0.0.1:" + std::to_string(server.port());
    d.keys({"ctrl+a"});
    d.type(server_text);
    d.keys({"Return"});
    ASSERT_TRUE(d.focused("wxTwinpane")) << "no message after the query";
    d.shot("net_timesync_done");
    EXPECT_EQ(tp::test::read_file(clock), std::to_string(tp::engine::ntp_to_unix_seconds(kServerNtp)) + "\n");
    d.keys({"Return"});
    ASSERT_TRUE(d.back());
    EXPECT_NE(tp::test::read_file(d.box().home() / "wxTwinpane.ini").find("SNTP=" + server_text),
              std::string::npos);

    // A dead port: "Failed to connect", then the prompt again with the server text.
    fs::remove(clock);
    ASSERT_TRUE(d.open_time_sync());
    d.keys({"ctrl+a"});
    d.type("127.0.0.1:9");
    d.keys({"Return"});
    ASSERT_TRUE(d.focused("wxTwinpane"));
    d.shot("net_timesync_failed");
    d.keys({"Return"});
    ASSERT_TRUE(d.focused("SNTP time synchronization")) << "the prompt comes back";
    d.keys({"Escape"});
    ASSERT_TRUE(d.back());
    EXPECT_FALSE(fs::exists(clock)) << "the clock stays untouched";
    EXPECT_NE(tp::test::read_file(d.box().home() / "wxTwinpane.ini").find("SNTP=" + server_text),
              std::string::npos)
        << "a failure keeps the stored server";
}

TEST(NetProgram, AClockThatRefusesGivesTheSystemsReason) {
    TP_REQUIRE_TOOL("xdotool");
    TP_REQUIRE_TOOL("openbox");
    TP_REQUIRE_TOOL("setpriv");
    // The real clock setter runs here: only where setpriv surely takes the right away. Even then
    // the responder answers the current time, so that nothing could move the clock.
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: the elevation check would restart the program through pkexec";
    if (!setpriv_drops_sys_time()) GTEST_SKIP() << "setpriv cannot drop CAP_SYS_TIME here";
    SntpResponder server([] { return static_cast<uint32_t>(std::time(nullptr) + 2208988800u); });
    NetDesktop d;
    ASSERT_TRUE(d.start({}));
    ASSERT_TRUE(d.open_time_sync());
    d.keys({"ctrl+a"});
    d.type("127.0.0.1:" + std::to_string(server.port()));
    d.keys({"Return"});
    ASSERT_TRUE(d.focused("wxTwinpane"));
    d.shot("net_timesync_refused");
    d.keys({"Return"});
    EXPECT_TRUE(d.back()) << "a refused clock ends the command: no prompt again";
}
