/*
 * Reads a Windows executable's link time and file version, and tells whether it is a GUI program,
 * through the file operations of fs::FSFile. read_at seeks and then loops until it has the full
 * count, and u16 and u32 read little-endian fields. read_pe_info walks from the DOS header through
 * the COFF header, the data directories and the section table into the three-level resource tree.
 * Sizes taken from the file are capped before they size any buffer.
 */
#include "panes/engine/pe_info.h"

#include <algorithm>
#include <vector>

#include "panes/engine/sort_order.h"

namespace tp::panes {

namespace {

constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr uint32_t kVersionType = 16; // RT_VERSION
constexpr size_t kMaxResource = 1 << 20;

uint16_t u16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t u32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool read_at(fs::FSFile* f, int64_t offset, void* buf, size_t n) {
    if (f->ops->seek(f, offset, fs::kSeekSet) != 0) return false;
    size_t got = 0;
    while (got < n) {
        const int64_t r = f->ops->read(f, static_cast<char*>(buf) + got, n - got);
        // A read of zero or less, meaning end of file or an error, fails the whole read instead of
        // looping.
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

struct Section {
    uint32_t va, vsize, raw, rawsize;
};

// The file offset of a relative virtual address, or -1.
int64_t file_offset(const std::vector<Section>& sections, uint32_t rva) {
    for (const Section& s : sections) {
        // The larger of the two sizes bounds the section. For example, with va 0x1000 and raw
        // 0x400, rva 0x1234 lands at file offset 0x634.
        const uint32_t size = std::max(s.vsize, s.rawsize);
        if (rva >= s.va && rva - s.va < size) return static_cast<int64_t>(s.raw) + (rva - s.va);
    }
    return -1;
}

// One level of the resource tree: the entry with `id` (or the first one when id is 0), as an
// offset relative to the resource section; the high bit says whether it is a subdirectory.
bool resource_entry(const std::vector<unsigned char>& rsrc, uint32_t dir, uint32_t id, uint32_t* out) {
    // A directory is a 16-byte header whose last two 16-bit words count its named and numbered
    // entries, followed by 8-byte entries.
    if (dir > rsrc.size() || rsrc.size() - dir < 16) return false;
    const unsigned named = u16(&rsrc[dir + 12]), ids = u16(&rsrc[dir + 14]);
    for (unsigned i = 0; i < named + ids; ++i) {
        const size_t e = dir + 16 + static_cast<size_t>(i) * 8;
        if (e + 8 > rsrc.size()) return false;
        const uint32_t name = u32(&rsrc[e]);
        // Entries with the high bit set are named entries and never match a number.
        if (id == 0 || (!(name & 0x80000000u) && name == id)) {
            *out = u32(&rsrc[e + 4]);
            return true;
        }
    }
    return false;
}

} // namespace

bool has_pe_extension(std::string_view name) {
    const std::string ext = fold_case(name_extension(name));
    for (const char* e : {".exe", ".dll", ".sys", ".ocx", ".cpl", ".scr", ".drv", ".efi", ".com"})
        if (ext == e) return true;
    return false;
}

bool read_pe_info(fs::FSFile* f, int64_t* link_time, std::string* version) {
    unsigned char dos[64];
    if (!read_at(f, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    const uint32_t pe = u32(dos + 0x3C);
    unsigned char coff[24];
    if (pe > (1u << 24) || !read_at(f, pe, coff, sizeof coff) || u32(coff) != 0x00004550) return false;
    *link_time = u32(coff + 8);
    version->clear();
    const unsigned sections = u16(coff + 6), optional_size = u16(coff + 20);
    std::vector<unsigned char> opt(optional_size);
    if (optional_size < 96 || !read_at(f, pe + 24, opt.data(), opt.size())) return true;
    const uint16_t magic = u16(opt.data());
    // The data directories start at 96, or at 112 when the magic is 0x20b. The resource entry is
    // the third one, 16 bytes in, and the check needs all 24 bytes inside the header.
    const size_t dirs = magic == 0x20b ? 112 : 96;
    if (dirs + 3 * 8 > opt.size()) return true;
    const uint32_t rsrc_rva = u32(&opt[dirs + 16]), rsrc_size = u32(&opt[dirs + 20]);
    if (!rsrc_rva || !rsrc_size || sections > 96) return true;
    std::vector<unsigned char> table(static_cast<size_t>(sections) * 40);
    if (!read_at(f, pe + 24 + optional_size, table.data(), table.size())) return true;
    std::vector<Section> secs;
    for (unsigned i = 0; i < sections; ++i) {
        const unsigned char* s = &table[i * 40];
        // Each 40-byte record has the virtual size at 8, the address at 12, the raw size at 16 and
        // the raw offset at 20.
        secs.push_back({u32(s + 12), u32(s + 8), u32(s + 20), u32(s + 16)});
    }
    const int64_t rsrc_at = file_offset(secs, rsrc_rva);
    if (rsrc_at < 0) return true;
    std::vector<unsigned char> rsrc(std::min<size_t>(rsrc_size, kMaxResource));
    if (!read_at(f, rsrc_at, rsrc.data(), rsrc.size())) return true;
    uint32_t level = 0;
    // Type RT_VERSION, then the first name, then the first language.
    if (!resource_entry(rsrc, 0, kVersionType, &level) || !(level & 0x80000000u)) return true;
    if (!resource_entry(rsrc, level & 0x7FFFFFFF, 0, &level) || !(level & 0x80000000u)) return true;
    // The last level must be a data entry whose 8 bytes hold the data's address and size.
    if (!resource_entry(rsrc, level & 0x7FFFFFFF, 0, &level) || (level & 0x80000000u)) return true;
    if (level + 8 > rsrc.size()) return true;
    const uint32_t data_rva = u32(&rsrc[level]),
                   data_size = std::min<uint32_t>(u32(&rsrc[level + 4]), kMaxResource);
    const int64_t data_at = file_offset(secs, data_rva);
    std::vector<unsigned char> data(data_size);
    if (data_at < 0 || data.size() < 52 || !read_at(f, data_at, data.data(), data.size())) return true;
    for (size_t i = 0; i + 52 <= data.size(); i += 4) {
        if (u32(&data[i]) != kFixedInfoSignature) continue;
        const uint32_t ms = u32(&data[i + 8]), ls = u32(&data[i + 12]);
        *version = std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
                   std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
        break;
    }
    return true;
}

bool is_windows_program(fs::FSFile* f) {
    unsigned char dos[64];
    if (!read_at(f, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    const uint32_t header = u32(dos + 0x3C);
    // The COFF header, then the optional header up to its subsystem field (offset 68).
    unsigned char h[24 + 70];
    // The first 64 bytes are enough to decide the NE case, and the header must lie past the DOS
    // header.
    if (header < sizeof dos || header > (1u << 24) || !read_at(f, header, h, 64)) return false;
    if (h[0] == 'N' && h[1] == 'E') return h[0x36] == 2; // target operating system: Windows
    // Only a PE signature leads to the longer read that reaches the subsystem field.
    if (u32(h) != 0x00004550 || !read_at(f, header, h, sizeof h)) return false;
    const uint16_t optional_size = u16(h + 20);
    if (optional_size < 70) return false;
    return u16(h + 24 + 68) == 2; // IMAGE_SUBSYSTEM_WINDOWS_GUI
}

} // namespace tp::panes
