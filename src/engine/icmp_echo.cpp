/*
 * Builds the 45-byte ICMP echo request that ping sends, and recognises the matching reply in
 * received bytes. make_echo_request fills the fields and then writes the checksum over the
 * finished message. match_echo_reply skips an IP header when the socket delivers one, then
 * compares type, code, identifier and sequence with the values the request carried.
 */
#include "engine/icmp_echo.h"

#include <cstring>

namespace tp::engine {

namespace {

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kEchoRequest = 8;
constexpr size_t kSendTimeOffset = 9;
constexpr uint8_t kProtocolIcmp = 1;

} // namespace

uint16_t internet_checksum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    // Words are read high byte first; bytes 08 00 00 01 sum to 0x0800 + 0x0001 = 0x0801.
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<uint32_t>(data[i]) << 8 | data[i + 1];
    if (size % 2) sum += static_cast<uint32_t>(data[size - 1]) << 8;
    // Two folds add the carries back into the low 16 bits; the second catches a carry produced by
    // the first.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

EchoRequest make_echo_request(uint16_t identifier, uint16_t sequence, uint32_t send_ms) {
    EchoRequest r{};
    r[0] = kEchoRequest;
    std::memcpy(&r[4], &identifier, 2);
    std::memcpy(&r[6], &sequence, 2);
    std::memcpy(&r[kSendTimeOffset], &send_ms, 4);
    for (size_t i = 0; i < kEchoDataSize; ++i)
        r[kSendTimeOffset + 4 + i] = static_cast<uint8_t>(0x20 + i);
    // The checksum bytes are still zero here because the array was value-initialised, so they do
    // not affect the sum.
    const uint16_t sum = internet_checksum(r.data(), r.size());
    r[2] = static_cast<uint8_t>(sum >> 8);
    r[3] = static_cast<uint8_t>(sum & 0xFF);
    return r;
}

std::optional<EchoReply> match_echo_reply(const uint8_t* data, size_t size, EchoForm form,
                                          uint16_t identifier, uint16_t sequence) {
    EchoReply reply;
    size_t start = 0;
    if (form == EchoForm::WithIpHeader) {
        if (size < 20 || data[0] >> 4 != 4 || data[9] != kProtocolIcmp) return std::nullopt;
        // The low nibble of the first byte counts 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
        start = static_cast<size_t>(data[0] & 0x0F) * 4;
        if (start < 20) return std::nullopt;
        reply.ttl = data[8];
    }
    if (size < start + kSendTimeOffset + 4) return std::nullopt;
    const uint8_t* icmp = data + start;
    if (icmp[0] != kEchoReply || icmp[1] != 0) return std::nullopt;
    uint16_t id = 0, seq = 0;
    std::memcpy(&id, icmp + 4, 2);
    std::memcpy(&seq, icmp + 6, 2);
    // Identifier and sequence are copied in the same host order they were written with, so they
    // compare without byte swapping.
    if (seq != sequence || (form == EchoForm::WithIpHeader && id != identifier)) return std::nullopt;
    std::memcpy(&reply.send_ms, icmp + kSendTimeOffset, 4);
    return reply;
}

} // namespace tp::engine
