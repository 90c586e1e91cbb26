/*
 * Sends ICMP messages and reads datagrams through a raw or datagram ICMP socket, with helpers that
 * resolve a host to IPv4 and print an address back. open chooses the kind and sets fd_ and kind_,
 * which the other methods use. Callers then loop over send, wait and receive. wait also polls a
 * StopEvent's descriptor, so a stop ends it at once.
 */
#include "platform/icmp_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/stop_event.h"

namespace tp::platform {

int resolve_ipv4(const std::string& host, in_addr& out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    hints.ai_protocol = IPPROTO_ICMP;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0) return rc;
    // Only the first result is taken; AF_INET in the hints makes ai_addr a sockaddr_in.
    out = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
    freeaddrinfo(list);
    return 0;
}

std::string ipv4_text(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

IcmpSocket::~IcmpSocket() {
    close();
}

int IcmpSocket::open() {
    close();
    fd_ = socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd_ >= 0) {
        kind_ = Kind::Raw;
        return 0;
    }
    // This is the fallback when the raw socket cannot be opened; a failure here leaves errno from
    // this second attempt.
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd_ < 0) return -1;
    kind_ = Kind::Datagram;
    // The datagram socket strips the IP header: the TTL comes beside the datagram instead.
    const int on = 1;
    setsockopt(fd_, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    return 0;
}

int IcmpSocket::send(const void* message, size_t size, const in_addr& to) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = to;
    const ssize_t n =
        sendto(fd_, message, size, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (n < 0) return -1;
    // A partial send of an ICMP message counts as a failure and is reported as EMSGSIZE.
    if (static_cast<size_t>(n) != size) {
        errno = EMSGSIZE;
        return -1;
    }
    return 0;
}

IcmpSocket::Wait IcmpSocket::wait(int timeout_ms, const StopEvent* stop) {
    if (stop && stop->requested()) return Wait::Stopped;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
    for (;;) {
        // A negative timeout becomes 0, a single check without waiting. When stop is null, poll
        // ignores the -1 descriptor in fds[1].
        const int n = poll(fds, 2, timeout_ms < 0 ? 0 : timeout_ms);
        if (n < 0 && errno == EINTR) {
            if (stop && stop->requested()) return Wait::Stopped;
            continue; // the caller's deadline is measured by the caller
        }
        if (n < 0) return Wait::Failed;
        // A stop seen after poll wins over a datagram that arrived at the same moment.
        if (stop && stop->requested()) return Wait::Stopped;
        if (n == 0) return Wait::TimedOut;
        if (fds[0].revents & POLLNVAL) {
            errno = EBADF;
            return Wait::Failed;
        }
        // POLLERR counts as readable: the next receive reports the error.
        return Wait::Readable;
    }
}

ssize_t IcmpSocket::receive(uint8_t* buffer, size_t capacity, in_addr& from, int& ttl) {
    sockaddr_in address{};
    iovec part{buffer, capacity};
    // There is room for two control messages, but only the IP_TTL one is read. Only the datagram
    // socket asks for it in open, so a raw socket leaves ttl at -1 and its TTL is in the IP
    // header.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int)) * 2];
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd_, &message, MSG_DONTWAIT);
    if (n < 0) return -1;
    from = address.sin_addr;
    ttl = -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL && c->cmsg_len >= CMSG_LEN(sizeof(int)))
            std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
    }
    return n;
}

int IcmpSocket::close() {
    if (fd_ < 0) return 0;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
}

} // namespace tp::platform
