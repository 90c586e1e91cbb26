// Time synchronisation: the server text of the SNTP command, one SNTP query, and setting the clock
// from its answer. The query blocks its thread for up to the time-out.
#pragma once

#include <cstdint>
#include <string>

namespace tp::platform {
class ClockSetter;
}

namespace tp::engine {

inline constexpr int kSntpPort = 123;
inline constexpr int kSntpTimeoutMs = 10000;

struct TimeServer {
    std::string host; // UTF-8, without brackets
    int port = kSntpPort;
};

// Splits a server text at its first ':' outside square brackets: "host" (port 123), "host:1123",
// "[::1]:123", "[::1]". A text with two colons or more outside brackets is an IPv6 address
// without a port. A port that is not a number from 1 to 65535 gives port 0 (the query fails).
TimeServer split_server_text(const std::string& text);

// "host:port", with an IPv6 host in brackets so that split_server_text() reads it back.
std::string server_text(const TimeServer& server);

struct SyncOutcome {
    enum class Status { Synchronized, QueryFailed, ClockRefused } status = Status::QueryFailed;
    std::string reason;  // English text of the failure (UTF-8)
    int64_t seconds = 0; // the server's time (seconds since 1970, UTC) once a reply was usable
};

// Asks `server` for the time over SNTP, within `timeout_ms`. Only a reply from the server's
// address and port that passes the RFC 4330 checks counts; a reply to another request is skipped
// and the wait goes on. On success the clock is set through `setter`.
SyncOutcome synchronize_clock(const TimeServer& server, platform::ClockSetter& setter,
                              int timeout_ms = kSntpTimeoutMs);

} // namespace tp::engine
