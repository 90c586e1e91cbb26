/*
 * Runs one ping session: it opens an ICMP socket, resolves the host, and for each of up to `count`
 * requests builds an echo request stamped with the send tick, sends it and waits for the matching
 * reply through await_reply, reporting each outcome as one line through `emit`. await_reply drains
 * the socket after each readable wait and drops datagrams that do not carry this run's identifier
 * and sequence. The identifier comes from the calling thread and the sequence from a process-wide
 * counter. The stop event is checked before each request and inside every wait, and the run ends
 * with an empty line on every path after the socket is opened.
 */
#include "engine/ping_run.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/icmp_echo.h"
#include "platform/icmp_socket.h"
#include "platform/stop_event.h"

namespace tp::engine {

namespace {

using platform::IcmpSocket;
using steady = std::chrono::steady_clock;

// The reply deadline counts from the send time, so time spent reading foreign datagrams comes out
// of this second instead of extending it.
constexpr int kReplyWaitMs = 1000;
constexpr int kPauseMs = 1000;
// The largest datagram read: an IP header with options (60 bytes), the ICMP message and room.
constexpr size_t kReceiveSize = 576;

// The format attribute lets the compiler check every call's arguments against its pattern.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// Two passes: vsnprintf with a null buffer only measures the length, and the second pass writes
// into a string of that size. The va_list is copied first because the first pass consumes it. The
// +1 covers the terminating null. A negative size (an encoding error) yields an empty text.
std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

// Builds lines such as "sendto() - ping_error: 1 (Operation not permitted)" for EPERM.
std::string error_text(const char* call, int code) {
    return format("%s - ping_error: %d (%s)", call, code, std::strerror(code));
}

// The outcome of one wait; `error` holds errno only for the two failure kinds, and `reply` and
// `from` are filled only for Reply.
struct Awaited {
    enum class What { Reply, TimedOut, Stopped, WaitFailed, ReceiveFailed };
    Awaited(What w, int e = 0) : what(w), error(e) {}
    What what;
    int error;
    EchoReply reply;
    in_addr from{};
};

// Waits until the reply to (identifier, sequence) arrives, skipping every other datagram, until
// `deadline`.
Awaited await_reply(IcmpSocket& socket, uint16_t identifier, uint16_t sequence, steady::time_point deadline,
                    const platform::StopEvent& stop) {
    // On a raw socket each datagram starts with the IP header, which the matcher must skip; a
    // datagram socket delivers the ICMP message alone.
    const EchoForm form = socket.has_ip_header() ? EchoForm::WithIpHeader : EchoForm::Datagram;
    uint8_t buffer[kReceiveSize];
    for (;;) {
        // The remaining time is recomputed every round, so unrelated traffic cannot stretch the
        // wait. For example, if a foreign datagram wakes it 700 ms after the send, the next wait
        // gets 300 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count();
        if (left <= 0) return {Awaited::What::TimedOut};
        switch (socket.wait(static_cast<int>(left), &stop)) {
        case IcmpSocket::Wait::Stopped:
            return {Awaited::What::Stopped};
        case IcmpSocket::Wait::TimedOut:
            return {Awaited::What::TimedOut};
        case IcmpSocket::Wait::Failed:
            return {Awaited::What::WaitFailed, errno};
        case IcmpSocket::Wait::Readable:
            break;
        }
        // Reads until the socket would block: EINTR retries, EAGAIN goes back to waiting, and any
        // datagram that does not match is dropped.
        for (;;) {
            in_addr from{};
            int ttl = -1;
            const ssize_t n = socket.receive(buffer, sizeof buffer, from, ttl);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                return {Awaited::What::ReceiveFailed, errno};
            }
            if (auto reply = match_echo_reply(buffer, static_cast<size_t>(n), form, identifier, sequence)) {
                // A datagram socket gives no IP header to take the TTL from, so the TTL that
                // receive() reported is used instead.
                if (form == EchoForm::Datagram) reply->ttl = ttl;
                Awaited got(Awaited::What::Reply);
                got.reply = *reply;
                got.from = from;
                return got;
            }
        }
    }
}

} // namespace

// The pre-increment gives 1 on the first call; after 65535 the counter wraps to 0 and then
// continues from 1.
uint16_t next_ping_sequence() {
    static std::atomic<uint16_t> sequence{0};
    return static_cast<uint16_t>(++sequence);
}

// Cut to 16 bits, the width of the ICMP identifier field; two threads whose ids differ by a
// multiple of 65536 get the same identifier.
uint16_t ping_identifier() {
    return static_cast<uint16_t>(gettid() & 0xFFFF);
}

// Milliseconds of the monotonic clock, truncated to 32 bits; round-trip times are taken as the
// difference of two ticks.
uint32_t ping_tick_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u +
                                 static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}

void run_ping(const std::string& host, int count, const platform::StopEvent& stop,
              const std::function<void(const std::string&)>& emit) {
    IcmpSocket socket;
    // Without the socket no request can be sent, so the run stops after giving the reason and the
    // end notice.
    if (socket.open() != 0) {
        emit(error_text("socket()", errno));
        emit("ICMP needs a raw socket (CAP_NET_RAW) or a group of the user within the sysctl "
             "net.ipv4.ping_group_range.");
        emit(std::string());
        return;
    }
    in_addr address{};
    if (platform::resolve_ipv4(host, address) != 0) {
        emit(format("Host not found: %s", host.c_str()));
    } else {
        emit(format("Pinging %s [%s] with %d bytes of data:", host.c_str(),
                    platform::ipv4_text(address).c_str(), static_cast<int>(kEchoDataSize)));
        const uint16_t identifier = ping_identifier();
        // Requests are numbered 1 to count in the report; a failed send is reported and followed
        // by the usual pause before the next number.
        for (int i = 1; i <= count && !stop.requested(); ++i) {
            const uint16_t sequence = next_ping_sequence();
            const EchoRequest request = make_echo_request(identifier, sequence, ping_tick_ms());
            const auto sent = steady::now();
            if (socket.send(request.data(), request.size(), address) != 0) {
                emit(error_text("sendto()", errno));
                if (stop.wait(kPauseMs)) break;
                continue;
            }
            const Awaited got = await_reply(socket, identifier, sequence,
                                            sent + std::chrono::milliseconds(kReplyWaitMs), stop);
            // A stop ends the run without a line for this request. A failed wait ends the whole
            // run. A timeout goes straight to the next request, without the one-second pause.
            if (got.what == Awaited::What::Stopped) break;
            if (got.what == Awaited::What::WaitFailed) {
                emit(error_text("select()", got.error));
                break;
            }
            if (got.what == Awaited::What::TimedOut) {
                emit("Request Timed Out");
                continue;
            }
            // A receive failure is reported in place of a reply and is still followed by the
            // pause.
            if (got.what == Awaited::What::ReceiveFailed) {
                emit(error_text("recvfrom()", got.error));
            } else {
                emit(format("Reply[%d] from: %s: bytes=%d time=%ldms TTL=%d", i,
                            platform::ipv4_text(got.from).c_str(), static_cast<int>(kEchoDataSize),
                            static_cast<long>(ping_tick_ms() - got.reply.send_ms), got.reply.ttl));
            }
            // A true result from the pause ends the loop.
            if (stop.wait(kPauseMs)) break;
        }
    }
    // The end notice comes before close(), so a close failure is the only line that can follow it.
    emit(std::string());
    if (socket.close() != 0) emit(error_text("close()", errno));
}

} // namespace tp::engine
