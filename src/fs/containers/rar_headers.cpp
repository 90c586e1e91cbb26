/*
 * Finds a RAR marker in the file's first 128 KiB and walks the block headers after it without
 * libarchive. For each file header it records the offset, host system, attributes and name flag.
 * rar_scan_headers reads that window through the caller's read_at and hands the first marker found
 * to walk_rar4 or walk_rar5. Each walk stops at the end-of-archive header or encrypted headers. It
 * also stops on a short read, a malformed size, an offset beyond INT64_MAX, or after
 * kRarMaxHeaders file headers. Fields is the bounded cursor the RAR 5 walk parses with.
 */
#include "fs/containers/rar_headers.h"

#include <algorithm>
#include <cstring>

namespace tp::fs {

namespace {

const unsigned char kMarker4[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
const unsigned char kMarker5[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
constexpr size_t kSfxWindow = 128 * 1024;

uint32_t le16(const unsigned char* p) {
    return p[0] | p[1] << 8;
}
// The top byte is widened to uint32_t before the shift by 24, so it is not shifted into an int's
// sign bit.
uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// A cursor over one header's bytes.
struct Fields {
    const unsigned char* p;
    size_t size;
    size_t pos = 0;

    // RAR 5 variable-length integer: 7 bits a byte, low bits first, high bit set while more follow.
    bool vint(uint64_t* out) {
        uint64_t v = 0;
        for (int shift = 0; shift < 70; shift += 7) {
            if (pos >= size) return false;
            const unsigned char b = p[pos++];
            if (shift < 64) v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) {
                *out = v;
                return true;
            }
        }
        return false;
    }
    bool skip(size_t n) {
        // Compares against the bytes left rather than adding pos + n, which cannot overflow.
        if (size - pos < n) return false;
        pos += n;
        return true;
    }
};

// Each RAR 4 header begins with 7 bytes: a CRC of 2, a type of 1, flags of 2 and a header size of
// 2. The next header follows after the header size plus any data size.
void walk_rar4(const RarReadAt& read_at, int64_t pos, std::vector<RarFileHeader>* out) {
    unsigned char h[32];
    while (out->size() < kRarMaxHeaders) {
        if (read_at(pos, h, 7) != 7) return;
        const unsigned type = h[2];
        const uint32_t flags = le16(h + 3);
        const uint32_t head_size = le16(h + 5);
        // A size below 7 is malformed, and one of 0 would keep pos from moving past this header.
        if (head_size < 7) return;
        if (type == 0x7B) return;                     // end of archive
        if (type == 0x73 && (flags & 0x0080)) return; // headers are encrypted
        uint64_t add_size = 0;
        const bool file = type == 0x74;
        // These headers carry a 32-bit data size at offset 7. A file header needs 32 bytes so that
        // the host at byte 15 and the attributes at bytes 28 to 31 are read.
        if (file || type == 0x7A || (flags & 0x8000)) {
            const size_t want = file ? 32 : 11;
            if (head_size < want || read_at(pos, h, want) != want) return;
            add_size = le32(h + 7);
            if (file && (flags & 0x0100)) { // large file: the high half of the packed size
                unsigned char high[4];
                if (head_size < 36 || read_at(pos + 32, high, 4) != 4) return;
                add_size |= uint64_t(le32(high)) << 32;
            }
        }
        if (file) {
            RarFileHeader f;
            f.offset = pos;
            f.host_value = h[15];
            // Host values 0 to 2 count as Windows and 3 as Unix.
            f.host = f.host_value <= 2   ? RarHost::Windows
                     : f.host_value == 3 ? RarHost::Unix
                                         : RarHost::Other;
            f.attributes = le32(h + 28);
            f.unicode_name = (flags & 0x0200) != 0;
            out->push_back(f);
        }
        // A header at 20 of size 40 with 1000 data bytes puts the next at 1060.
        const uint64_t next = uint64_t(pos) + head_size + add_size;
        if (next > uint64_t(INT64_MAX)) return;
        pos = static_cast<int64_t>(next);
    }
}

// Each RAR 5 header is a 4-byte CRC, a vint header size, and then that many bytes of body. The
// data size, if present, follows the body.
void walk_rar5(const RarReadAt& read_at, int64_t pos, std::vector<RarFileHeader>* out) {
    constexpr size_t kMaxHeader = 2 * 1024 * 1024; // RAR 5 limits a header to 2 MiB
    std::vector<unsigned char> buf;
    while (out->size() < kRarMaxHeaders) {
        // Three size bytes hold 21 bits, about as much as the 2 MiB limit needs. A larger size
        // fails vint.
        unsigned char start[4 + 3];
        const size_t got = read_at(pos, start, sizeof start);
        // Fewer than 5 bytes leave not even one size byte after the CRC.
        if (got < 5) return;
        Fields size_field{start + 4, got - 4};
        uint64_t header_size = 0;
        if (!size_field.vint(&header_size) || header_size == 0 || header_size > kMaxHeader) return;
        // With a 2-byte size the body starts at offset 6 from pos.
        const size_t body_at = 4 + size_field.pos;
        buf.resize(static_cast<size_t>(header_size));
        if (read_at(pos + static_cast<int64_t>(body_at), buf.data(), buf.size()) != buf.size()) return;

        Fields f{buf.data(), buf.size()};
        uint64_t type = 0, flags = 0, extra_size = 0, data_size = 0;
        if (!f.vint(&type) || !f.vint(&flags)) return;
        if ((flags & 0x0001) && !f.vint(&extra_size)) return;
        if ((flags & 0x0002) && !f.vint(&data_size)) return;
        if (type == 4 || type == 5) return; // encrypted headers follow / end of archive
        if (type == 2) {
            uint64_t file_flags = 0, unpacked = 0, attributes = 0, compression = 0, host = 0;
            if (!f.vint(&file_flags) || !f.vint(&unpacked) || !f.vint(&attributes)) return;
            if ((file_flags & 0x0002) && !f.skip(4)) return; // modification time
            if ((file_flags & 0x0004) && !f.skip(4)) return; // data CRC
            if (!f.vint(&compression) || !f.vint(&host)) return;
            RarFileHeader h;
            h.offset = pos;
            h.host_value = static_cast<uint32_t>(std::min<uint64_t>(host, UINT32_MAX));
            // RAR 5 numbers hosts differently from RAR 4: 0 is Windows and 1 is Unix.
            h.host = host == 0 ? RarHost::Windows : host == 1 ? RarHost::Unix : RarHost::Other;
            h.attributes = static_cast<uint32_t>(attributes);
            h.rar5 = true;
            out->push_back(h);
        }
        // A header at 8 with body_at 6, size 30 and 500 data bytes puts the next at 544. The
        // data_size check bounds both terms, so the uint64 sum cannot wrap.
        const uint64_t next = uint64_t(pos) + body_at + header_size + data_size;
        if (data_size > uint64_t(INT64_MAX) || next > uint64_t(INT64_MAX)) return;
        pos = static_cast<int64_t>(next);
    }
}

} // namespace

std::vector<RarFileHeader> rar_scan_headers(const RarReadAt& read_at) {
    std::vector<RarFileHeader> out;
    // The window is extended by a marker's length so a marker starting just before 128 KiB is
    // still read whole.
    std::vector<unsigned char> head(kSfxWindow + sizeof kMarker5);
    // The buffer is cut to what was read; a file shorter than the window gives fewer bytes.
    head.resize(read_at(0, head.data(), head.size()));
    for (size_t at = 0; at + sizeof kMarker4 <= head.size(); ++at) {
        const unsigned char* p = head.data() + at;
        if (p[0] != 'R') continue;
        if (at + sizeof kMarker5 <= head.size() && std::memcmp(p, kMarker5, sizeof kMarker5) == 0) {
            // Only the first marker found is walked; the break ends the search.
            walk_rar5(read_at, static_cast<int64_t>(at + sizeof kMarker5), &out);
            break;
        }
        if (std::memcmp(p, kMarker4, sizeof kMarker4) == 0) {
            walk_rar4(read_at, static_cast<int64_t>(at + sizeof kMarker4), &out);
            break;
        }
    }
    return out;
}

} // namespace tp::fs
