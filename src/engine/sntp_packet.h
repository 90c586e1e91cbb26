// The SNTP request and the checks of its reply (RFC 4330; 48 bytes, the NTP packet layout).
//
// Request: byte 0 = 0x0B (leap indicator 0, version 1, mode 3: client), the originate and the
// transmit time stamps (offsets 24 and 40) = the current time as NTP seconds, everything else 0.
// All 32-bit words from offset 4 on are in network order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tp::engine {

inline constexpr size_t kSntpPacketSize = 48;
// Seconds from the NTP epoch (1900) to 1970.
inline constexpr uint32_t kNtpUnixOffset = 2208988800u;

using SntpPacket = std::array<uint8_t, kSntpPacketSize>;

// `unix_seconds` as NTP seconds (modulo 2^32, so 2036 wraps to era 1) in both time stamps; the
// transmit stamp carries `fraction` as its fraction (a value the server must echo back, which a
// forged reply cannot know), the originate stamp fraction 0.
SntpPacket make_sntp_request(int64_t unix_seconds, uint32_t fraction);

// What a reply is worth.
enum class SntpVerdict {
    Usable,
    Short,          // fewer than 48 bytes
    NotServer,      // mode other than 4 (server)
    Unsynchronised, // leap indicator 3: the server's clock is not set
    KissOfDeath,    // stratum 0: the server refuses (reference identifier says why)
    BadStratum,     // stratum above 15
    NoTime,         // transmit time stamp 0
    NotOurs,        // originate time stamp differs from the request's transmit stamp
};

// The RFC 4330 checks of `reply` against `request`, in the order of the enumeration.
SntpVerdict check_sntp_reply(const uint8_t* reply, size_t size, const SntpPacket& request);

// NTP seconds to seconds since 1970: (seconds - 2208988800) modulo 2^32, unsigned, so that a
// stamp of NTP era 1 (after 2036-02-07) reads right until 2106.
int64_t ntp_to_unix_seconds(uint32_t ntp_seconds);

// The transmit time stamp's seconds of a reply of at least 48 bytes, as seconds since 1970 (the
// fraction is not used).
int64_t sntp_transmit_time(const uint8_t* reply);

// An English sentence for a verdict other than Usable; a kiss-o'-death names its code.
std::string sntp_verdict_text(SntpVerdict verdict, const uint8_t* reply);

} // namespace tp::engine
