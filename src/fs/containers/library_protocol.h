// What the library-backed classes and their helper process say to each other (see
// library_helper.h): framed messages over a stream socket.
//
// A frame is a 32-bit little-endian length followed by that many bytes: a one-byte kind, then the
// kind's fields. Integers are little-endian, texts a 32-bit length and the bytes. The client sends
// one request and reads frames until the reply; in between, a pack sends progress frames that the
// client answers with one answer frame each.
//
// Requests and their replies. Every reply begins with a status: 0 and what the request answers,
// or an errno value and a text (the library's reason, possibly empty):
//   Open     class, path, streaming (u8), plug-in paths (u32 count, texts)
//            -> status, members (u32 count; each an entry and a text: a link's target, or "")
//   Extract  member (i64), target path          -> status, the member's entry as extracted
//   Stream   member                             -> status, stream id (u32)
//   Read     id, most bytes (u32)               -> status, the bytes (a text; empty at the end)
//   Seek     id, position (i64)                 -> status (ESPIPE: the stream cannot seek)
//   Rewind   id                                 -> status
//   Close    id                                 -> status
//   Test                                        -> status, what failed (u32 count, texts
//                                                  "member: reason", or ": reason")
//   Pack     plug-in path, target, source folder, scratch folder, names (u32 count, texts)
//            -> progress frames (name, count), each answered (i32), then the status
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/fs.h"

namespace tp::fs {

enum class HelperOp : uint8_t {
    Open = 1,
    Extract,
    Stream,
    Read,
    Seek,
    Rewind,
    Close,
    Test,
    Pack,
    Reply = 100,
    Progress,
    Answer,
};

// A frame being built. The first byte is its kind.
class HelperMessage {
  public:
    explicit HelperMessage(HelperOp op) { bytes_.push_back(static_cast<char>(op)); }
    HelperMessage& u8(uint8_t v);
    HelperMessage& u32(uint32_t v);
    HelperMessage& i64(int64_t v);
    HelperMessage& text(const std::string& s);
    HelperMessage& entry(const FSEntry& e);
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// A frame being read. A field read past the end gives 0 or "" and marks the frame as bad.
class HelperFields {
  public:
    HelperFields() = default;
    explicit HelperFields(std::string bytes) : bytes_(std::move(bytes)) {}
    HelperOp op();
    uint8_t u8();
    uint32_t u32();
    int64_t i64();
    std::string text();
    FSEntry entry();
    bool ok() const { return ok_; }

  private:
    bool take(void* out, size_t n);
    std::string bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Writes one frame; false (errno set) when the peer is gone. Never raises SIGPIPE.
bool helper_send(int fd, const HelperMessage& m);
// Reads one frame; false (errno set; 0 bytes at a clean end: ECONNRESET) when the peer is gone or
// the frame is larger than `limit`.
bool helper_receive(int fd, HelperFields* out, uint32_t limit = 1u << 30);

} // namespace tp::fs
