/*
 * Keeps one connected, non-blocking UDP socket in fd_. connect replaces it, send and receive use
 * it, and the destructor closes it. receive bounds its wait with poll and a fixed deadline.
 */
#include "platform/udp_client.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tp::platform {

UdpClient::~UdpClient() {
    if (fd_ >= 0) close(fd_);
}

int UdpClient::connect(const std::string& host, int port, std::string& reason) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    // Ports outside 1..65535 are refused with EINVAL's text before any lookup.
    if (port < 1 || port > 65535) {
        reason = std::strerror(EINVAL);
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0) {
        // With EAI_SYSTEM the reason is in errno, not in gai_strerror.
        reason = rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc);
        return -1;
    }
    // Each failed address overwrites this, so the last failure is the one reported.
    int error = EHOSTUNREACH;
    for (addrinfo* a = list; a && fd_ < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            close(fd);
            continue;
        }
        fd_ = fd;
    }
    freeaddrinfo(list);
    if (fd_ < 0) {
        reason = std::strerror(error);
        return -1;
    }
    return 0;
}

int UdpClient::send(const void* data, size_t size) {
    const ssize_t n = ::send(fd_, data, size, 0);
    if (n < 0) return -1;
    if (static_cast<size_t>(n) != size) {
        errno = EMSGSIZE;
        return -1;
    }
    return 0;
}

ssize_t UdpClient::receive(uint8_t* buffer, size_t capacity, int timeout_ms) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // MSG_TRUNC makes recv return the datagram's full length even when only capacity bytes
        // were copied.
        const ssize_t n = recv(fd_, buffer, capacity, MSG_TRUNC);
        if (n >= 0) return n;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        // The deadline is fixed once: with timeout_ms 500 and 300 ms already gone, poll waits at
        // most 200 ms more.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return -1;
        }
        pollfd p{fd_, POLLIN, 0};
        // Whatever poll returns, recv is tried again and the deadline decides when to stop.
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return -1;
    }
}

} // namespace tp::platform
