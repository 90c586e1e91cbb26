// On-disk records of ISO 9660 images: byte orders, dates, UCS-2 names, directory records and the
// El Torito boot structures. Shared by the image reader and the writer; no state, no I/O.
//
// Multi-byte numbers are little-endian unless named otherwise; "both" is the ISO 9660 both-endian
// form (the little-endian value followed by the same value big-endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tp::fs::iso {

inline constexpr uint32_t kSectorSize = 2048;
inline constexpr uint32_t kFirstDescriptorSector = 16;

enum : uint8_t {
    kDescBoot = 0,
    kDescPrimary = 1,
    kDescSupplementary = 2,
    kDescTerminator = 255,
};

// Offsets inside a volume descriptor.
enum : size_t {
    kVdSystemId = 8,
    kVdVolumeId = 40,
    kVdSpaceSize = 80,
    kVdEscapes = 88,
    kVdSetSize = 120,
    kVdSequence = 124,
    kVdBlockSize = 128,
    kVdPathTableSize = 132,
    kVdPathTableL = 140,
    kVdPathTableM = 148,
    kVdRootRecord = 156,
    kVdVolumeSetId = 190,
    kVdPublisherId = 318,
    kVdPreparerId = 446,
    kVdApplicationId = 574,
    kVdCopyrightFile = 702,
    kVdAbstractFile = 739,
    kVdBiblioFile = 776,
    kVdCreated = 813,
    kVdModified = 830,
    kVdExpires = 847,
    kVdEffective = 864,
    kVdStructureVersion = 881,
    kVdApplicationUse = 883,
};

inline uint16_t get_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint16_t get_be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t get_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t get_be32(const uint8_t* p) {
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
inline void put_le16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put_be16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[3 - i] = uint8_t(v >> (8 * i));
}
inline void put_both16(uint8_t* p, uint16_t v) {
    put_le16(p, v);
    put_be16(p + 2, v);
}
inline void put_both32(uint8_t* p, uint32_t v) {
    put_le32(p, v);
    put_be32(p + 4, v);
}

// True when the sector carries the standard identifier "CD001" at offset 1.
bool is_descriptor(const uint8_t* sector);
// True when a supplementary descriptor announces Joliet (UCS-2 level 1, 2 or 3 escapes).
bool is_joliet_descriptor(const uint8_t* sector);

// 17-byte descriptor date: "YYYYMMDDhhmmss00" in local time, then the signed offset from UTC in
// 15-minute units (the writer stores the caller's value there, not the local zone's).
void write_date17(uint8_t* out, int64_t time, int8_t offset);
// Sixteen '0' digits and offset 0: "not specified".
void write_date17_unset(uint8_t* out);
// Reads the first 14 digits as local time. 0 when the field holds no date.
int64_t read_date17(const uint8_t* in);

// 7-byte directory-record date: years since 1900, month, day, hour, minute, second, then the
// signed offset from UTC in 15-minute units. The writer stores local time with the zone's offset
// at that moment, so the pair always names the right instant.
void write_date7(uint8_t* out, int64_t time);
// Seconds since 1970 (UTC). 0 when the field is all zero.
int64_t read_date7(const uint8_t* in);

// Joliet names: UCS-2 big-endian with UTF-16 surrogate pairs for characters beyond the BMP.
// Invalid units decode to U+FFFD; decoding stops at a 0x0000 unit.
std::string ucs2be_to_utf8(const uint8_t* p, size_t bytes);
// UTF-8 to UTF-16 units; bytes that are not valid UTF-8 become U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);
// Writes UTF-16 units big-endian; answers the number of bytes written (2 per unit).
size_t put_ucs2be(uint8_t* out, std::u16string_view units);

// Fills a descriptor text field: the text, then the padding. In UCS-2 fields the padding is
// UCS-2 spaces and an odd last byte stays zero. `text` is 8-bit for plain fields, UTF-8 for UCS-2
// fields (cut at a whole character that fits).
void put_text_field(uint8_t* out, size_t width, std::string_view text, bool ucs2);
// Reads a descriptor text field (UCS-2 big-endian or 8-bit code page 437), trailing spaces removed.
std::string get_text_field(const uint8_t* in, size_t width, bool ucs2);

// Directory record.
enum : uint8_t { kFlagHidden = 0x01, kFlagDirectory = 0x02, kFlagMultiExtent = 0x80 };
inline constexpr size_t kDirRecordMin = 34; // a record with a one-byte identifier

struct DirRecord {
    uint8_t length = 0;
    uint32_t extent = 0;
    uint32_t size = 0;
    const uint8_t* date = nullptr; // 7 bytes
    uint8_t flags = 0;
    const uint8_t* id = nullptr;
    uint8_t id_length = 0;
};

// Parses the record at p (avail bytes readable). False when the record is malformed: a length
// that is too short for its identifier or reaches past the readable bytes.
bool parse_dir_record(const uint8_t* p, size_t avail, DirRecord* out);
// 33 + identifier length, plus one padding byte when the identifier length is even.
inline size_t dir_record_length(size_t id_length) { return 33 + id_length + (id_length % 2 == 0 ? 1 : 0); }
// Writes a record; answers its length. `out` must hold dir_record_length(id.size()) bytes.
size_t write_dir_record(uint8_t* out, uint32_t extent, uint32_t size, int64_t time, uint8_t flags,
                        std::string_view id);

// El Torito.
inline constexpr size_t kBootCatalogPointer = 0x47;
inline constexpr size_t kBootEntrySize = 32;
// True when the sector is an El Torito boot record.
bool is_el_torito_record(const uint8_t* sector);
// True when the 32-byte validation entry has header id 1, the key bytes and a zero checksum.
bool valid_boot_catalog(const uint8_t* catalog);

} // namespace tp::fs::iso
