/*
 * Builds and parses the frames that pass between the library-backed classes and their helper
 * process. HelperMessage appends little-endian integers and length-prefixed texts after the kind
 * byte. helper_send puts a 32-bit length in front and writes the whole frame with send.
 * helper_receive reads the length, reads the body and hands it to HelperFields, which must read
 * the fields in the order they were appended. Any overrun gives zeros and a not-ok flag that stays
 * set. The two entry() methods must list the FSEntry fields in the same order.
 */
#include "fs/containers/library_protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

namespace tp::fs {

namespace {

// Writes the low byte first: u32 0x01020304 becomes 04 03 02 01. Going through the unsigned type
// keeps the right shift from sign-extending a negative int64.
template <class T> void put(std::string& out, T v) {
    unsigned char b[sizeof(T)];
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i) {
        b[i] = static_cast<unsigned char>(u & 0xFF);
        u = static_cast<U>(u >> 8);
    }
    out.append(reinterpret_cast<const char*>(b), sizeof b);
}

// Walks from the last byte down to the first, so 04 03 02 01 gives back 0x01020304, the inverse of
// put.
template <class T> T get(const unsigned char* b) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        u = static_cast<U>((u << 8) | b[i]);
    return static_cast<T>(u);
}

bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL makes a closed peer give EPIPE instead of SIGPIPE. send needs fd to be a
        // socket.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool read_all(int fd, char* p, size_t n) {
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        // A read of 0 bytes means the peer has closed; setting ECONNRESET gives callers an errno
        // for it.
        if (r == 0) errno = ECONNRESET;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

} // namespace

HelperMessage& HelperMessage::u8(uint8_t v) {
    put(bytes_, v);
    return *this;
}
HelperMessage& HelperMessage::u32(uint32_t v) {
    put(bytes_, v);
    return *this;
}
HelperMessage& HelperMessage::i64(int64_t v) {
    put(bytes_, v);
    return *this;
}
HelperMessage& HelperMessage::text(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes_ += s;
    return *this;
}

// This field order is the wire layout and must match HelperFields::entry field for field.
HelperMessage& HelperMessage::entry(const FSEntry& e) {
    u8(e.unix_layout)
        .u32(e.attributes)
        .i64(static_cast<int64_t>(e.device))
        .i64(static_cast<int64_t>(e.inode));
    u32(e.mode).u32(e.link_count).u32(e.user_id).u32(e.group_id).i64(static_cast<int64_t>(e.special_device));
    i64(e.size).i64(e.ctime).i64(e.atime).i64(e.mtime).text(e.name).u8(e.link_to_folder);
    return *this;
}

bool HelperFields::take(void* out, size_t n) {
    // Once ok_ is false, every later field fails as well. The subtraction cannot underflow because
    // pos_ never passes bytes_.size().
    if (!ok_ || bytes_.size() - pos_ < n) {
        ok_ = false;
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

HelperOp HelperFields::op() {
    return static_cast<HelperOp>(u8());
}

uint8_t HelperFields::u8() {
    unsigned char b[1];
    take(b, sizeof b);
    return b[0];
}

uint32_t HelperFields::u32() {
    unsigned char b[4];
    take(b, sizeof b);
    return get<uint32_t>(b);
}

int64_t HelperFields::i64() {
    unsigned char b[8];
    take(b, sizeof b);
    return get<int64_t>(b);
}

std::string HelperFields::text() {
    const uint32_t n = u32();
    // The length is checked against the bytes left before substr, so a large bogus length neither
    // throws nor allocates.
    if (!ok_ || bytes_.size() - pos_ < n) {
        ok_ = false;
        return {};
    }
    std::string s = bytes_.substr(pos_, n);
    pos_ += n;
    return s;
}

FSEntry HelperFields::entry() {
    FSEntry e;
    e.unix_layout = u8() != 0;
    e.attributes = u32();
    e.device = static_cast<uint64_t>(i64());
    e.inode = static_cast<uint64_t>(i64());
    e.mode = u32();
    e.link_count = u32();
    e.user_id = u32();
    e.group_id = u32();
    e.special_device = static_cast<uint64_t>(i64());
    e.size = i64();
    e.ctime = i64();
    e.atime = i64();
    e.mtime = i64();
    e.name = text();
    e.link_to_folder = u8() != 0;
    return e;
}

bool helper_send(int fd, const HelperMessage& m) {
    std::string frame;
    // Length and body go out in one buffer, so a single write_all sends the whole frame.
    frame.reserve(4 + m.bytes().size());
    put(frame, static_cast<uint32_t>(m.bytes().size()));
    frame += m.bytes();
    return write_all(fd, frame.data(), frame.size());
}

bool helper_receive(int fd, HelperFields* out, uint32_t limit) {
    unsigned char head[4];
    if (!read_all(fd, reinterpret_cast<char*>(head), sizeof head)) return false;
    const uint32_t n = get<uint32_t>(head);
    // Every frame holds at least its kind byte, so a length of 0 is malformed. The limit, 1 GiB by
    // default, bounds the allocation below.
    if (n == 0 || n > limit) {
        errno = EPROTO;
        return false;
    }
    std::string bytes(n, '\0');
    if (!read_all(fd, bytes.data(), n)) return false;
    *out = HelperFields(std::move(bytes));
    return true;
}

} // namespace tp::fs
