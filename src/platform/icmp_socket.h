// IcmpSocket: the socket ping sends its echo requests through. A raw ICMP socket when the process
// may open one (CAP_NET_RAW); else the ICMP datagram socket that Linux gives to the groups of
// net.ipv4.ping_group_range. The two differ in what the caller reads: a raw socket delivers every
// ICMP datagram that reaches the host, IP header first (on loopback the host's own echo requests
// too); a datagram socket delivers only the replies to its own requests, without IP header, with
// the identifier the kernel chose in place of the one sent, and the TTL beside the datagram.
// One thread uses a socket at a time.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tp::platform {

class StopEvent;

// Resolves `host` (a name or a dotted address) to its first IPv4 address. 0, or the getaddrinfo
// error code (EAI_*; gai_strerror gives its text).
int resolve_ipv4(const std::string& host, in_addr& out);

// The dotted text of an IPv4 address.
std::string ipv4_text(const in_addr& address);

class IcmpSocket {
  public:
    enum class Kind { Raw, Datagram };
    enum class Wait { Readable, TimedOut, Stopped, Failed };

    IcmpSocket() = default;
    ~IcmpSocket();
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;

    // Opens the raw socket, else the datagram socket. 0, or -1 with errno of the datagram attempt
    // (EACCES: the user's groups are outside net.ipv4.ping_group_range).
    int open();
    bool is_open() const { return fd_ >= 0; }
    Kind kind() const { return kind_; }
    // True when datagrams read from this socket begin with the IP header.
    bool has_ip_header() const { return kind_ == Kind::Raw; }

    // Sends one ICMP message (header and data; the kernel adds the IP header). 0 / -1 (errno).
    int send(const void* message, size_t size, const in_addr& to);

    // Waits until a datagram can be read, `stop` (may be null) is requested, or `timeout_ms` has
    // passed. Failed sets errno.
    Wait wait(int timeout_ms, const StopEvent* stop);

    // Reads one waiting datagram, cut to `capacity`, without blocking. Gives its size, the
    // sender, and the TTL the kernel reported beside it (-1 when it reported none). -1 with errno
    // (EAGAIN: nothing waiting).
    ssize_t receive(uint8_t* buffer, size_t capacity, in_addr& from, int& ttl);

    // Closes the socket. 0 / -1 (errno).
    int close();

  private:
    int fd_ = -1;
    Kind kind_ = Kind::Raw;
};

} // namespace tp::platform
