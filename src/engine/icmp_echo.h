// The ICMP echo request that ping sends and the evaluation of what comes back.
//
// Request (45 bytes, the ICMP message without IP header): type 8, code 0, the Internet checksum
// over the bytes as sent (offset 2), the identifier (offset 4) and sequence number (offset 6) in
// the host's byte order, a zero byte, the send time in milliseconds (offset 9, host order), then
// the 32 data bytes 0x20 .. 0x3F.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tp::engine {

inline constexpr size_t kEchoRequestSize = 45;
inline constexpr size_t kEchoDataSize = 32;

using EchoRequest = std::array<uint8_t, kEchoRequestSize>;

// The Internet checksum of RFC 1071: the one's-complement sum of the 16-bit words in network
// order (an odd last byte padded with zero), complemented. Stored at offset 2 high byte first, it
// makes the checksum over the whole message 0.
uint16_t internet_checksum(const uint8_t* data, size_t size);

EchoRequest make_echo_request(uint16_t identifier, uint16_t sequence, uint32_t send_ms);

// How datagrams arrive: a raw socket gives the IP header first; the ICMP datagram socket gives
// the ICMP message alone, with the identifier the kernel put there (which it already matched).
enum class EchoForm { WithIpHeader, Datagram };

struct EchoReply {
    uint32_t send_ms = 0; // the send time the request carried
    int ttl = -1;         // from the IP header; -1 in the datagram form
};

// The reply to the request (`identifier`, `sequence`) when `data` is one: an echo reply (type 0,
// code 0) carrying that identifier (not checked in the datagram form) and that sequence number,
// long enough to hold the send time. The IP header's length is its own length field. Anything
// else (the host's own echo request seen on loopback, an ICMP error, another program's ping, an
// older sequence, a cut datagram) is not the reply.
std::optional<EchoReply> match_echo_reply(const uint8_t* data, size_t size, EchoForm form,
                                          uint16_t identifier, uint16_t sequence);

} // namespace tp::engine
