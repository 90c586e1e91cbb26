// Fuzzes the evaluation of what comes back to ping and to the time query: the echo reply matcher
// in both socket forms and the RFC 4330 checks of an SNTP reply, with the time read from it.
#include <cstddef>
#include <cstdint>

#include "engine/icmp_echo.h"
#include "engine/sntp_packet.h"

using namespace tp::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (EchoForm form : {EchoForm::WithIpHeader, EchoForm::Datagram})
        if (auto reply = match_echo_reply(data, size, form, 0x4321, 7)) (void)reply->send_ms;
    const SntpPacket request = make_sntp_request(1700000000, 0x12345678);
    const SntpVerdict verdict = check_sntp_reply(data, size, request);
    if (size >= kSntpPacketSize) {
        (void)sntp_verdict_text(verdict, data);
        if (verdict == SntpVerdict::Usable) (void)sntp_transmit_time(data);
    }
    return 0;
}
