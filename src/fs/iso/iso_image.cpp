/*
 * Reads an ISO 9660 image through caller-supplied stream functions and exposes its files as a
 * folder tree plus per-file streams. open first runs find_geometry, which sets the sector pitch
 * and the position of sector 0's user data, and then read_sessions, which keeps one chosen
 * descriptor per session along with its bootable El Torito entries; this order is required because
 * every later read goes through read_data, which maps user-data offsets onto file positions using
 * that geometry. build_tree then walks the directories of the first session whose root can be
 * read, adding entries to tree_ and recording each file's data as runs in pieces_, which files_
 * indexes by node tag. Reader resolves a file position to a piece, then to a sector, and reads
 * through the image.
 */
#include "fs/iso/iso_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_set>

#include "fs/iso/iso_format.h"
#include "platform/codepage.h"

namespace tp::fs::iso {

namespace {

// Past this the first descriptor is not searched for, and a header this long is refused.
constexpr int64_t kSearchEnd = 0x100800;
constexpr int64_t kMaxHeader = 0x100000;
// Longer directories are taken for damage.
constexpr uint32_t kMaxDirectoryBytes = 0x9F6000;
// A disc holds at most 99 sessions; the bound also stops loops in damaged images.
constexpr int kMaxSessions = 99;
// The catalogue bytes read: room for the default entry and a few hundred section entries.
constexpr size_t kCatalogBytes = 8 * kSectorSize;

// Answers the offset of the first "CD001" among the n bytes at buf, or -1. A match must fit
// entirely in the n bytes.
int64_t find_magic(const uint8_t* buf, int64_t n) {
    for (int64_t i = 0; i + 5 <= n; ++i)
        if (std::memcmp(buf + i, "CD001", 5) == 0) return i;
    return -1;
}

// The logical block size stored in the descriptor. Any value other than 512, 1024 or 2048
// (including 0) falls back to 2048.
uint32_t descriptor_block_size(const uint8_t* d) {
    uint16_t b = get_le16(d + kVdBlockSize);
    return (b == 512 || b == 1024 || b == 2048) ? b : kSectorSize;
}

// The root directory record starts at offset 156. Its extent is at +2 and its data length at +10,
// read here as the little-endian halves of the both-endian fields. A descriptor counts only when
// both are nonzero.
bool has_root(const uint8_t* d) {
    return get_le32(d + kVdRootRecord + 2) != 0 && get_le32(d + kVdRootRecord + 10) != 0;
}

// Always two digits: 3 gives "03", and 105 wraps to "05".
std::string two_digits(size_t n) {
    char s[8];
    std::snprintf(s, sizeof s, "%02zu", n % 100);
    return s;
}

// A record's name: the identifier cut at its last ';' and stripped of trailing dots. A '/' (which
// no image may hold in a name) would split the name into folders, so it becomes '_'.
std::string record_name(const DirRecord& r, bool joliet) {
    // For example, "README.TXT;1" becomes "README.TXT", and "DIR." becomes "DIR".
    std::string name = joliet ? ucs2be_to_utf8(r.id, r.id_length)
                              : platform::cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(r.id), r.id_length));
    size_t semicolon = name.rfind(';');
    if (semicolon != std::string::npos) name.resize(semicolon);
    while (!name.empty() && name.back() == '.') name.pop_back();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

} // namespace

// A directory still to be read: its slash-joined path relative to the root (empty for the root),
// its first block, and its length in bytes.
struct IsoImage::Pending {
    std::string path;
    uint32_t extent;
    uint32_t size;
};

// Sets errno to EINVAL on any failure. Geometry must be found before sessions because
// read_sessions reads through read_data.
std::unique_ptr<IsoImage> IsoImage::open(const FSIoFuncs& io, void* handle, bool prefer_joliet) {
    std::unique_ptr<IsoImage> image(new IsoImage(io, handle));
    if (!image->find_geometry() || !image->read_sessions(prefer_joliet)) {
        errno = EINVAL;
        return nullptr;
    }
    return image;
}

// Seeks to a raw file position and reads until count bytes have arrived or the stream returns 0. A
// short result counts as an error only when the stream provides an error function and it reports
// one; otherwise the short count is answered, for example at end of file.
int64_t IsoImage::read_at(int64_t position, uint8_t* buf, size_t count) {
    if (position < 0 || io_.seek(io_.opaque, handle_, position, kSeekSet) != 0) return -1;
    size_t done = 0;
    while (done < count) {
        size_t n = io_.read(io_.opaque, handle_, buf + done, count - done);
        if (n == 0) break;
        done += n;
    }
    if (done < count && io_.error && io_.error(io_.opaque, handle_) != 0) return -1;
    return static_cast<int64_t>(done);
}

// A plain 2048-byte pitch maps offsets one-to-one. Otherwise each sector's 2048 user bytes are
// read separately. For example, with pitch 2352, offset 4000 is sector 1 at byte 1952, so at most
// 96 bytes come from base + 2352 + 1952 before the loop moves on to sector 2.
int64_t IsoImage::read_data(int64_t offset, uint8_t* buf, size_t count) {
    if (offset < 0) return -1;
    if (geometry_.pitch == kSectorSize) return read_at(geometry_.base + offset, buf, count);
    size_t done = 0;
    while (done < count) {
        int64_t sector = offset / kSectorSize;
        size_t within = static_cast<size_t>(offset % kSectorSize);
        size_t n = std::min(count - done, size_t(kSectorSize) - within);
        int64_t got = read_at(geometry_.base + sector * geometry_.pitch + int64_t(within), buf + done, n);
        // Bytes already delivered are answered rather than discarded. -1 is answered only when
        // nothing was read.
        if (got < 0) return done ? int64_t(done) : -1;
        done += static_cast<size_t>(got);
        offset += got;
        // A short read means the image ended inside this sector, so later sectors are not
        // attempted.
        if (static_cast<size_t>(got) < n) break;
    }
    return static_cast<int64_t>(done);
}

// The logical block size of the shown session's descriptor. Extents and directory lengths are
// counted in these blocks.
uint32_t IsoImage::block_size() const {
    return descriptor_block_size(tree_session().descriptor.data());
}

bool IsoImage::find_geometry() {
    // Everything the search may look at is read at once: a file too short to hold a descriptor at
    // 0x8000 is refused without reading, and a large one costs a single read.
    if (io_.seek(io_.opaque, handle_, 0, kSeekEnd) != 0) return false;
    // The file length comes from seeking to the end. A file shorter than 0x8000 + 2048 cannot hold
    // a descriptor at its earliest position.
    const int64_t length = io_.tell(io_.opaque, handle_);
    constexpr int64_t kWindowStart = 0x8000 - 1; // a descriptor found at the very start lies one byte before
    if (length < 0x8000 + int64_t(kSectorSize)) return false;
    // The window starts at 0x7FFF. It is capped near kSearchEnd plus one descriptor and the
    // 10000-byte pitch probe, so that every later look-up is served from memory.
    std::vector<uint8_t> window(static_cast<size_t>(
        std::min<int64_t>(length - kWindowStart, kSearchEnd + 1 + kSectorSize + 10006)));
    int64_t got = read_at(kWindowStart, window.data(), window.size());
    if (got <= 0) return false;
    window.resize(static_cast<size_t>(got));
    // The bytes at file position `pos` and how many of them the window holds.
    auto at = [&](int64_t pos, int64_t want, const uint8_t** p) -> int64_t {
        // Positions outside the window answer 0 bytes, which the callers treat as "nothing here".
        int64_t rel = pos - kWindowStart;
        if (rel < 0 || rel >= int64_t(window.size())) return 0;
        *p = window.data() + rel;
        return std::min<int64_t>(want, int64_t(window.size()) - rel);
    };

    const uint8_t* desc = nullptr;
    const uint8_t* p = nullptr;
    int64_t header = 0;
    bool found = false;
    while (header < kSearchEnd) {
        // Each probe spans one sector plus five bytes, so consecutive probes overlap by five and a
        // "CD001" straddling two probes is still found.
        int64_t n = at(header + 0x8000, 2053, &p);
        int64_t hit = n > 0 ? find_magic(p, n) : -1;
        if (hit >= 0) {
            // The magic sits at byte 1 of a descriptor, so the descriptor begins one byte earlier.
            // For example, in a plain image the probe at 0x8000 finds the magic at hit 1, so
            // header stays 0.
            header += hit - 1;
            if (header >= 0 && at(header + 0x8000, kSectorSize, &desc) == kSectorSize && is_descriptor(desc) &&
                (desc[0] == kDescPrimary || desc[0] == kDescSupplementary)) {
                found = true;
                break;
            }
        } else if (header > 0xFFFFF) {
            // No magic was found in this probe and the search has already passed 1 MiB, so the
            // image is refused.
            return false;
        }
        header += kSectorSize;
    }
    // A descriptor found between kMaxHeader and kSearchEnd is still refused.
    if (!found || header >= kMaxHeader) return false;

    // The distance to the next descriptor is the sector pitch of the file.
    int64_t n = at(header + 0x8006, 10000, &p);
    // The search starts 6 bytes into the descriptor, past its own magic. The next magic sits at 1
    // + pitch from the descriptor start, so hit = pitch − 5. For example, hit 2347 gives pitch
    // 2352. With no second descriptor, the logical block size is used as the pitch.
    int64_t hit = n > 0 ? find_magic(p, n) : -1;
    uint32_t pitch = hit >= 0 ? static_cast<uint32_t>(hit + 5) : descriptor_block_size(desc);
    int64_t e = header + 0x8000;
    // e is the descriptor's file position. For a raw 2352-byte image without a header, sector 16's
    // user data lies at 16 × 2352 + 16 = 37648, so data_offset is 16 and base becomes 16.
    int64_t data_offset = e % pitch;
    geometry_.header_offset = header;
    geometry_.pitch = pitch;
    // When the descriptor sits at raw sector 166 rather than 16, the image is taken to start with
    // 150 sectors of lead-in, and sector 0's user data is placed after them.
    if (e == 166 * int64_t(pitch) + data_offset) {
        geometry_.base = 150 * int64_t(pitch) + data_offset; // a 150-sector lead-in
    } else {
        // A remainder above 255 is not a raw sector prefix. For example, a 512-byte header before
        // a plain image gives e = 0x8200 and remainder 512, so base becomes the header length,
        // 512.
        if (data_offset > 255) data_offset = 0;
        geometry_.base = data_offset ? data_offset : header;
    }
    return true;
}

bool IsoImage::read_sessions(bool prefer_joliet) {
    uint8_t d[kSectorSize];
    // Reads whole 2048-byte user sectors. Anything less, including a read past the end of the
    // image, counts as failure.
    auto read_sector = [&](uint64_t sector, uint8_t* out) {
        return read_data(int64_t(sector) * kSectorSize, out, kSectorSize) == kSectorSize;
    };
    std::vector<uint8_t> block(kSectorSize);
    uint64_t start = kFirstDescriptorSector;
    // Each pass handles one session. start is the sector where that session's descriptor scan
    // begins. The 32-bit bound keeps the casts of start to uint32_t exact.
    for (int count = 0; count < kMaxSessions && start <= UINT32_MAX; ++count) {
        // The session's descriptor set begins at its first primary or supplementary descriptor
        // whose root directory can be read.
        uint64_t first = start;
        bool begun = false;
        // The scan stops at the first sector that is not a descriptor or cannot be read. Only a
        // primary or supplementary descriptor whose root block reads fully can begin a session.
        for (; read_sector(first, d) && is_descriptor(d); ++first) {
            if (d[0] != kDescPrimary && d[0] != kDescSupplementary) continue;
            uint32_t bs = descriptor_block_size(d);
            if (read_data(int64_t(get_le32(d + kVdRootRecord + 2)) * bs, block.data(), bs) == int64_t(bs)) {
                begun = true;
                break;
            }
        }
        if (!begun) break;
        // If no descriptor is taken below, the session is skipped, but this size still advances
        // start to the next session.
        uint64_t space = get_le32(d + kVdSpaceSize);

        IsoSession session;
        session.start = static_cast<uint32_t>(start);
        session.first_descriptor = static_cast<uint32_t>(first);
        bool taken = false;
        // Recorders store a later session's volume space size counted from that session's own
        // origin (16 sectors before its descriptors), so the bound is taken from there.
        const uint64_t origin = start - kFirstDescriptorSector;
        // The scan is bounded by the volume space measured from origin. It also stops at the
        // terminator or at any non-descriptor.
        for (uint64_t sector = first; sector - origin < space && read_sector(sector, d) && is_descriptor(d);
             ++sector) {
            if (d[0] == kDescTerminator) break;
            if (!has_root(d)) continue;
            // Only the first primary descriptor is kept; later ones are ignored. A Joliet
            // descriptor may still replace it.
            if (d[0] == kDescPrimary && !taken) {
                std::memcpy(session.descriptor.data(), d, kSectorSize);
                taken = true;
            } else if (d[0] == kDescSupplementary && is_joliet_descriptor(d)) {
                // A Joliet-only image is read through its Joliet tree whatever the preference.
                if (prefer_joliet || !taken) {
                    std::memcpy(session.descriptor.data(), d, kSectorSize);
                    session.joliet = true;
                    taken = true;
                }
                // Scanning ends at the first Joliet descriptor whether or not it was taken. A
                // primary descriptor that follows it is never seen.
                break;
            }
        }
        if (taken) {
            // The next session is located using the chosen descriptor's own volume size. For
            // example, a first session of 1000 sectors sends the next scan to sector 1016.
            space = get_le32(session.descriptor.data() + kVdSpaceSize);
            read_boot_catalog(&session);
            if (sessions_.empty())
                label_ = get_text_field(session.descriptor.data() + kVdVolumeId, 32, session.joliet);
            sessions_.push_back(std::move(session));
        }
        // A size of 0 would never advance start, so the loop stops.
        if (space == 0) break;
        start += space;
    }
    return !sessions_.empty();
}

void IsoImage::read_boot_catalog(IsoSession* session) {
    uint8_t record[kSectorSize];
    // The El Torito boot record is looked for only in the sector right after the session's first
    // descriptor. The catalogue pointer inside it is a 2048-byte sector number.
    if (read_data(int64_t(session->first_descriptor + 1) * kSectorSize, record, kSectorSize) != kSectorSize ||
        !is_el_torito_record(record))
        return;
    std::vector<uint8_t> c(kCatalogBytes);
    int64_t n = read_data(int64_t(get_le32(record + kBootCatalogPointer)) * kSectorSize, c.data(), c.size());
    // At least the 32-byte validation entry and the 32-byte default entry must have been read.
    if (n < 64 || !valid_boot_catalog(c.data())) return;
    auto take = [&](size_t at) {
        std::array<uint8_t, 32> entry;
        std::memcpy(entry.data(), c.data() + at, 32);
        session->boot_entries.push_back(entry);
    };
    // 0x88 marks a bootable entry. A non-bootable default entry is left out.
    if (c[32] == 0x88) take(32);
    // Only the first section is read: its header follows the default entry.
    if (n < 96 || (c[64] != 0x90 && c[64] != 0x91)) return;
    // The section header's entry count, stored at bytes 2–3 of the header. Entries are read only
    // while they lie inside the bytes actually read.
    size_t entries = get_le16(c.data() + 66);
    size_t pos = 96;
    for (size_t i = 0; i < entries && pos + 32 <= size_t(n); ++i) {
        size_t at = pos;
        pos += 32;
        if (c[at] == 0x88) take(at);
        // When bit 0x20 of the entry's second byte is set, the extension entries that follow
        // (first byte 0x44) belong to this entry and are skipped, so they are not counted as
        // section entries.
        if (c[at + 1] & 0x20)
            while (pos + 32 <= size_t(n) && c[pos] == 0x44) pos += 32;
    }
}

// built_ is set before any reading, so even a failed build is never repeated.
int IsoImage::build_tree(bool boot_folder) {
    if (built_) return build_result_;
    built_ = true;
    std::vector<Pending> stack;
    std::unordered_set<uint32_t> visited;
    bool root_read = false;
    for (size_t i = 0; i < sessions_.size() && !root_read; ++i) {
        const uint8_t* d = sessions_[i].descriptor.data();
        // Set before read_directory because it reads the session's Joliet flag and block size
        // through tree_session(). A failing root read returns before anything is added, so trying
        // the next session leaves no stray entries.
        tree_session_ = i;
        Pending root{std::string(), get_le32(d + kVdRootRecord + 2), get_le32(d + kVdRootRecord + 10)};
        std::vector<Pending> subdirs;
        if (read_directory(root, &subdirs) != 0) continue;
        root_read = true;
        visited.insert(root.extent);
        if (boot_folder && !sessions_[i].boot_entries.empty()) add_boot_folder();
        // Children are pushed in reverse, so popping from the back visits them in record order,
        // depth first.
        stack.assign(subdirs.rbegin(), subdirs.rend());
    }
    if (!root_read) {
        tree_session_ = 0;
        build_result_ = -1;
        return -1;
    }
    // Stopping at the first unreadable directory leaves everything added so far in the tree, with
    // build_result_ at -1.
    while (!stack.empty()) {
        Pending dir = std::move(stack.back());
        stack.pop_back();
        // A folder met twice (a loop, or two records sharing a directory) is read once only.
        if (dir.extent == 0 || !visited.insert(dir.extent).second) continue;
        std::vector<Pending> subdirs;
        if (read_directory(dir, &subdirs) != 0) {
            build_result_ = -1;
            break;
        }
        stack.insert(stack.end(), subdirs.rbegin(), subdirs.rend());
    }
    return build_result_;
}

int IsoImage::read_directory(const Pending& dir, std::vector<Pending>* subdirs) {
    // Directory lengths above the limit are refused with EFBIG before any read, as is done for
    // damaged images.
    if (dir.size > kMaxDirectoryBytes) {
        errno = EFBIG;
        return -1;
    }
    if (dir.extent == 0 || dir.size == 0) return 0;
    const bool joliet = tree_session().joliet;
    const uint32_t bs = block_size();
    // The read is rounded up to whole blocks. For example, 3000 bytes with 2048-byte blocks reads
    // 4096. Parsing still stops at dir.size.
    size_t bytes = (size_t(dir.size) + bs - 1) / bs * bs;
    std::vector<uint8_t> data(bytes);
    if (read_data(int64_t(dir.extent) * bs, data.data(), bytes) != int64_t(bytes)) {
        errno = EIO;
        return -1;
    }

    struct Item {
        FSEntry entry;
        bool directory;
        uint32_t extent;
        uint32_t length; // a folder's directory length
        size_t first_piece;
    };
    std::vector<Item> items;
    bool continues = false; // the previous record is a part of a multi-extent file
    const uint8_t* previous_id = nullptr;
    uint8_t previous_length = 0;
    size_t pos = 0, index = 0;
    const size_t end = dir.size;
    while (pos + kDirRecordMin <= end) {
        // A zero length byte means no more records fit in this block. Skipping one byte at a time
        // reaches the next block.
        if (data[pos] == 0) { // padding at the end of a block
            ++pos;
            continue;
        }
        DirRecord r;
        // A malformed record ends this directory quietly. The items before it are kept, and the
        // call still answers 0.
        if (!parse_dir_record(data.data() + pos, end - pos, &r)) break;
        pos += r.length;
        // The first two records are skipped by position, not by identifier.
        if (index++ < 2) continue; // "." and ".."
        // A Joliet identifier needs at least one 2-byte unit, so shorter ones are skipped.
        if (joliet ? r.id_length <= 1 : r.id_length == 0) continue;
        bool directory = (r.flags & kFlagDirectory) != 0;
        // A later part of a multi-extent file follows the previous part, with the same identifier.
        // It adds a piece and grows the first part's size instead of creating a new entry.
        if (continues && !directory && r.id_length == previous_length &&
            std::memcmp(r.id, previous_id, r.id_length) == 0) {
            pieces_.push_back({int64_t(r.extent) * bs, r.size});
            items.back().entry.size += r.size;
        } else {
            Item item;
            item.directory = directory;
            item.extent = r.extent;
            item.first_piece = pieces_.size();
            std::string name = record_name(r, joliet);
            item.entry.name = dir.path.empty() ? name : dir.path + "/" + name;
            item.entry.attributes = (directory ? uint32_t(kAttrDirectory) : 0u) | ((r.flags & kFlagHidden) ? uint32_t(kAttrHidden) : 0u);
            item.entry.mtime = item.entry.ctime = item.entry.atime = read_date7(r.date);
            item.length = r.size;
            if (!directory) {
                item.entry.size = r.size;
                pieces_.push_back({int64_t(r.extent) * bs, r.size});
            }
            items.push_back(std::move(item));
        }
        // previous_id points into data, so it is valid only within this call. That is enough,
        // because parts of a file lie in the same directory.
        continues = !directory && (r.flags & kFlagMultiExtent);
        previous_id = r.id;
        previous_length = r.id_length;
    }

    for (Item& item : items) {
        if (item.directory) {
            std::string path = item.entry.name;
            // Only a folder the tree accepts is queued. When add fails, the folder's contents are
            // never read.
            if (tree_.add(std::move(item.entry), -1) >= 0) subdirs->push_back({std::move(path), item.extent, item.length});
        } else {
            int64_t tag = static_cast<int64_t>(files_.size());
            files_.push_back({item.first_piece, 0});
            tree_.add(std::move(item.entry), tag);
        }
    }
    // Each file's pieces run up to the next file's first piece.
    for (size_t i = files_.size(); i-- > 0;) {
        // Walking back from the end, every file of this directory still has count 0. Older files,
        // including boot images with count 1, stop the walk. For example, firsts 10, 11, 13 with
        // 14 pieces give counts 1, 2, 1.
        size_t next = i + 1 < files_.size() ? files_[i + 1].first : pieces_.size();
        if (files_[i].count != 0) break;
        files_[i].count = next - files_[i].first;
    }
    return 0;
}

void IsoImage::add_boot_folder() {
    const IsoSession& s = tree_session();
    FSEntry folder;
    folder.attributes = kAttrDirectory;
    folder.name = "boot.images";
    folder.mtime = folder.ctime = folder.atime = read_date17(s.descriptor.data() + kVdCreated);
    if (tree_.add(folder, -1) < 0) return;
    for (size_t i = 0; i < s.boot_entries.size(); ++i) {
        const uint8_t* e = s.boot_entries[i].data();
        // Entry bytes 6–7 hold the count of 512-byte virtual sectors to load, and bytes 8–11 hold
        // the load address in 2048-byte sectors.
        int64_t sectors = get_le16(e + 6);
        int64_t load = int64_t(get_le32(e + 8)) * kSectorSize;
        std::string name;
        // Floppy types use fixed sizes. A hard-disk image takes its size from the MBR when one
        // with a valid 0x55 0xAA signature is found at the load address; otherwise size stays
        // sectors × 512.
        int64_t size = sectors * 512;
        switch (e[1] & 0x0F) {
        case 0: name = "no_emul"; break;
        case 1: name = "floppy_1.20", size = 1228800; break;
        case 2: name = "floppy_1.44", size = 1474560; break;
        case 3: name = "floppy_2.88", size = 2949120; break;
        case 4: {
            name = "harddisk";
            uint8_t mbr[512];
            // The MBR's first partition entry starts at 446, so 454 holds its start sector and 458
            // its sector count. For example, start 63 and count 1000 give 1063 × 512 = 544256
            // bytes.
            if (read_data(load, mbr, sizeof mbr) == int64_t(sizeof mbr) && mbr[510] == 0x55 && mbr[511] == 0xAA)
                size = (int64_t(get_le32(mbr + 454)) + get_le32(mbr + 458)) * 512;
            break;
        }
        default: name = "unknown"; break;
        }
        FSEntry file;
        file.name = "boot.images/" + name + "." + two_digits(i);
        file.size = size;
        file.mtime = file.ctime = file.atime = folder.mtime;
        int64_t tag = static_cast<int64_t>(files_.size());
        files_.push_back({pieces_.size(), 1});
        pieces_.push_back({load, size});
        tree_.add(std::move(file), tag);
    }
}

uint64_t IsoImage::volume_bytes() const {
    const uint8_t* d = tree_session().descriptor.data();
    // Volume space size in logical blocks times the block size, for example 1000 × 2048 = 2048000
    // bytes.
    return uint64_t(get_le32(d + kVdSpaceSize)) * descriptor_block_size(d);
}

std::vector<std::string> IsoImage::info_lines() const {
    const IsoSession& s = tree_session();
    const uint8_t* d = s.descriptor.data();
    std::vector<std::string> lines;
    std::string created;
    if (int64_t t = read_date17(d + kVdCreated)) {
        time_t tt = static_cast<time_t>(t);
        struct tm tm {};
        localtime_r(&tt, &tm);
        char buf[128];
        if (std::strftime(buf, sizeof buf, "%c", &tm)) created = buf;
    }
    // Always present, left empty when the creation date is unset or cannot be formatted. %c
    // formats the date in the current locale.
    lines.push_back("Created:\t" + created);
    std::string creator = get_text_field(d + kVdPreparerId, 128, s.joliet);
    if (!creator.empty()) lines.push_back("Creator:\t" + creator);
    std::string application = get_text_field(d + kVdApplicationId, 128, s.joliet);
    if (!application.empty()) lines.push_back("Application:\t" + application);
    // Reports the file's sector pitch, for example 2352 for raw images, not the logical block
    // size.
    lines.push_back("Block size:\t" + std::to_string(geometry_.pitch) + " bytes");
    return lines;
}

IsoImage::Reader::Reader(IsoImage* image, int32_t node) : image_(image) {
    const FSTreeNode& n = image->tree().node(node);
    int64_t tag = image->tree().tag(node);
    // Folders and nodes without a valid tag keep size 0, so every read answers 0.
    if (n.entry.is_directory() || tag < 0 || size_t(tag) >= image->files_.size()) return;
    first_piece_ = image->files_[size_t(tag)].first;
    piece_count_ = image->files_[size_t(tag)].count;
    for (size_t i = 0; i < piece_count_; ++i) size_ += image->pieces_[first_piece_ + i].bytes;
}

int IsoImage::Reader::seek(int64_t offset, int origin) {
    // The target is computed before the origin is checked, but an unknown origin is still refused.
    int64_t target = origin == kSeekSet ? offset : origin == kSeekCur ? pos_ + offset : size_ + offset;
    if (target < 0 || (origin != kSeekSet && origin != kSeekCur && origin != kSeekEnd)) {
        errno = EINVAL;
        return -1;
    }
    pos_ = target;
    return 0;
}

int64_t IsoImage::Reader::read(void* buf, size_t count) {
    // Reads never cross the file's end: count is clamped to the bytes left.
    if (pos_ >= size_ || count == 0) return 0;
    count = static_cast<size_t>(std::min<int64_t>(int64_t(count), size_ - pos_));
    uint8_t* out = static_cast<uint8_t*>(buf);
    size_t done = 0;
    while (done < count) {
        int64_t rel = pos_;
        // The piece holding pos_ is found by walking from the first piece. This terminates because
        // pos_ < size_, the sum of all piece sizes.
        size_t k = first_piece_;
        while (rel >= image_->pieces_[k].bytes) rel -= image_->pieces_[k++].bytes;
        const Piece& piece = image_->pieces_[k];
        int64_t offset = piece.offset + rel;
        size_t want = static_cast<size_t>(std::min<int64_t>(int64_t(count - done), piece.bytes - rel));
        size_t n;
        if (image_->geometry_.pitch == kSectorSize && want >= kSectorSize) {
            // Plain image: a long run reads straight into the caller's buffer.
            int64_t got = image_->read_data(offset, out + done, want);
            if (got <= 0) break;
            n = static_cast<size_t>(got);
        } else {
            // Raw images and short plain reads go one sector at a time. For example, offset 5000
            // is sector 2 at byte 904, so at most 1144 bytes come from that sector.
            int64_t sector = offset / kSectorSize;
            size_t within = static_cast<size_t>(offset % kSectorSize);
            n = std::min(want, size_t(kSectorSize) - within);
            if (sector != cached_sector_) {
                // The cache is cleared before reading, so a failed read cannot leave a mismatched
                // sector marked as cached.
                cached_sector_ = -1;
                int64_t got = image_->read_data(sector * kSectorSize, cache_.data(), kSectorSize);
                // A read that does not cover the wanted bytes ends the call. Bytes already
                // delivered are still answered.
                if (got < int64_t(within + n)) break;
                if (got == kSectorSize) cached_sector_ = sector; // a cut last sector is not kept
            }
            std::memcpy(out + done, cache_.data() + within, n);
        }
        done += n;
        pos_ += int64_t(n);
    }
    // Only a read that yields nothing at all is an error. A partial result is answered as a count.
    if (done == 0) {
        errno = EIO;
        return -1;
    }
    return static_cast<int64_t>(done);
}

} // namespace tp::fs::iso
