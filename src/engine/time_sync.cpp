/*
 * Parses and prints the SNTP server text and runs one blocking query: synchronize_clock connects,
 * sends a request with a random transmit fraction, waits until a deadline for a reply that passes
 * check_sntp_reply, then hands the server's seconds to the clock setter. A failure before that
 * leaves status at QueryFailed with a reason.
 */
#include "engine/time_sync.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <random>

#include "engine/sntp_packet.h"
#include "platform/clock_setter.h"
#include "platform/udp_client.h"

namespace tp::engine {

TimeServer split_server_text(const std::string& text) {
    TimeServer server;
    std::string rest;
    if (text.starts_with('[')) {
        const size_t close = text.find(']');
        // With no closing bracket, everything after '[' is the host and the default port 123
        // stays.
        if (close == std::string::npos) {
            server.host = text.substr(1);
            return server;
        }
        server.host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        if (!rest.starts_with(':')) return server;
        rest.erase(0, 1);
    } else {
        const size_t colon = text.find(':');
        // No colon, or two or more as in "fe80::1", means no port: the whole text is the host.
        if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
            server.host = text;
            return server;
        }
        server.host = text.substr(0, colon);
        rest = text.substr(colon + 1);
    }
    int port = 0;
    // The whole rest must be digits: "host:" or "host:12x" fails parsing and "host:70000" is out
    // of range, each giving port 0.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
    server.port =
        error == std::errc() && end == rest.data() + rest.size() && port >= 1 && port <= 65535 ? port : 0;
    return server;
}

std::string server_text(const TimeServer& server) {
    // Any colon marks an IPv6 host, so {"::1", 123} prints as "[::1]:123".
    const bool v6 = server.host.find(':') != std::string::npos;
    return (v6 ? "[" + server.host + "]" : server.host) + ":" + std::to_string(server.port);
}

SyncOutcome synchronize_clock(const TimeServer& server, platform::ClockSetter& setter, int timeout_ms) {
    using steady = std::chrono::steady_clock;
    SyncOutcome outcome;
    platform::UdpClient client;
    std::string reason;
    if (client.connect(server.host, server.port, reason) != 0) {
        outcome.reason = reason;
        return outcome;
    }
    std::random_device random;
    const SntpPacket request = make_sntp_request(std::time(nullptr), random());
    if (client.send(request.data(), request.size()) != 0) {
        outcome.reason = std::strerror(errno);
        return outcome;
    }
    const auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms);
    uint8_t reply[kSntpPacketSize];
    for (;;) {
        // Recomputed on each pass, so skipped replies do not lengthen the overall wait; a passed
        // deadline gives a time-out of 0.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count();
        const ssize_t n = client.receive(reply, sizeof reply, left > 0 ? static_cast<int>(left) : 0);
        if (n < 0) {
            outcome.reason = std::strerror(errno);
            return outcome;
        }
        const SntpVerdict verdict = check_sntp_reply(reply, static_cast<size_t>(n), request);
        if (verdict == SntpVerdict::NotOurs) continue; // a stale or forged answer: keep waiting
        if (verdict != SntpVerdict::Usable) {
            outcome.reason = sntp_verdict_text(verdict, reply);
            return outcome;
        }
        break;
    }
    // Set before the clock call, so a ClockRefused outcome still reports the server's time.
    outcome.seconds = sntp_transmit_time(reply);
    if (setter.set(outcome.seconds) != 0) {
        outcome.status = SyncOutcome::Status::ClockRefused;
        outcome.reason = std::strerror(errno);
        return outcome;
    }
    outcome.status = SyncOutcome::Status::Synchronized;
    return outcome;
}

} // namespace tp::engine
