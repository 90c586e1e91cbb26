// UdpClient: a UDP socket connected to one server, so that the kernel delivers datagrams from
// that address and port only, and reports an ICMP "port unreachable" as a refused receive.
// One thread uses a client at a time.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tp::platform {

class UdpClient {
  public:
    UdpClient() = default;
    ~UdpClient();
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;

    // Resolves `host` (a name, a dotted IPv4 or an IPv6 address) and connects to the first of
    // its addresses, IPv4 or IPv6, that the system can reach, on `port`. 0, or -1 with `reason`
    // set to the resolver's or the system's text.
    int connect(const std::string& host, int port, std::string& reason);

    // Sends one datagram. 0 / -1 (errno).
    int send(const void* data, size_t size);

    // Waits up to `timeout_ms` for a datagram and reads it, cut to `capacity`. Its full size
    // (which may exceed `capacity`), or -1 with errno: ETIMEDOUT when none came in time,
    // ECONNREFUSED when the server's port is closed.
    ssize_t receive(uint8_t* buffer, size_t capacity, int timeout_ms);

  private:
    int fd_ = -1;
};

} // namespace tp::platform
