/*
 * Implements the streaming Base64 encoder and decoder. Each keeps the part of a group that a piece
 * left unfinished, so a stream split at any point gives the same text or bytes as one call.
 * finish() then writes that part, with padding when encoding or as its trailing bytes when
 * decoding; base64_encode runs one encoder over a whole string.
 */
#include "ops/engine/base64.h"

namespace tp::ops {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps an alphabet character to its 6-bit value; any other character gives 0.
uint32_t value_of(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
}

// Packs up to three bytes into 24 bits and writes four characters; with n of 1 or 2 the last one
// or two are '='. One byte 'M' (0x4D) gives "TQ==".
void encode_group(const unsigned char* b, size_t n, std::string* out) {
    uint32_t v = static_cast<uint32_t>(b[0]) << 16 | (n > 1 ? static_cast<uint32_t>(b[1]) << 8 : 0) |
                 (n > 2 ? b[2] : 0);
    out->push_back(kAlphabet[v >> 18 & 63]);
    out->push_back(kAlphabet[v >> 12 & 63]);
    out->push_back(n > 1 ? kAlphabet[v >> 6 & 63] : '=');
    out->push_back(n > 2 ? kAlphabet[v & 63] : '=');
}

} // namespace

void Base64Encoder::add(const void* data, size_t n, std::string* out) {
    const auto* p = static_cast<const unsigned char*>(data);
    out->reserve(out->size() + (n + pending_n_) / 3 * 4 + 4);
    // First tops up a group left over from the previous call, then encodes whole groups straight
    // from the input.
    while (n > 0 && pending_n_ > 0 && pending_n_ < 3) {
        pending_[pending_n_++] = *p++;
        --n;
    }
    if (pending_n_ == 3) {
        encode_group(pending_, 3, out);
        pending_n_ = 0;
    }
    for (; n >= 3; n -= 3, p += 3)
        encode_group(p, 3, out);
    for (; n > 0; --n)
        pending_[pending_n_++] = *p++;
}

void Base64Encoder::finish(std::string* out) {
    if (pending_n_ > 0) encode_group(pending_, pending_n_, out);
    pending_n_ = 0;
}

void Base64Decoder::add(const char* text, size_t n, std::string* out) {
    for (size_t i = 0; i < n && !ended_; ++i) {
        if (text[i] == '=') {
            ++chars_;
            ended_ = ++padding_ == 2;
            continue;
        }
        if (padding_ > 0) { // the text after one "=" is not read
            ended_ = true;
            break;
        }
        // Line breaks and blanks are layout: Base64 written by mail programs and `base64` is
        // wrapped, and reading a break as a 0 character would shift every byte after it.
        if (text[i] == '\n' || text[i] == '\r' || text[i] == ' ' || text[i] == '\t') continue;
        group_ = group_ << 6 | value_of(text[i]);
        ++chars_;
        if (++group_n_ == 4) {
            out->push_back(static_cast<char>(group_ >> 16));
            out->push_back(static_cast<char>(group_ >> 8));
            out->push_back(static_cast<char>(group_));
            group_ = 0;
            group_n_ = 0;
        }
    }
}

bool Base64Decoder::finish(std::string* out) {
    if (chars_ < 4) return false;
    // Two characters carry 12 bits, of which the top 8 make one byte; three carry 18 bits, of
    // which the top 16 make two bytes.
    if (group_n_ == 2) {
        out->push_back(static_cast<char>(group_ >> 4));
    } else if (group_n_ == 3) {
        out->push_back(static_cast<char>(group_ >> 10));
        out->push_back(static_cast<char>(group_ >> 2));
    }
    group_ = 0;
    group_n_ = 0;
    return true;
}

std::string base64_encode(const std::string& bytes) {
    std::string out;
    Base64Encoder e;
    e.add(bytes.data(), bytes.size(), &out);
    e.finish(&out);
    return out;
}

} // namespace tp::ops
