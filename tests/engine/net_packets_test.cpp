// The packets of ping and SNTP: echo request bytes and reply matching, SNTP request bytes, the
// RFC 4330 checks, NTP eras and the server texts of the time-sync command.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/icmp_echo.h"
#include "engine/sntp_packet.h"
#include "engine/time_sync.h"

using namespace tp::engine;

namespace {

struct ChecksumCase {
    std::vector<uint8_t> bytes;
    uint16_t expected;
};

// For the RFC 1071 bytes the sum is 0xDDF2 and its complement is 0x220D. An odd last byte is the
// high half of a word: 0x0100, complement 0xFEFF. 0xFFFF+0xFFFF = 0x1FFFE folds to 0xFFFF,
// complement 0. 0x8000+0x8000+0x8001 = 0x18001 folds to 0x8002, complement 0x7FFD. No bytes sum to
// 0, complement 0xFFFF.
TEST(IcmpEcho, ChecksumKnownAnswers) {
    const ChecksumCase cases[] = {
        {{0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0x220D}, // the example of RFC 1071 (sum 0xDDF2)
        {{0x01}, 0xFEFF},                                           // odd last byte as 0x0100
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0x0000},                         // carries folded
        {{0x80, 0x00, 0x80, 0x00, 0x80, 0x01}, 0x7FFD},             // a carry folded back
        {{}, 0xFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(internet_checksum(c.bytes.data(), c.bytes.size()), c.expected)
            << c.bytes.size() << " bytes";
}

TEST(IcmpEcho, RequestBytes) {
    const EchoRequest r = make_echo_request(0x1234, 0x0102, 0xA0B0C0D0);
    EXPECT_EQ(r.size(), 45u);
    EXPECT_EQ(r[0], 8);
    EXPECT_EQ(r[1], 0);
    // Summing a packet that already holds its own checksum gives 0, so this proves the stored
    // checksum covers all 45 bytes.
    EXPECT_EQ(internet_checksum(r.data(), r.size()), 0) << "the checksum covers the 45 bytes as sent";
    uint16_t id = 0, seq = 0;
    uint32_t ms = 0;
    // The identifier and sequence are compared as they lie in memory, so the request stores them
    // in host byte order. memcpy reads the send time at the unaligned offset 9.
    std::memcpy(&id, &r[4], 2);
    std::memcpy(&seq, &r[6], 2);
    std::memcpy(&ms, &r[9], 4);
    EXPECT_EQ(id, 0x1234);
    EXPECT_EQ(seq, 0x0102);
    EXPECT_EQ(r[8], 0);
    EXPECT_EQ(ms, 0xA0B0C0D0u);
    // The 32 bytes after the send time run 0x20, 0x21, … 0x3F.
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(r[13 + i], 0x20 + i);
}

// An IPv4 header of `length` bytes (options as NOPs) carrying ICMP with TTL 57, then `icmp`.
std::vector<uint8_t> with_ip_header(const std::vector<uint8_t>& icmp, size_t length = 20) {
    // The filler 1 is the IPv4 NOP option. Byte 0 is version 4 with the header length in 4-byte
    // words, so 24 bytes gives 0x46. Byte 8 is the TTL and byte 9 protocol 1, ICMP. A length of 16
    // writes a header length of 4, below the minimum of 5.
    std::vector<uint8_t> d(length, 1);
    d[0] = static_cast<uint8_t>(0x40 | length / 4);
    d[8] = 57;
    d[9] = 1;
    d.insert(d.end(), icmp.begin(), icmp.end());
    return d;
}

// Type 0 is an echo reply and 8 a request. Only the type byte changes; the checksum is not
// recomputed after it.
std::vector<uint8_t> reply_to(uint16_t id, uint16_t seq, uint8_t type = 0) {
    const EchoRequest r = make_echo_request(id, seq, 4242);
    std::vector<uint8_t> icmp(r.begin(), r.end());
    icmp[0] = type;
    return icmp;
}

TEST(IcmpEcho, ReplyMatching) {
    const uint16_t id = 0x4321, seq = 7;
    auto cut = [](std::vector<uint8_t> d, size_t size) {
        d.resize(size);
        return d;
    };
    std::vector<uint8_t> not_icmp = with_ip_header(reply_to(id, seq));
    // Protocol 17 is UDP, so the ICMP bytes behind the header must be ignored.
    not_icmp[9] = 17;
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        EchoForm form;
        bool matches;
    } cases[] = {
        {"20-byte IP header", with_ip_header(reply_to(id, seq)), EchoForm::WithIpHeader, true},
        {"24-byte IP header (options)", with_ip_header(reply_to(id, seq), 24), EchoForm::WithIpHeader, true},
        {"60-byte IP header", with_ip_header(reply_to(id, seq), 60), EchoForm::WithIpHeader, true},
        {"own request seen on loopback", with_ip_header(reply_to(id, seq, 8)), EchoForm::WithIpHeader, false},
        {"destination unreachable", with_ip_header(reply_to(id, seq, 3)), EchoForm::WithIpHeader, false},
        {"another program's ping", with_ip_header(reply_to(id + 1, seq)), EchoForm::WithIpHeader, false},
        {"a late reply to an older request", with_ip_header(reply_to(id, seq - 1)), EchoForm::WithIpHeader,
         false},
        {"cut inside the send time", cut(with_ip_header(reply_to(id, seq)), 20 + 12), EchoForm::WithIpHeader,
         false},
        {"header length below 20", with_ip_header(reply_to(id, seq), 16), EchoForm::WithIpHeader, false},
        {"not ICMP", not_icmp, EchoForm::WithIpHeader, false},
        {"header only", with_ip_header({}), EchoForm::WithIpHeader, false},
        {"datagram form", reply_to(id, seq), EchoForm::Datagram, true},
        {"datagram form, kernel's identifier", reply_to(999, seq), EchoForm::Datagram, true},
        {"datagram form, older sequence", reply_to(id, seq - 1), EchoForm::Datagram, false},
        {"datagram form, request", reply_to(id, seq, 8), EchoForm::Datagram, false},
        {"datagram form, 12 bytes", cut(reply_to(id, seq), 12), EchoForm::Datagram, false},
    };
    for (const auto& c : cases) {
        // In datagram form the bytes start at ICMP with no IP header, so there is no TTL (-1).
        // Even a different identifier matches there. Twelve bytes stop one short of the end of the
        // send time, which ends at byte 13.
        const auto reply = match_echo_reply(c.data.data(), c.data.size(), c.form, id, seq);
        ASSERT_EQ(reply.has_value(), c.matches) << c.what;
        if (!reply) continue;
        EXPECT_EQ(reply->send_ms, 4242u) << c.what;
        EXPECT_EQ(reply->ttl, c.form == EchoForm::WithIpHeader ? 57 : -1) << c.what;
    }
}

// Reads four bytes big-endian, the order NTP fields use on the wire.
uint32_t word_at(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

TEST(Sntp, RequestBytes) {
    const SntpPacket p = make_sntp_request(1700000000, 0xCAFEBABE);
    // 0x0B is leap 0, version 1, mode 3 (client).
    EXPECT_EQ(p[0], 0x0B);
    // 2208988800 is the number of seconds from 1900 to 1970. The time sits at offset 24 and again
    // in the transmit stamp at 40, whose fraction at 44 carries the given value.
    EXPECT_EQ(word_at(&p[24]), 1700000000u + 2208988800u);
    EXPECT_EQ(word_at(&p[28]), 0u);
    EXPECT_EQ(word_at(&p[40]), 1700000000u + 2208988800u) << "the transmit stamp carries the time too";
    EXPECT_EQ(word_at(&p[44]), 0xCAFEBABEu);
    // For offsets 1 to 3 only the top byte, byte i itself, is checked. The other words must be
    // zero in full.
    for (size_t i : {1u, 2u, 3u, 4u, 8u, 12u, 16u, 20u, 32u, 36u})
        EXPECT_EQ(word_at(&p[i]) & (i < 4 ? 0xFF000000u : 0xFFFFFFFFu), 0u) << "offset " << i;
}

// 2^32 − 2208988800 = 2085978496, so NTP 0 is that Unix second. Values from 2208988800 up stay in
// era 0. The small values here are read as era 1, for example 59938304 + 2085978496 = 2145916800.
TEST(Sntp, ErasAfter2036) {
    struct Case {
        uint32_t ntp;
        int64_t unix_seconds;
    } cases[] = {
        {2208988800u, 0},          {3913056000u, 1704067200}, // 2024-01-01
        {0xFFFFFFFFu, 2085978495},                            // the last second of era 0: 2036-02-07 06:28:15
        {0u, 2085978496},                                     // era 1 begins
        {59938304u, 2145916800},                              // 2038-01-01, past the 32-bit signed time
        {1961256704u, 4047235200},                            // 2098-04-02, still read right
    };
    for (const auto& c : cases)
        EXPECT_EQ(ntp_to_unix_seconds(c.ntp), c.unix_seconds) << c.ntp;
    // A request made after 2036 carries the wrapped seconds.
    EXPECT_EQ(word_at(&make_sntp_request(2145916800, 0)[40]), 59938304u);
}

TEST(Sntp, ReplyChecks) {
    const SntpPacket request = make_sntp_request(1700000000, 0x12345678);
    auto good = [&] {
        SntpPacket r{};
        // Stratum 2, the originate stamp copied from the request's transmit stamp, and a nonzero
        // transmit stamp make this the baseline that every case changes.
        r[0] = 0x0C; // leap 0, version 1, mode 4
        r[1] = 2;
        std::memcpy(&r[24], &request[40], 8);
        r[40] = 0xE9;
        r[41] = 1;
        return r;
    };
    struct Case {
        const char* what;
        void (*change)(SntpPacket&);
        size_t size;
        SntpVerdict verdict;
    } cases[] = {
        {"a server's reply", [](SntpPacket&) {}, 48, SntpVerdict::Usable},
        {"with an authenticator after it", [](SntpPacket&) {}, 68, SntpVerdict::Usable},
        {"version 4 reply", [](SntpPacket& r) { r[0] = 0x24; }, 48, SntpVerdict::Usable},
        {"stratum 15", [](SntpPacket& r) { r[1] = 15; }, 48, SntpVerdict::Usable},
        {"47 bytes", [](SntpPacket&) {}, 47, SntpVerdict::Short},
        {"empty", [](SntpPacket&) {}, 0, SntpVerdict::Short},
        {"mode 3 (the request echoed)", [](SntpPacket& r) { r[0] = 0x0B; }, 48, SntpVerdict::NotServer},
        {"mode 5 (broadcast)", [](SntpPacket& r) { r[0] = 0x0D; }, 48, SntpVerdict::NotServer},
        {"leap indicator 3", [](SntpPacket& r) { r[0] = 0xCC; }, 48, SntpVerdict::Unsynchronised},
        {"leap indicator 1 is fine", [](SntpPacket& r) { r[0] = 0x4C; }, 48, SntpVerdict::Usable},
        {"kiss-o'-death",
         [](SntpPacket& r) {
             r[1] = 0;
             std::memcpy(&r[12], "RATE", 4);
         },
         48, SntpVerdict::KissOfDeath},
        {"stratum 16", [](SntpPacket& r) { r[1] = 16; }, 48, SntpVerdict::BadStratum},
        {"transmit stamp 0", [](SntpPacket& r) { std::memset(&r[40], 0, 8); }, 48, SntpVerdict::NoTime},
        {"originate differs in the fraction", [](SntpPacket& r) { r[31] ^= 1; }, 48, SntpVerdict::NotOurs},
        {"originate 0", [](SntpPacket& r) { std::memset(&r[24], 0, 8); }, 48, SntpVerdict::NotOurs},
    };
    for (const auto& c : cases) {
        SntpPacket reply = good();
        c.change(reply);
        std::vector<uint8_t> bytes(reply.begin(), reply.end());
        // Resizing the 48-byte packet to 68 adds zero bytes, standing in for an authenticator.
        // Sizes below 48 cut it short.
        bytes.resize(c.size);
        EXPECT_EQ(check_sntp_reply(bytes.data(), bytes.size(), request), c.verdict) << c.what;
        if (c.verdict != SntpVerdict::Usable) {
            // Each rejection has a text, built from the reply as changed.
            EXPECT_FALSE(sntp_verdict_text(c.verdict, reply.data()).empty()) << c.what;
        }
    }
    SntpPacket kiss = good();
    kiss[1] = 0;
    std::memcpy(&kiss[12], "DENY", 4);
    // For a kiss-o'-death the text includes the four-letter code from offset 12.
    EXPECT_NE(sntp_verdict_text(SntpVerdict::KissOfDeath, kiss.data()).find("DENY"), std::string::npos);
    // 0xE9010000 is past 2208988800, so it reads in era 0 with a zero fraction.
    EXPECT_EQ(sntp_transmit_time(good().data()), ntp_to_unix_seconds(0xE9010000u));
}

TEST(TimeSync, ServerTexts) {
    struct Case {
        const char* text;
        const char* host;
        int port;
        const char* rewritten;
    } cases[] = {
        {"pool.ntp.org", "pool.ntp.org", 123, "pool.ntp.org:123"},
        {"host:1123", "host", 1123, "host:1123"},
        {"127.0.0.1:123", "127.0.0.1", 123, "127.0.0.1:123"},
        {"[::1]:123", "::1", 123, "[::1]:123"},
        {"[::1]:4123", "::1", 4123, "[::1]:4123"},
        {"[::1]", "::1", 123, "[::1]:123"},
        {"::1", "::1", 123, "[::1]:123"},
        {"fe80::1:5", "fe80::1:5", 123, "[fe80::1:5]:123"},
        {"host:", "host", 0, "host:0"},
        {"host:abc", "host", 0, "host:0"},
        {"host:65536", "host", 0, "host:0"},
        {"host:0", "host", 0, "host:0"},
        {"host:65535", "host", 65535, "host:65535"},
    };
    for (const auto& c : cases) {
        // A missing port means 123. A bare text with more than one colon is taken whole as an IPv6
        // host. An empty, non-numeric, 0 or above-65535 port gives port 0. The rewrite puts
        // brackets around IPv6 hosts.
        const TimeServer s = split_server_text(c.text);
        EXPECT_EQ(s.host, c.host) << c.text;
        EXPECT_EQ(s.port, c.port) << c.text;
        EXPECT_EQ(server_text(s), c.rewritten) << c.text;
    }
}

} // namespace
