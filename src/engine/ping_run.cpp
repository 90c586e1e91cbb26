#include "engine/ping_run.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "engine/icmp_echo.h"
#include "platform/icmp_socket.h"
#include "platform/stop_event.h"

namespace tp::engine {

namespace {

using platform::IcmpSocket;
using steady = std::chrono::steady_clock;

constexpr int kReplyWaitMs = 1000;
constexpr int kPauseMs = 1000;
// The largest datagram read: an IP header with options (60 bytes), the ICMP message and room.
constexpr size_t kReceiveSize = 576;

wxString error_text(const char* call, int code) {
    return wxString::Format("%s - ping_error: %d (%s)", call, code, wxString::FromUTF8(std::strerror(code)));
}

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
    const EchoForm form = socket.has_ip_header() ? EchoForm::WithIpHeader : EchoForm::Datagram;
    uint8_t buffer[kReceiveSize];
    for (;;) {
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

uint16_t next_ping_sequence() {
    static std::atomic<uint16_t> sequence{0};
    return static_cast<uint16_t>(++sequence);
}

uint16_t ping_identifier() {
    return static_cast<uint16_t>(gettid() & 0xFFFF);
}

uint32_t ping_tick_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u +
                                 static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}

void run_ping(const std::string& host, int count, const platform::StopEvent& stop,
              const std::function<void(const wxString&)>& emit) {
    IcmpSocket socket;
    if (socket.open() != 0) {
        emit(error_text("socket()", errno));
        emit("ICMP needs a raw socket (CAP_NET_RAW) or a group of the user within the sysctl "
             "net.ipv4.ping_group_range.");
        emit(wxString());
        return;
    }
    in_addr address{};
    if (platform::resolve_ipv4(host, address) != 0) {
        emit(wxString::Format("Host not found: %s", wxString::FromUTF8(host)));
    } else {
        emit(wxString::Format("Pinging %s [%s] with %d bytes of data:", wxString::FromUTF8(host),
                              wxString::FromUTF8(platform::ipv4_text(address)),
                              static_cast<int>(kEchoDataSize)));
        const uint16_t identifier = ping_identifier();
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
            if (got.what == Awaited::What::Stopped) break;
            if (got.what == Awaited::What::WaitFailed) {
                emit(error_text("select()", got.error));
                break;
            }
            if (got.what == Awaited::What::TimedOut) {
                emit("Request Timed Out");
                continue;
            }
            if (got.what == Awaited::What::ReceiveFailed) {
                emit(error_text("recvfrom()", got.error));
            } else {
                emit(wxString::Format("Reply[%d] from: %s: bytes=%d time=%ldms TTL=%d", i,
                                      wxString::FromUTF8(platform::ipv4_text(got.from)),
                                      static_cast<int>(kEchoDataSize),
                                      static_cast<long>(ping_tick_ms() - got.reply.send_ms), got.reply.ttl));
            }
            if (stop.wait(kPauseMs)) break;
        }
    }
    emit(wxString());
    if (socket.close() != 0) emit(error_text("close()", errno));
}

} // namespace tp::engine
