/*
 * Locates a zip archive's central directory from its end records, reads central records and local
 * headers, and implements the traditional zip cipher, all over an IoCursor. find_directory comes
 * first: its Directory gives where the central records start and the prefix that stored offsets
 * lack, which data_offset adds back when it reaches a member's local header. A Cipher is keyed
 * from the password bytes and then carries its state from byte to byte, so the 12-byte header must
 * pass through it before the data, in stream order.
 */
#include "fs/containers/zip_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace tp::fs::zipfmt {

namespace {

constexpr uint32_t kEndSig = 0x06054b50, kEnd64Sig = 0x06064b50, kLocator64Sig = 0x07064b50;
constexpr uint32_t kCentralSig = 0x02014b50, kLocalSig = 0x04034b50;
constexpr size_t kEndSize = 22, kLocatorSize = 20, kEnd64Size = 56, kCentralSize = 46, kLocalSize = 30;

uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint64_t le64(const unsigned char* p) {
    return le32(p) | uint64_t(le32(p + 4)) << 32;
}

// A negative position, such as an offset computed to lie before the file start, fails here instead
// of being passed to seek.
bool read_at(IoCursor& in, int64_t pos, unsigned char* buf, size_t n) {
    if (pos < 0) return false;
    in.seek(pos);
    return in.read_exact(buf, n);
}

} // namespace

bool find_directory(IoCursor& in, Directory* out) {
    const int64_t size = in.size();
    if (size < static_cast<int64_t>(kEndSize)) return false;
    // The end record is the last thing in the file but for a comment of at most 65535 bytes.
    const int64_t tail_start = std::max<int64_t>(0, size - static_cast<int64_t>(kEndSize) - 65535);
    std::vector<unsigned char> tail(static_cast<size_t>(size - tail_start));
    if (!read_at(in, tail_start, tail.data(), tail.size())) return false;
    int64_t end = -1;
    // The scan runs backwards from the last place a 22-byte record fits (i = 78 for a 100-byte
    // tail), so the candidate nearest the end whose comment still fits inside the file wins.
    for (size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
        if (le32(&tail[i]) != kEndSig) continue;
        const size_t comment = le16(&tail[i + 20]);
        if (i + kEndSize + comment <= tail.size()) {
            end = tail_start + static_cast<int64_t>(i);
            break;
        }
    }
    if (end < 0) return false;
    const unsigned char* e = &tail[static_cast<size_t>(end - tail_start)];
    uint64_t entries = le16(e + 10);
    uint64_t cd_size = le32(e + 12);
    uint64_t cd_offset = le32(e + 16);
    int64_t records_end = end; // where the central directory (and zip64 records) stop

    unsigned char loc[kLocatorSize];
    // A zip64 locator, if any, sits immediately before the end record; when present its values
    // replace the 16- and 32-bit ones.
    if (end >= static_cast<int64_t>(kLocatorSize) &&
        read_at(in, end - static_cast<int64_t>(kLocatorSize), loc, sizeof loc) &&
        le32(loc) == kLocator64Sig) {
        // The zip64 end record sits right before the locator; its stored offset may not count a prefix.
        const int64_t at = end - static_cast<int64_t>(kLocatorSize + kEnd64Size);
        unsigned char e64[kEnd64Size];
        if (!read_at(in, at, e64, sizeof e64) || le32(e64) != kEnd64Sig) return false;
        entries = le64(e64 + 32);
        cd_size = le64(e64 + 40);
        cd_offset = le64(e64 + 48);
        records_end = at;
    }
    // The sizes are checked against where the records stop, not against the file size.
    if (cd_size > static_cast<uint64_t>(records_end) || cd_offset > static_cast<uint64_t>(records_end))
        return false;
    out->entries = entries;
    out->size = static_cast<int64_t>(cd_size);
    // The directory is placed by counting back from where it ends rather than by the stored
    // offset. Example: records end at 1000, size 200 and stored offset 700 give offset 800 and
    // prefix 100.
    out->offset = records_end - out->size;
    out->prefix = out->offset - static_cast<int64_t>(cd_offset);
    if (out->prefix < 0) return false;
    // An empty archive has no central record whose signature could be checked.
    if (entries == 0) return true;
    unsigned char sig[4];
    return read_at(in, out->offset, sig, 4) && le32(sig) == kCentralSig;
}

bool read_central(IoCursor& in, CentralEntry* e) {
    unsigned char h[kCentralSize];
    if (!in.read_exact(h, sizeof h) || le32(h) != kCentralSig) return false;
    e->made_by = le16(h + 4);
    e->flag = le16(h + 8);
    e->method = le16(h + 10);
    e->dos_date = uint32_t(le16(h + 14)) << 16 | le16(h + 12);
    e->crc = le32(h + 16);
    e->packed = le32(h + 20);
    e->size = le32(h + 24);
    const size_t name_len = le16(h + 28), extra_len = le16(h + 30), comment_len = le16(h + 32);
    e->external_attributes = le32(h + 38);
    e->local_offset = le32(h + 42);
    e->name.resize(name_len);
    e->extra.resize(extra_len);
    if (!in.read_exact(e->name.data(), name_len) || !in.read_exact(e->extra.data(), extra_len)) return false;
    // The entry comment is skipped, leaving the cursor on the next record.
    in.seek(in.tell() + static_cast<int64_t>(comment_len));
    // Values too big for their field are in the zip64 field, in this order, each only when its
    // field holds all ones.
    for_each_extra(e->extra, [&](unsigned id, const unsigned char* d, size_t len) {
        if (id != 0x0001) return;
        size_t at = 0;
        auto take = [&](uint64_t* v) {
            // A field that is not all ones takes no slot, so when only packed overflows, its value
            // is the first 8 bytes.
            if (*v != 0xFFFFFFFFu || at + 8 > len) return;
            *v = le64(d + at);
            at += 8;
        };
        take(&e->size);
        take(&e->packed);
        take(&e->local_offset);
    });
    return true;
}

int64_t data_offset(IoCursor& in, const Directory& dir, const CentralEntry& e) {
    const int64_t at = dir.prefix + static_cast<int64_t>(e.local_offset);
    unsigned char h[kLocalSize];
    // Stored offsets above INT64_MAX / 2 are rejected before any read.
    if (e.local_offset > static_cast<uint64_t>(INT64_MAX / 2) || !read_at(in, at, h, sizeof h) ||
        le32(h) != kLocalSig)
        return -1;
    // The local name and extra lengths are used, since they can differ from the central record's.
    return at + static_cast<int64_t>(kLocalSize) + le16(h + 26) + le16(h + 28);
}

Cipher::Cipher(const std::string& password) : k_{305419896u, 591751049u, 878082192u} {
    for (unsigned char c : password)
        update(c);
}

void Cipher::update(unsigned c) {
    static const z_crc_t* const table = get_crc_table();
    auto crc_byte = [](uint32_t crc, unsigned b) { return table[(crc ^ b) & 0xFF] ^ (crc >> 8); };
    k_[0] = crc_byte(k_[0], c);
    // The arithmetic wraps modulo 2^32 because the keys are uint32_t.
    k_[1] = (k_[1] + (k_[0] & 0xFF)) * 134775813u + 1;
    k_[2] = crc_byte(k_[2], k_[1] >> 24);
}

unsigned Cipher::stream_byte() const {
    const unsigned t = (k_[2] & 0xFFFF) | 2;
    return ((t * (t ^ 1)) >> 8) & 0xFF;
}

// Both directions feed the plaintext byte to update, so encryption and decryption keep the keys in
// step.
void Cipher::decrypt(unsigned char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        data[i] = static_cast<unsigned char>(data[i] ^ stream_byte());
        update(data[i]);
    }
}

void Cipher::encrypt(unsigned char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const unsigned t = stream_byte();
        update(data[i]);
        data[i] = static_cast<unsigned char>(data[i] ^ t);
    }
}

void Cipher::make_header(unsigned char* h, uint32_t crc) {
    std::random_device random;
    for (int i = 0; i < 10; ++i)
        h[i] = static_cast<unsigned char>(random());
    // These two bytes are the CRC's high bytes, so the last one matches what check_byte expects
    // when flag bit 3 is clear.
    h[10] = static_cast<unsigned char>(crc >> 16);
    h[11] = static_cast<unsigned char>(crc >> 24);
    encrypt(h, 12);
}

bool Cipher::header(unsigned char* h, unsigned check) {
    decrypt(h, 12);
    return h[11] == check;
}

} // namespace tp::fs::zipfmt
