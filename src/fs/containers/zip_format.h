// Reading the zip format: the end records (zip64 included), the central directory, local headers
// and the traditional zip cipher. Over an IoCursor; the zip driver builds on these.
//
// The reader is the program's own: the minizip 1.1 of the distributions compares its 64-bit size
// and offset fields with (unsigned long)-1, which on 64-bit Linux never matches the 0xFFFFFFFF a
// zip64 archive stores, so it reads zip64 members with wrong sizes and offsets. minizip still
// writes archives.
#pragma once

#include <cstdint>
#include <string>

#include "fs/containers/container_io.h"

namespace tp::fs::zipfmt {

struct Directory {
    uint64_t entries = 0;
    int64_t offset = 0; // of the first central record in the file (prefix included)
    int64_t size = 0;
    int64_t prefix = 0; // bytes in front of the archive (a self-extractor's stub) its offsets do not count
};

struct CentralEntry {
    uint16_t made_by = 0;
    uint16_t flag = 0;
    uint16_t method = 0;
    uint32_t dos_date = 0; // date in the high 16 bits
    uint32_t crc = 0;
    uint64_t packed = 0;
    uint64_t size = 0;
    uint64_t local_offset = 0; // as stored: add the directory's prefix
    uint32_t external_attributes = 0;
    std::string name;  // raw bytes
    std::string extra; // the central extra field
};

// Finds the end of central directory record (searching back over an archive comment) and, when
// present, the zip64 end record. False when the file is no zip archive.
bool find_directory(IoCursor& in, Directory* out);

// Reads the central record at the cursor and moves past it. False at a record that is not one.
bool read_central(IoCursor& in, CentralEntry* out);

// The offset of a member's data, after its local header; -1 when the local header is not there.
int64_t data_offset(IoCursor& in, const Directory& dir, const CentralEntry& e);

// Calls fn(id, data, size) for each field of an extra-field block.
template <class Fn> void for_each_extra(const std::string& extra, Fn fn) {
    const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
    size_t i = 0;
    while (i + 4 <= extra.size()) {
        const unsigned id = p[i] | p[i + 1] << 8;
        const size_t len = p[i + 2] | p[i + 3] << 8;
        if (i + 4 + len > extra.size()) break;
        fn(id, p + i + 4, len);
        i += 4 + len;
    }
}

// The traditional zip cipher. (minizip 1.1 as packaged reads zlib's CRC table through a pointer
// to unsigned long, which is twice the width of the table's entries on 64-bit Linux: its cipher
// writes headers no other program accepts. The zip driver encrypts with this one.)
class Cipher {
  public:
    explicit Cipher(const std::string& password);
    // Decrypts the 12-byte header in place; true when its check byte fits `check`.
    bool header(unsigned char* h, unsigned check);
    void decrypt(unsigned char* data, size_t n);
    void encrypt(unsigned char* data, size_t n);
    // The 12-byte header of a new entry: random bytes ending in the check byte (and the byte
    // before it, as Info-ZIP writes), encrypted.
    void make_header(unsigned char* h, uint32_t crc);

  private:
    void update(unsigned c);
    unsigned stream_byte() const;
    uint32_t k_[3];
};

// The byte an encrypted entry's header ends with: the high byte of the CRC, or of the DOS time
// when the sizes and CRC follow the data (flag bit 3).
inline unsigned check_byte(const CentralEntry& e) {
    return (e.flag & 0x08) ? (e.dos_date >> 8) & 0xFF : e.crc >> 24;
}

} // namespace tp::fs::zipfmt
