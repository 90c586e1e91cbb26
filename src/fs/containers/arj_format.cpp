/*
 * Turns an ARJ basic header into Header fields and unpacks member data packed with methods 1 to 4.
 * Decoder pulls packed bytes through an input buffer into a 16-bit bit buffer. Methods 1 to 3
 * decode literals, lengths and distances with Huffman tables read at the start of each block, and
 * method 4 with unary-prefixed fields read through a second reservoir. Both write into the
 * circular window text_, which is also the output: next hands it out whole at each wrap and partly
 * at the end, and emit caps the total at the original size.
 */
#include "fs/containers/arj_format.h"

#include <algorithm>
#include <cstring>

namespace tp::fs::arj {

namespace {

constexpr int kThreshold = 3;
constexpr int kMaxMatch = 256;
// Codes 0 to 255 are literal bytes and 256 to 509 are match lengths 3 to 256, the length being the
// code less 253.
constexpr int kNC = 255 + kMaxMatch + 2 - kThreshold; // literal and length codes: 510
constexpr int kNP = 16 + 1;                           // position codes
constexpr int kNT = 16 + 3;                           // codes of the code-length table
constexpr int kCBit = 9, kPBit = 5, kTBit = 5;
constexpr int kNPT = kNT > kNP ? kNT : kNP;
// Literal and length codes are looked up by the top 12 bits of the bit buffer, the other tables by
// the top 8; longer codes continue in the left_ and right_ trees.
constexpr size_t kCTableSize = 4096, kPTableSize = 256;
constexpr size_t kInput = 16384;

uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A NUL-terminated text of at most `max` bytes starting at `from`; `end` receives the offset past
// its NUL (or the header's end).
std::string header_text(const unsigned char* data, size_t size, size_t from, size_t max, size_t* end) {
    size_t n = 0;
    while (from + n < size && n < max && data[from + n] != 0)
        ++n;
    *end = std::min(size, from + n + 1);
    return std::string(reinterpret_cast<const char*>(data + from), n);
}

} // namespace

bool parse_header(const unsigned char* p, size_t size, Header* h) {
    if (size < 30) return false;
    h->first_size = p[0];
    h->version = p[1];
    h->min_version = p[2];
    h->host_os = p[3];
    h->flags = p[4];
    h->method = p[5];
    h->file_type = p[6];
    h->time_stamp = le32(p + 8);
    h->compressed_size = le32(p + 12);
    h->original_size = le32(p + 16);
    h->file_crc = le32(p + 20);
    h->entry_pos = le16(p + 24);
    h->file_mode = le16(p + 26);
    h->host_data = le16(p + 28);
    if (h->compressed_size > 0x7FFFFFFF || h->original_size > 0x7FFFFFFF) return false;
    // A name offset equal to size gives an empty name and comment; a larger one would point
    // outside the header.
    if (h->first_size > size) return false;
    size_t end = 0;
    h->name = header_text(p, size, h->first_size, 512, &end);
    h->comment = header_text(p, size, end, 2048, &end);
    if (h->host_os != kHostUnix) {
        for (char& c : h->name)
            c = static_cast<char>(c & 0x7F);
        for (char& c : h->comment)
            c = static_cast<char>(c & 0x7F);
    }
    return true;
}

Decoder::Decoder(int method, uint64_t packed_size, uint64_t original_size, Source source, void* user)
    : method_(method), packed_left_(packed_size), original_(original_size), source_(source), user_(user),
      in_(kInput), text_(kDictSize), c_len_(kNC), pt_len_(kNPT), c_table_(kCTableSize),
      pt_table_(kPTableSize), left_(2 * kNC - 1), right_(2 * kNC - 1) {
    // Primes bitbuf_ with the first 16 bits, since every read peeks at its top bits before
    // consuming them.
    fill_bits(16);
}

int Decoder::fail() {
    error_ = "Bad file data";
    return -1;
}

// Shifts n bits out of the 16-bit buffer and brings n new ones in from the packed bytes.
void Decoder::fill_bits(int n) {
    // bitbuf_ holds the next 16 bits, most significant first, and bitcount_ counts the bits of the
    // byte in subbitbuf_ not yet moved in; with bitcount_ 3 and n 5, three bits of that byte and
    // two of the next come in, leaving bitcount_ 6.
    uint32_t buf = static_cast<uint32_t>(bitbuf_) << n;
    while (n > bitcount_) {
        n -= bitcount_;
        buf |= subbitbuf_ << n;
        subbitbuf_ = 0;
        if (packed_left_ > 0) {
            if (in_pos_ == in_len_) {
                in_len_ =
                    source_(user_, in_.data(), static_cast<size_t>(std::min<uint64_t>(kInput, packed_left_)));
                in_pos_ = 0;
            }
            if (in_pos_ < in_len_) {
                subbitbuf_ = in_[in_pos_++];
                --packed_left_;
            } else {
                packed_left_ = 0; // the archive ends early: zeros from here on
            }
        }
        bitcount_ = 8;
    }
    bitcount_ -= n;
    buf |= subbitbuf_ >> bitcount_;
    bitbuf_ = static_cast<uint16_t>(buf);
}

unsigned Decoder::get_bits(int n) {
    const unsigned x = bitbuf_ >> (16 - n);
    fill_bits(n);
    return x;
}

bool Decoder::make_table(int nchar, const uint8_t* bitlen, int tablebits, uint16_t* table,
                         size_t table_size) {
    // Builds a canonical Huffman lookup from code lengths: the codes of each length take
    // consecutive values after all shorter ones, in symbol order.
    uint32_t count[17] = {}, weight[17] = {}, start[18] = {};
    for (int i = 0; i < nchar; ++i) {
        if (bitlen[i] > 16) return false;
        ++count[bitlen[i]];
    }
    for (int i = 1; i <= 16; ++i)
        start[i + 1] = start[i] + (count[i] << (16 - i));
    // The lengths must make a complete code: lengths 1, 2 and 2 give 32768 plus 16384 twice,
    // exactly 65536; any gap or overlap is refused.
    if (start[17] != (1u << 16)) return false;

    // start becomes a table slot for codes of at most tablebits bits, each filling weight slots;
    // longer codes step by their weight in 16-bit code space.
    const int jutbits = 16 - tablebits;
    int i = 1;
    for (; i <= tablebits; ++i) {
        start[i] >>= jutbits;
        weight[i] = 1u << (tablebits - i);
    }
    for (; i <= 16; ++i)
        weight[i] = 1u << (16 - i);

    // Slots after the last short code are zeroed, since zero at 600 marks a slot with no tree node
    // yet.
    uint32_t k = start[tablebits + 1] >> jutbits;
    if (k != (1u << 16)) {
        const uint32_t end = 1u << tablebits;
        while (k != end && k < table_size)
            table[k++] = 0;
    }

    uint32_t avail = static_cast<uint32_t>(nchar);
    // mask picks the code bit just after the first tablebits bits and k moves left at each level,
    // so with tablebits 8 a 10-bit code uses its slot and two tree levels.
    const uint32_t mask = 1u << (15 - tablebits);
    for (int ch = 0; ch < nchar; ++ch) {
        const int len = bitlen[ch];
        if (len == 0) continue;
        k = start[len];
        const uint32_t nextcode = k + weight[len];
        if (len <= tablebits) {
            if (nextcode > table_size) return false;
            for (uint32_t j = k; j < nextcode; ++j)
                table[j] = static_cast<uint16_t>(ch);
        } else {
            if ((k >> jutbits) >= table_size) return false;
            uint16_t* p = &table[k >> jutbits];
            for (int n = len - tablebits; n != 0; --n) {
                if (*p == 0) {
                    // New nodes are numbered from nchar up, so a value of at least nchar is a node
                    // and anything smaller a symbol.
                    if (avail >= left_.size()) return false;
                    right_[avail] = left_[avail] = 0;
                    *p = static_cast<uint16_t>(avail++);
                }
                if (*p >= left_.size()) return false;
                p = (k & mask) ? &right_[*p] : &left_[*p];
                k <<= 1;
            }
            *p = static_cast<uint16_t>(ch);
        }
        start[len] = nextcode;
    }
    return true;
}

bool Decoder::read_pt_len(int nn, int nbit, int i_special) {
    const int n = static_cast<int>(get_bits(nbit));
    // A count of zero means one symbol: every slot maps to it and all lengths are zero, so
    // decoding it consumes no bits.
    if (n == 0) {
        const unsigned c = get_bits(nbit);
        if (c >= static_cast<unsigned>(nn)) return false;
        std::fill(pt_len_.begin(), pt_len_.begin() + nn, 0);
        std::fill(pt_table_.begin(), pt_table_.end(), static_cast<uint16_t>(c));
        return true;
    }
    if (n > nn) return false;
    int i = 0;
    while (i < n) {
        // Lengths take 3 bits and 7 continues in unary, so bits 111 10 give length 8 and consume
        // five bits.
        int c = bitbuf_ >> 13;
        if (c == 7) {
            for (unsigned mask = 1u << 12; mask & bitbuf_; mask >>= 1)
                ++c;
            if (c > 16) return false;
        }
        fill_bits(c < 7 ? 3 : c - 3);
        pt_len_[i++] = static_cast<uint8_t>(c);
        // For the code-length table a 2-bit count of zero lengths follows the third length;
        // i_special -1 never matches.
        if (i == i_special) {
            int z = static_cast<int>(get_bits(2));
            while (--z >= 0 && i < nn)
                pt_len_[i++] = 0;
        }
    }
    while (i < nn)
        pt_len_[i++] = 0;
    return make_table(nn, pt_len_.data(), 8, pt_table_.data(), pt_table_.size());
}

bool Decoder::read_c_len() {
    const int n = static_cast<int>(get_bits(kCBit));
    if (n == 0) {
        const unsigned c = get_bits(kCBit);
        if (c >= static_cast<unsigned>(kNC)) return false;
        std::fill(c_len_.begin(), c_len_.end(), 0);
        std::fill(c_table_.begin(), c_table_.end(), static_cast<uint16_t>(c));
        return true;
    }
    if (n > kNC) return false;
    int i = 0;
    while (i < n) {
        int c = pt_table_[bitbuf_ >> 8];
        // Codes longer than the 8 table bits walk the tree from bit 7; a walk past bit 0 means
        // damaged tables.
        for (unsigned mask = 1u << 7; c >= kNT; mask >>= 1) {
            if (mask == 0) return false;
            c = (bitbuf_ & mask) ? right_[static_cast<size_t>(c)] : left_[static_cast<size_t>(c)];
        }
        fill_bits(pt_len_[static_cast<size_t>(c)]);
        // Code 0 is one zero length, 1 is 3 to 18 of them (4 bits plus 3, so 0101 gives 8), 2 is
        // 20 to 531 (9 bits plus 20); others are a length plus 2.
        if (c <= 2) {
            int z = c == 0   ? 1
                    : c == 1 ? static_cast<int>(get_bits(4)) + 3
                             : static_cast<int>(get_bits(kCBit)) + 20;
            while (--z >= 0) {
                if (i >= kNC) return false;
                c_len_[static_cast<size_t>(i++)] = 0;
            }
        } else {
            c_len_[static_cast<size_t>(i++)] = static_cast<uint8_t>(c - 2);
        }
    }
    while (i < kNC)
        c_len_[static_cast<size_t>(i++)] = 0;
    return make_table(kNC, c_len_.data(), 12, c_table_.data(), c_table_.size());
}

int Decoder::decode_c() {
    // Each block starts with its count of codes and three tables: the code-length code, the
    // literal and length codes read through it, and the position codes.
    if (blocksize_ == 0) {
        blocksize_ = get_bits(16);
        if (!read_pt_len(kNT, kTBit, 3) || !read_c_len() || !read_pt_len(kNP, kPBit, -1)) return fail();
    }
    --blocksize_;
    int j = c_table_[bitbuf_ >> 4];
    for (unsigned mask = 1u << 3; j >= kNC; mask >>= 1) {
        if (mask == 0) return fail();
        j = (bitbuf_ & mask) ? right_[static_cast<size_t>(j)] : left_[static_cast<size_t>(j)];
    }
    fill_bits(c_len_[static_cast<size_t>(j)]);
    return j;
}

int Decoder::decode_p() {
    int j = pt_table_[bitbuf_ >> 8];
    for (unsigned mask = 1u << 7; j >= kNP; mask >>= 1) {
        if (mask == 0) return fail();
        j = (bitbuf_ & mask) ? right_[static_cast<size_t>(j)] : left_[static_cast<size_t>(j)];
    }
    fill_bits(pt_len_[static_cast<size_t>(j)]);
    // Code 0 is distance 0; code j is j-1 extra bits under an implicit top bit, so code 5 gives 16
    // to 31.
    if (j != 0) {
        --j;
        j = (1 << j) + static_cast<int>(get_bits(j));
    }
    return j;
}

// The fast method reads bits through a second 16-bit reservoir filled from the first.
unsigned Decoder::get_bit_f() {
    // getbuf_ keeps getlen_ unread bits at its top; when they run short, bitbuf_ is merged in
    // below them and those bits consumed, so getlen_ becomes 16.
    if (getlen_ <= 0) {
        getbuf_ = static_cast<uint16_t>(getbuf_ | (bitbuf_ >> getlen_));
        fill_bits(16 - getlen_);
        getlen_ = 16;
    }
    const unsigned c = (getbuf_ & 0x8000) != 0;
    getbuf_ = static_cast<uint16_t>(getbuf_ << 1);
    --getlen_;
    return c;
}

unsigned Decoder::get_bits_f(int n) {
    if (getlen_ < n) {
        getbuf_ = static_cast<uint16_t>(getbuf_ | (bitbuf_ >> getlen_));
        fill_bits(16 - getlen_);
        getlen_ = 16;
    }
    const unsigned c = getbuf_ >> (16 - n);
    getbuf_ = static_cast<uint16_t>(getbuf_ << n);
    getlen_ -= n;
    return c;
}

int Decoder::decode_len_f() {
    // Up to 7 one bits, each stopped by a zero, set a width w and the result is 2^w - 1 plus w
    // more bits: 110 01 gives 3 + 1 = 4, a match of 6, while 0 means a literal.
    int plus = 0, pwr = 1, width = 0;
    for (; width < 7; ++width) {
        if (!get_bit_f()) break;
        plus += pwr;
        pwr <<= 1;
    }
    return plus + (width != 0 ? static_cast<int>(get_bits_f(width)) : 0);
}

int Decoder::decode_ptr_f() {
    // Works as decode_len_f from width 9 up to 13: 0 then 9 bits give 0 to 511, 10 then 10 bits
    // give 512 to 1535, and the largest is 15871.
    int plus = 0, pwr = 1 << 9, width = 9;
    for (; width < 13; ++width) {
        if (!get_bit_f()) break;
        plus += pwr;
        pwr <<= 1;
    }
    return plus + static_cast<int>(get_bits_f(width));
}

int64_t Decoder::emit(size_t n) {
    // Caps the total at the original size, since count_ counts whole matches and the last may run
    // past it.
    const auto k = static_cast<size_t>(std::min<uint64_t>(n, original_ - emitted_));
    emitted_ += k;
    return static_cast<int64_t>(k);
}

int64_t Decoder::next(const unsigned char** data) {
    *data = text_.data();
    if (!error_.empty()) return -1;
    if (method_ < 1 || method_ > 4) return 0;
    for (;;) {
        // Copies byte by byte, so a distance shorter than the length repeats recent bytes; a match
        // cut by a wrap resumes here on the next call.
        while (match_left_ > 0) {
            text_[r_] = text_[match_pos_];
            --match_left_;
            if (++match_pos_ >= kDictSize) match_pos_ = 0;
            if (++r_ >= kDictSize) {
                r_ = 0;
                return emit(kDictSize);
            }
        }
        if (count_ >= original_) break;

        int length = 0;
        if (method_ == 4) {
            const int c = decode_len_f();
            if (c == 0) {
                text_[r_] = static_cast<unsigned char>(get_bits_f(8));
                ++count_;
                if (++r_ >= kDictSize) {
                    r_ = 0;
                    return emit(kDictSize);
                }
                continue;
            }
            length = c - 1 + kThreshold;
        } else {
            const int c = decode_c();
            if (c < 0) return -1;
            if (c <= 255) {
                text_[r_] = static_cast<unsigned char>(c);
                ++count_;
                if (++r_ >= kDictSize) {
                    r_ = 0;
                    return emit(kDictSize);
                }
                continue;
            }
            length = c - (256 - kThreshold);
        }
        const int distance = method_ == 4 ? decode_ptr_f() : decode_p();
        if (distance < 0) return -1;
        if (static_cast<size_t>(distance) >= kDictSize) return fail();
        // Distance 0 is the byte just written; with r_ 5 and distance 9 the match starts at (5 +
        // 26624 - 10) mod 26624 = 26619.
        match_pos_ = (r_ + kDictSize - static_cast<size_t>(distance) - 1) % kDictSize;
        match_left_ = static_cast<size_t>(length);
        count_ += static_cast<uint64_t>(length);
    }
    if (r_ > 0) {
        const size_t n = r_;
        r_ = 0;
        return emit(n);
    }
    return 0;
}

} // namespace tp::fs::arj
