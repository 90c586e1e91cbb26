#include "fs/containers/compound_file.h"

#include <cstring>

#include "fs/containers/library_container.h"

namespace tp::fs {

namespace {

const unsigned char kMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

uint32_t le16(const unsigned char* p) {
    return p[0] | p[1] << 8;
}
uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

} // namespace

bool compound_file_header(FSFile* file, uint8_t (*root_class)[16]) {
    unsigned char h[512];
    if (!library_read_at(file, 0, h, sizeof h) || std::memcmp(h, kMagic, sizeof kMagic) != 0) return false;
    const uint32_t byte_order = le16(h + 0x1C), shift = le16(h + 0x1E), mini_shift = le16(h + 0x20);
    if (byte_order != 0xFFFE || shift < 7 || shift > 16 || mini_shift == 0 || mini_shift > shift)
        return false;
    const int64_t length = file->ops->length(file);
    const uint32_t directory = le32(h + 0x30); // the first sector of the directory
    const int64_t at = (int64_t{directory} + 1) << shift;
    if (directory >= 0xFFFFFFFA || (length >= 0 && at + 128 > length)) return false;
    // The chains that begin in the header (mini FAT, extra FAT sectors) begin inside the file (a
    // last sector may be cut short) or are empty.
    for (const uint32_t first : {le32(h + 0x3C), le32(h + 0x44)}) {
        if (first >= 0xFFFFFFFE) continue; // none
        if (first >= 0xFFFFFFFA || (length >= 0 && ((int64_t{first} + 1) << shift) >= length)) return false;
    }
    if (!root_class) return true;
    unsigned char root[128];
    if (!library_read_at(file, at, root, sizeof root) || root[0x42] != 5) return false; // 5: root storage
    std::memcpy(*root_class, root + 0x50, 16);
    return true;
}

} // namespace tp::fs
