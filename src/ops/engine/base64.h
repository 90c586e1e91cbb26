// Base64 (RFC 4648 alphabet, "=" padding) as the file tools write and read it, in pieces so that
// files of any size pass through a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tp::ops {

// Encodes a byte stream into one line without line breaks.
class Base64Encoder {
  public:
    // Appends the text of `n` more bytes to `out` (up to two bytes wait for the next call).
    void add(const void* data, size_t n, std::string* out);
    // Appends the last group with its padding.
    void finish(std::string* out);

  private:
    unsigned char pending_[3] = {};
    size_t pending_n_ = 0;
};

// Decodes the text the way the file tools read it: the text up to its first "=" (or its end);
// line breaks, blanks and tabs are skipped; every four characters give three bytes; any other
// character outside the alphabet counts as the value 0; a last group of two or three characters gives one or
// two bytes. A text of fewer than four characters, padding included, gives nothing and fails.
class Base64Decoder {
  public:
    // Appends the bytes of `n` more characters to `out`; text after the padding is ignored.
    void add(const char* text, size_t n, std::string* out);
    // Appends what the last group holds. Answers false when the text was too short.
    bool finish(std::string* out);
    // The padding was met: later text changes nothing.
    bool done() const { return ended_ || padding_ > 0; }

  private:
    uint32_t group_ = 0;
    size_t group_n_ = 0;
    uint64_t chars_ = 0;
    int padding_ = 0;
    bool ended_ = false;
};

std::string base64_encode(const std::string& bytes);

} // namespace tp::ops
