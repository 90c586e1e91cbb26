// net_probe: the network tools' code paths without windows, for bench/ping.sh and the tests.
//   net_probe ping HOST COUNT   runs the ping dialog's worker run, one report line per line;
//                               SIGINT or SIGTERM asks it to stop, as closing the dialog does
//   net_probe sntp SERVER       one SNTP query with the time-sync command's checks; prints the
//                               server's time (seconds since 1970) or the reason it failed,
//                               and never sets the clock
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/ping_run.h"
#include "engine/time_sync.h"
#include "platform/clock_setter.h"
#include "platform/stop_event.h"

namespace {

tp::platform::StopEvent* g_stop = nullptr;

void on_signal(int) {
    if (g_stop) g_stop->request();
}

// Keeps the time it is asked to set.
class KeepingSetter : public tp::platform::ClockSetter {
  public:
    int set(int64_t unix_seconds) override {
        seconds = unix_seconds;
        return 0;
    }
    bool needs_rights() const override { return false; }
    int64_t seconds = 0;
};

int usage() {
    std::fputs("usage: net_probe ping HOST COUNT | net_probe sntp SERVER\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "ping" && argc == 4) {
        tp::platform::StopEvent stop;
        g_stop = &stop;
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        tp::engine::run_ping(argv[2], std::atoi(argv[3]), stop, [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        });
        return 0;
    }
    if (command == "sntp" && argc == 3) {
        KeepingSetter setter;
        const auto outcome = tp::engine::synchronize_clock(tp::engine::split_server_text(argv[2]), setter);
        if (outcome.status != tp::engine::SyncOutcome::Status::Synchronized) {
            std::printf("failed: %s\n", outcome.reason.c_str());
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(setter.seconds));
        return 0;
    }
    return usage();
}
