/*
 * Builds the 48-byte SNTP request and judges a reply against it: the request carries the current
 * time plus a caller-chosen fraction, and check_sntp_reply accepts a reply only when its originate
 * stamp repeats those 8 bytes.
 */
#include "engine/sntp_packet.h"

namespace tp::engine {

namespace {

constexpr size_t kOriginate = 24;
constexpr size_t kTransmit = 40;

// Big-endian, like put_word below, so the packet layout does not depend on host byte order.
uint32_t word(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void put_word(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

} // namespace

SntpPacket make_sntp_request(int64_t unix_seconds, uint32_t fraction) {
    SntpPacket p{};
    p[0] = 0x0B;
    // Widening before adding avoids signed overflow; truncating to 32 bits keeps the sum modulo
    // 2^32, so Unix time 0 becomes 2208988800.
    const auto seconds = static_cast<uint32_t>(static_cast<uint64_t>(unix_seconds) + kNtpUnixOffset);
    put_word(&p[kOriginate], seconds);
    put_word(&p[kTransmit], seconds);
    put_word(&p[kTransmit + 4], fraction);
    return p;
}

SntpVerdict check_sntp_reply(const uint8_t* reply, size_t size, const SntpPacket& request) {
    // Checked first because every later test reads inside the 48 bytes.
    if (size < kSntpPacketSize) return SntpVerdict::Short;
    if ((reply[0] & 0x07) != 4) return SntpVerdict::NotServer;
    if (reply[0] >> 6 == 3) return SntpVerdict::Unsynchronised;
    if (reply[1] == 0) return SntpVerdict::KissOfDeath;
    if (reply[1] > 15) return SntpVerdict::BadStratum;
    if (word(reply + kTransmit) == 0 && word(reply + kTransmit + 4) == 0) return SntpVerdict::NoTime;
    // All 8 bytes, the seconds and the random fraction, must come back unchanged.
    for (size_t i = 0; i < 8; ++i)
        if (reply[kOriginate + i] != request[kTransmit + i]) return SntpVerdict::NotOurs;
    return SntpVerdict::Usable;
}

int64_t ntp_to_unix_seconds(uint32_t ntp_seconds) {
    // Unsigned subtraction wraps: an era-1 stamp of 10 gives 2085978506 instead of a negative
    // number.
    return static_cast<uint32_t>(ntp_seconds - kNtpUnixOffset);
}

int64_t sntp_transmit_time(const uint8_t* reply) {
    return ntp_to_unix_seconds(word(reply + kTransmit));
}

std::string sntp_verdict_text(SntpVerdict verdict, const uint8_t* reply) {
    switch (verdict) {
    case SntpVerdict::Usable:
        return {};
    case SntpVerdict::Short:
        return "the reply is shorter than 48 bytes";
    case SntpVerdict::NotServer:
        return "the reply is not a time server's (mode)";
    case SntpVerdict::Unsynchronised:
        return "the server's clock is not synchronized";
    case SntpVerdict::KissOfDeath: {
        std::string code;
        // Bytes 12 to 15 are the reference identifier; only printable ASCII is kept, so the code
        // may have fewer than four characters.
        for (size_t i = 12; i < 16; ++i)
            if (reply[i] >= 0x20 && reply[i] < 0x7F) code += static_cast<char>(reply[i]);
        return "the server refused the request (kiss-o'-death " + code + ")";
    }
    case SntpVerdict::BadStratum:
        return "the reply has an invalid stratum";
    case SntpVerdict::NoTime:
        return "the reply carries no time";
    case SntpVerdict::NotOurs:
        return "the reply does not answer this request";
    }
    return {};
}

} // namespace tp::engine
