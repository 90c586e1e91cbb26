#include "engine/time_sync.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <random>

#include "engine/sntp_packet.h"
#include "platform/clock_setter.h"
#include "platform/udp_client.h"

namespace tp::engine {

TimeServer split_server_text(const wxString& text) {
    TimeServer server;
    wxString rest;
    if (text.StartsWith("[")) {
        const size_t close = text.find(']');
        if (close == wxString::npos) {
            server.host = text.Mid(1);
            return server;
        }
        server.host = text.Mid(1, close - 1);
        rest = text.Mid(close + 1);
        if (!rest.StartsWith(":")) return server;
        rest = rest.Mid(1);
    } else {
        const size_t colon = text.find(':');
        if (colon == wxString::npos || text.find(':', colon + 1) != wxString::npos) {
            server.host = text;
            return server;
        }
        server.host = text.Left(colon);
        rest = text.Mid(colon + 1);
    }
    unsigned long port = 0;
    server.port = rest.ToULong(&port) && port >= 1 && port <= 65535 ? static_cast<int>(port) : 0;
    return server;
}

wxString server_text(const TimeServer& server) {
    const wxString host = server.host.Contains(":") ? "[" + server.host + "]" : server.host;
    return wxString::Format("%s:%d", host, server.port);
}

SyncOutcome synchronize_clock(const TimeServer& server, platform::ClockSetter& setter, int timeout_ms) {
    using steady = std::chrono::steady_clock;
    SyncOutcome outcome;
    platform::UdpClient client;
    std::string reason;
    if (client.connect(server.host.utf8_string(), server.port, reason) != 0) {
        outcome.reason = wxString::FromUTF8(reason);
        return outcome;
    }
    std::random_device random;
    const SntpPacket request = make_sntp_request(std::time(nullptr), random());
    if (client.send(request.data(), request.size()) != 0) {
        outcome.reason = wxString::FromUTF8(std::strerror(errno));
        return outcome;
    }
    const auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms);
    uint8_t reply[kSntpPacketSize];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count();
        const ssize_t n = client.receive(reply, sizeof reply, left > 0 ? static_cast<int>(left) : 0);
        if (n < 0) {
            outcome.reason = wxString::FromUTF8(std::strerror(errno));
            return outcome;
        }
        const SntpVerdict verdict = check_sntp_reply(reply, static_cast<size_t>(n), request);
        if (verdict == SntpVerdict::NotOurs) continue; // a stale or forged answer: keep waiting
        if (verdict != SntpVerdict::Usable) {
            outcome.reason = wxString::FromUTF8(sntp_verdict_text(verdict, reply));
            return outcome;
        }
        break;
    }
    outcome.seconds = sntp_transmit_time(reply);
    if (setter.set(outcome.seconds) != 0) {
        outcome.status = SyncOutcome::Status::ClockRefused;
        outcome.reason = wxString::FromUTF8(std::strerror(errno));
        return outcome;
    }
    outcome.status = SyncOutcome::Status::Synchronized;
    return outcome;
}

} // namespace tp::engine
