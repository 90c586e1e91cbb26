/*
 * Models a CP/M file system on a DskImage. The constructor derives the block geometry,
 * read_directory groups the 32-byte directory entries into CpmFile records by user and name, and a
 * bitmap of used blocks is rebuilt from the entries whenever entries are freed. Edits go straight
 * into the directory entries and set modified_. CpmReader maps file positions to image offsets
 * through block_offsets. CpmWriter buffers one block, hands full blocks and then the last partial
 * one to write_block in order, and its writing flag makes create, rename and remove answer EBUSY.
 */
#include "fs/cpm/cpm_fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace tp::fs::cpm {

namespace {

// A user byte of 0xE5 marks a free directory entry; release_entry writes it and take_free_entry
// looks for it.
constexpr uint8_t kFree = 0xE5;
constexpr int kRecord = 128;
constexpr int kMaxUser = 15;
// Entry fields.
constexpr int kUser = 0, kName = 1, kExtent = 12, kS1 = 13, kS2 = 14, kRecords = 15, kAlloc = 16;

int fail(int error) {
    errno = error;
    return -1;
}

// Normalised attributes: hidden or system sets both; read-only stays.
uint32_t normalise(uint32_t attributes) {
    // If any bit of the hidden/system mask is set the whole mask is set; then every bit except
    // read-only and that mask is dropped.
    if (attributes & kCpmHiddenSystem) attributes |= kCpmHiddenSystem;
    return attributes & (kCpmReadOnly | kCpmHiddenSystem);
}

uint32_t entry_attributes(const uint8_t* e) {
    uint32_t a = 0;
    if (e[kName + kReadOnlyByte] & kAttrBit) a |= kCpmReadOnly;
    if (e[kName + kSystemByte] & kAttrBit) a |= kCpmHiddenSystem;
    return a;
}

// Only the top bit of each attribute name byte changes; its 7-bit character stays.
void put_attributes(uint8_t* e, uint32_t attributes) {
    auto set = [&](int i, bool on) {
        e[kName + i] = uint8_t((e[kName + i] & 0x7F) | (on ? kAttrBit : 0));
    };
    set(kReadOnlyByte, attributes & kCpmReadOnly);
    set(kSystemByte, attributes & kCpmHiddenSystem);
}

// Order of a file's entries: the extent number, its high part in S2.
uint32_t extent_key(const uint8_t* e) {
    // set_extent keeps the low five bits of the extent number in the extent byte and the rest in
    // S2, so extent 37 reads back as 1 × 32 + 5.
    return uint32_t(e[kS2]) * 32 + e[kExtent];
}

// For example, 182272 bytes give "Capacity:\t182272 bytes (178K)".
std::string kilo_line(const char* label, uint64_t bytes) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s:\t%6llu bytes (%3lluK)", label, (unsigned long long)bytes,
                  (unsigned long long)((bytes + 1023) / 1024));
    return buf;
}

} // namespace

std::string CpmFile::listed_name() const {
    // User 0 files show their bare name; other users get a prefix, as in 3/GAME.BAS.
    return user == 0 ? name : std::to_string(user) + "/" + name;
}

CpmFs::CpmFs(std::unique_ptr<DskImage> image, bool read_only) : image_(std::move(image)), read_only_(read_only) {
    const DskImage& im = *image_;
    // Only the data area after the system tracks holds blocks. With more than 255 blocks of 2048
    // bytes, an entry holds 8 16-bit block numbers; otherwise it holds 16 8-bit ones.
    const uint64_t data_bytes = im.disk_bytes() - im.system_bytes();
    const uint64_t blocks = data_bytes / im.block_size();
    slots_per_entry_ = blocks > 255 && im.block_size() == 2048 ? 8 : 16;
    // 8-bit block numbers reach 255 blocks; anything beyond cannot be used.
    data_blocks_ = uint32_t(std::min<uint64_t>(blocks, slots_per_entry_ == 16 ? 256 : 65536));
    // Logical extents per entry, minus one. 16 slots of 1024 bytes hold 16384 bytes, which is one
    // extent of 128 records, so the mask is 0; 16 slots of 2048 bytes give a mask of 1.
    extent_mask_ = std::max(1, slots_per_entry_ * im.block_size() / (kRecord * kRecord)) - 1;
    // Each directory entry is 32 bytes, so 2 directory blocks of 1024 bytes hold 64 entries.
    entry_count_ = uint32_t(uint64_t(im.directory_blocks()) * im.block_size() / 32);
    read_directory();
    // Blocks of entries that could not be read are missing from the bitmap and could be handed out
    // again, so the image is made read-only.
    if (!directory_complete_) read_only_ = true;
}

void CpmFs::read_directory() {
    DskImage& im = *image_;
    if (im.system_tracks() > 0) {
        auto f = std::make_unique<CpmFile>();
        // The system tracks appear as a read-only pseudo-file that comes first in files_; create
        // relies on this through files_.front().
        f->name = kSystemTracksName;
        f->attributes = kCpmReadOnly | kCpmHiddenSystem;
        f->size = int64_t(im.system_bytes());
        f->system_tracks = true;
        files_.push_back(std::move(f));
    }
    // The directory may run over several tracks (ROMDOS D2 and D20): it is read as the first
    // blocks of the data area, wherever they lie.
    if (im.system_bytes() < im.disk_bytes()) {
        for (uint32_t i = 0; i < entry_count_; ++i) {
            size_t available = 0;
            // Entries are kept as the pointers that at() answers, and every later edit through
            // entry() writes through them. An entry the image cannot supply whole marks the
            // directory incomplete.
            uint8_t* p = im.at(im.system_bytes() + uint64_t(i) * 32, &available);
            if (p && available >= 32)
                directory_.push_back(p);
            else
                directory_complete_ = false;
        }
    }
    for (uint32_t i = 0; i < directory_.size(); ++i) {
        uint8_t* e = entry(i);
        // A user byte above 15 also skips free entries (0xE5). An entry whose extent byte is not
        // below the entry count is skipped too.
        if (e[kUser] > kMaxUser || e[kExtent] >= entry_count_) continue;
        repair_name(e + kName);
        CpmFile* file = nullptr;
        // An entry joins the file that already has this user and name, compared against that
        // file's first-seen entry; otherwise a new file is added.
        for (auto& f : files_)
            if (!f->system_tracks && f->user == e[kUser] && same_name(entry(f->entries[0]) + kName, e + kName)) {
                file = f.get();
                break;
            }
        if (!file) {
            files_.push_back(std::make_unique<CpmFile>());
            file = files_.back().get();
            file->user = e[kUser];
            file->name = display_name(e + kName);
        }
        file->entries.push_back(i);
    }
    for (auto& f : files_) {
        if (f->system_tracks) continue;
        // Sorting by extent_key puts the entries in file order. After that, entries[0] is the
        // lowest extent: its attributes count, and truncate keeps its prefix.
        std::stable_sort(f->entries.begin(), f->entries.end(),
                         [&](uint32_t a, uint32_t b) { return extent_key(entry(a)) < extent_key(entry(b)); });
        f->attributes = entry_attributes(entry(f->entries[0]));
        for (uint32_t i : f->entries) f->size += entry_bytes(entry(i));
    }
    rebuild_bitmap();
}

void CpmFs::rebuild_bitmap() {
    bitmap_.assign(data_blocks_, false);
    // Block numbers start at the data area, so the directory's own blocks come first and are
    // always marked used. A slot of 0 means unused, which never frees block 0.
    for (uint32_t b = 0; b < uint32_t(image_->directory_blocks()) && b < data_blocks_; ++b) bitmap_[b] = true;
    // Every entry in use keeps its blocks, whatever its record count says: blocks are only
    // handed out when nothing may still point at them.
    for (uint8_t* e : directory_) {
        // Only the 0xE5 marker counts as free here, so entries that read_directory skipped still
        // hold their blocks.
        if (e[kUser] == kFree) continue;
        for (int s = 0; s < slots_per_entry_; ++s) {
            uint32_t b = slot(e, s);
            if (b != 0 && b < data_blocks_) bitmap_[b] = true;
        }
    }
}

int64_t CpmFs::entry_bytes(const uint8_t* e) const {
    // Worked example: mask 1, extent byte 3 and record count 64 give (3 & 1) × 128 + 64 = 192
    // records, or 24576 bytes. A record count above 128 is capped.
    const int64_t records = int64_t(e[kExtent] & extent_mask_) * kRecord + std::min<int>(e[kRecords], kRecord);
    return records * kRecord;
}

uint32_t CpmFs::slot(const uint8_t* e, int i) const {
    // 16-bit block numbers are little-endian pairs.
    return slots_per_entry_ == 16 ? e[kAlloc + i] : uint32_t(e[kAlloc + 2 * i] | (e[kAlloc + 2 * i + 1] << 8));
}

void CpmFs::set_slot(uint8_t* e, int i, uint32_t block) const {
    if (slots_per_entry_ == 16) {
        e[kAlloc + i] = uint8_t(block);
    } else {
        e[kAlloc + 2 * i] = uint8_t(block);
        e[kAlloc + 2 * i + 1] = uint8_t(block >> 8);
    }
}

// An entry holds (extent mask + 1) logical extents of 128 records; its extent number is that of
// its last logical extent in use and the record count that of the records in it.
void CpmFs::set_extent(uint8_t* e, uint32_t entry_index, uint32_t records) const {
    // Example with mask 1: entry 2 holding 200 records gets last = 1, extent 5 and a record byte
    // of 72. Zero records give the entry's first extent with a count of 0.
    const uint32_t last = records == 0 ? 0 : (records - 1) / kRecord;
    const uint32_t extent = entry_index * (extent_mask_ + 1) + last;
    e[kExtent] = uint8_t(extent & 0x1F);
    e[kS2] = uint8_t(extent >> 5);
    e[kRecords] = uint8_t(records - last * kRecord);
}

std::set<int> CpmFs::user_folders() const {
    std::set<int> users = made_folders_;
    for (auto& f : files_)
        if (f->user != 0) users.insert(f->user);
    users.erase(0);
    return users;
}

bool CpmFs::split_path(const std::string& path, int* user, std::string* name) {
    // Leading and trailing slashes are dropped. "/3/GAME.BAS/" gives user 3 and GAME.BAS, and
    // "GAME.BAS" gives user 0. The split fails on a prefix that is not one or two digits, a user
    // above 15 or a second slash.
    size_t begin = path.find_first_not_of('/');
    if (begin == std::string::npos) begin = path.size();
    size_t end = path.find_last_not_of('/');
    std::string p = end == std::string::npos ? std::string() : path.substr(begin, end + 1 - begin);
    size_t slash = p.find('/');
    *user = 0;
    if (slash == std::string::npos) {
        *name = p;
        return true;
    }
    std::string prefix = p.substr(0, slash);
    if (prefix.empty() || prefix.size() > 2 || prefix.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *user = std::stoi(prefix);
    *name = p.substr(slash + 1);
    return *user <= kMaxUser && name->find('/') == std::string::npos;
}

CpmFile* CpmFs::find(const std::string& path) {
    int user = 0;
    std::string name;
    if (!split_path(path, &user, &name) || name.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    const std::string converted = convert_name(name);
    for (auto& f : files_) {
        if (f->system_tracks) {
            if (user == 0 && name == kSystemTracksName) return f.get();
            continue;
        }
        if (f->user == user && (strcasecmp(f->name.c_str(), name.c_str()) == 0 || f->name == converted))
            return f.get();
    }
    errno = ENOENT;
    return nullptr;
}

int CpmFs::folder_user(const std::string& path) {
    int user = 0;
    std::string name;
    if (!split_path(path, &user, &name)) return -1;
    // A path with a user prefix names a folder only when nothing follows the prefix.
    if (user != 0) return name.empty() ? user : -1;
    // A bare number names the folder of that user.
    if (name.empty() || name.size() > 2 || name.find_first_not_of("0123456789") != std::string::npos) return -1;
    user = std::stoi(name);
    return user <= kMaxUser ? user : -1;
}

bool CpmFs::is_folder(const std::string& path) const {
    return folder_user(path) > 0;
}

int CpmFs::check_writable() const {
    return read_only_ ? fail(EROFS) : 0;
}

// Answers the first free entry in directory order, or -1 with ENOSPC. The entry is not marked as
// taken, so callers fill it before the next search.
int64_t CpmFs::take_free_entry() {
    for (uint32_t i = 0; i < directory_.size(); ++i)
        if (entry(i)[kUser] == kFree) return i;
    return fail(ENOSPC);
}

// Unlike an entry, the block is marked in the bitmap at once.
int64_t CpmFs::take_free_block() {
    for (uint32_t b = 0; b < data_blocks_; ++b)
        if (!bitmap_[b]) {
            bitmap_[b] = true;
            return b;
        }
    return fail(ENOSPC);
}

void CpmFs::release_entry(uint8_t* e) {
    // The blocks become free only when rebuild_bitmap next runs.
    e[kUser] = kFree;
    e[kExtent] = kFree;
    std::memset(e + kAlloc, 0, 16);
}

CpmFile* CpmFs::create(const std::string& path, uint32_t attributes) {
    if (check_writable() != 0) return nullptr;
    int user = 0;
    std::string name;
    if (!split_path(path, &user, &name) || name.empty()) {
        errno = EINVAL;
        return nullptr;
    }
    if (user == 0 && name == kSystemTracksName) {
        // Creating the system tracks hands back the pseudo-file; its data then goes through
        // write_system.
        CpmFile* sys = image_->system_tracks() > 0 ? files_.front().get() : nullptr;
        if (!sys) errno = EPERM;
        if (sys) modified_ = true;
        return sys;
    }
    CpmFile* file = find(path);
    if (file) {
        // An existing file is emptied in place, keeping its user and name, unless a CpmWriter
        // holds it.
        if (file->writing) {
            errno = EBUSY;
            return nullptr;
        }
        if (truncate(*file) != 0) return nullptr;
    } else {
        const std::string converted = convert_name(name);
        // At the root, a name such as "5" would read back as the folder of user 5, so it is
        // refused with EISDIR.
        if (converted.empty() || (user == 0 && folder_user(converted) >= 0)) {
            // Nothing left of the name, or a name that the root shows as a user folder.
            errno = converted.empty() ? EINVAL : EISDIR;
            return nullptr;
        }
        const int64_t index = take_free_entry();
        if (index < 0) return nullptr;
        uint8_t* e = entry(uint32_t(index));
        std::memset(e, 0, 32);
        e[kUser] = uint8_t(user);
        const CpmName n = name_bytes(converted);
        std::memcpy(e + kName, n.data(), n.size());
        files_.push_back(std::make_unique<CpmFile>());
        file = files_.back().get();
        file->user = user;
        file->name = display_name(e + kName);
        file->entries.push_back(uint32_t(index));
    }
    // Only the first entry needs the attributes here, because after truncate or creation the file
    // has exactly one entry.
    file->attributes = normalise(attributes);
    put_attributes(entry(file->entries[0]), file->attributes);
    modified_ = true;
    return file;
}

int CpmFs::truncate(CpmFile& file) {
    if (check_writable() != 0) return -1;
    if (file.system_tracks) return 0;
    uint8_t first[32];
    // The first 12 bytes of the lowest extent (user, and name with its attribute bits) survive.
    // Extent, S1, S2, record count and blocks start at zero.
    std::memcpy(first, entry(file.entries[0]), 32);
    for (uint32_t i : file.entries) release_entry(entry(i));
    file.entries.clear();
    // The bitmap is rebuilt before an entry is taken, so the freed blocks are available again. The
    // entry taken may differ from the old one.
    rebuild_bitmap();
    const int64_t index = take_free_entry(); // there is one: the file had at least one entry
    uint8_t* e = entry(uint32_t(index));
    std::memset(e, 0, 32);
    std::memcpy(e, first, kExtent);
    file.entries.push_back(uint32_t(index));
    file.size = 0;
    modified_ = true;
    return 0;
}

int CpmFs::write_block(CpmFile& file, uint32_t index, const uint8_t* data, size_t length) {
    if (check_writable() != 0) return -1;
    const int bs = image_->block_size();
    // Example: with 16 slots, block 20 of the file lives in entry 1, slot 4. Blocks come in order,
    // and length must not exceed one block, since the buffer below is at most one block.
    const uint32_t e_index = index / slots_per_entry_, s = index % slots_per_entry_;
    const uint32_t full_records = (extent_mask_ + 1) * kRecord;
    while (file.entries.size() <= e_index) {
        uint8_t* last = entry(file.entries.back());
        const int64_t free = take_free_entry();
        if (free < 0) return -1;
        // Before a new entry is chained, the previous one is marked full ((mask + 1) × 128
        // records). The new entry copies its user, name and attributes, with no blocks and 0
        // records.
        set_extent(last, uint32_t(file.entries.size() - 1), full_records);
        uint8_t* e = entry(uint32_t(free));
        std::memcpy(e, last, 32);
        e[kS1] = 0;
        std::memset(e + kAlloc, 0, 16);
        set_extent(e, uint32_t(file.entries.size()), 0);
        file.entries.push_back(uint32_t(free));
    }
    uint8_t* e = entry(file.entries[e_index]);
    uint32_t block = slot(e, int(s));
    // A slot that is empty, or that points beyond the disk, gets a fresh block.
    if (block == 0 || block >= data_blocks_) {
        const int64_t b = take_free_block();
        if (b < 0) return -1;
        block = uint32_t(b);
        set_slot(e, int(s), block);
    }
    // Whole sectors are written; the tail of the last one is padded with 0x1A (CP/M's end of text).
    const size_t sector = size_t(image_->sector_size());
    // Example: 700 bytes in 512-byte sectors write 1024 bytes, 324 of them 0x1A.
    const size_t padded = std::min<size_t>(bs, (length + sector - 1) / sector * sector);
    std::vector<uint8_t> buf(padded, 0x1A);
    std::memcpy(buf.data(), data, length);
    const uint64_t offset = image_->system_bytes() + uint64_t(block) * bs;
    if (!image_->write(offset, buf.data(), buf.size())) return fail(EIO);
    const uint64_t in_entry = uint64_t(s) * bs + length;
    // Example: slot 4, 1024-byte blocks and 700 bytes give 4796 bytes in the entry, or 38 records.
    // The entry's extent and record count describe the last block written.
    set_extent(e, e_index, uint32_t((in_entry + kRecord - 1) / kRecord));
    // The exact length for this session; read again from the directory it is whole records.
    file.size = int64_t(in_entry) + int64_t(e_index) * bs * slots_per_entry_;
    return 0;
}

int CpmFs::write_system(uint64_t offset, const uint8_t* data, size_t length) {
    if (check_writable() != 0) return -1;
    // The system area has a fixed size, and a write past its end answers ENOSPC.
    if (offset + length > image_->system_bytes()) return fail(ENOSPC);
    return image_->write(offset, data, length) ? 0 : fail(EIO);
}

std::vector<uint64_t> CpmFs::block_offsets(const CpmFile& file) const {
    std::vector<uint64_t> out;
    for (uint32_t i : file.entries)
        for (int s = 0; s < slots_per_entry_; ++s) {
            const uint32_t b = slot(entry(i), s);
            if (b == 0) continue;
            // Element i is the file's i-th block, in entry and slot order. Empty slots add
            // nothing, and numbers beyond the data area become kBlockBeyondDisk so that CpmReader
            // can report them.
            out.push_back(b < data_blocks_ ? image_->system_bytes() + uint64_t(b) * block_size() : kBlockBeyondDisk);
        }
    return out;
}

int CpmFs::rename(const std::string& from, const std::string& to) {
    if (check_writable() != 0) return -1;
    if (is_folder(from)) return rename_folder(folder_user(from), to);
    CpmFile* file = find(from);
    if (!file) return -1;
    if (file->system_tracks) return fail(EPERM);
    if (file->writing) return fail(EBUSY);
    int user = 0;
    std::string name;
    if (!split_path(to, &user, &name)) return fail(EINVAL);
    const std::string converted = convert_name(name);
    if (converted.empty()) return fail(EINVAL);
    if (user == 0 && folder_user(converted) >= 0) return fail(EISDIR);
    CpmFile* other = find(to);
    // Finding the same file under the new name, as when only the case changes, is no clash.
    if (other && other != file) return fail(EEXIST);
    const CpmName n = name_bytes(converted);
    for (uint32_t i : file->entries) {
        uint8_t* e = entry(i);
        e[kUser] = uint8_t(user);
        // Each entry keeps its own attribute top bits; only the 7-bit characters are replaced.
        for (int k = 0; k < 11; ++k) e[kName + k] = uint8_t((e[kName + k] & kAttrBit) | n[k]);
    }
    file->user = user;
    file->name = display_name(entry(file->entries[0]) + kName);
    modified_ = true;
    return 0;
}

// A user area moves as a whole: its files take the new user number. The target must not exist
// yet (the root, user 0, always does).
int CpmFs::rename_folder(int from_user, const std::string& to) {
    // Reached only through rename, which has already checked for read-only. Every file is checked
    // for a writer before any entry changes, so EBUSY leaves the area untouched.
    const int to_user = folder_user(to);
    if (to_user < 0) return fail(EINVAL);
    if (to_user == from_user) return 0;
    if (to_user == 0 || user_folders().count(to_user)) return fail(EEXIST);
    for (auto& f : files_)
        if (f->user == from_user && f->writing) return fail(EBUSY);
    for (auto& f : files_) {
        if (f->user != from_user) continue;
        for (uint32_t i : f->entries) entry(i)[kUser] = uint8_t(to_user);
        f->user = to_user;
    }
    made_folders_.erase(from_user);
    made_folders_.insert(to_user);
    modified_ = true;
    return 0;
}

int CpmFs::remove(const std::string& path) {
    if (check_writable() != 0) return -1;
    if (is_folder(path)) {
        const int user = folder_user(path);
        // A user area can only be removed when no file carries its number. A folder without files
        // exists only in made_folders_.
        for (auto& f : files_)
            if (f->user == user) return fail(ENOTEMPTY);
        made_folders_.erase(user);
        modified_ = true;
        return 0;
    }
    CpmFile* file = find(path);
    if (!file) return -1;
    if (file->system_tracks) return fail(EPERM);
    if (file->writing) return fail(EBUSY);
    for (uint32_t i : file->entries) release_entry(entry(i));
    // Erasing destroys the CpmFile, so pointers to it from find are no longer valid.
    files_.erase(std::find_if(files_.begin(), files_.end(), [&](auto& f) { return f.get() == file; }));
    rebuild_bitmap();
    modified_ = true;
    return 0;
}

int CpmFs::set_attr(const std::string& path, uint32_t attributes) {
    if (check_writable() != 0) return -1;
    if (is_folder(path)) return 0; // user areas have no attributes
    CpmFile* file = find(path);
    if (!file) return -1;
    if (file->system_tracks) return fail(EPERM);
    file->attributes = normalise(attributes);
    for (uint32_t i : file->entries) put_attributes(entry(i), file->attributes);
    modified_ = true;
    return 0;
}

int CpmFs::make_dir(const std::string& path) {
    if (check_writable() != 0) return -1;
    // Any folder number up to 15 is accepted, including one that already exists. User 0 is stored,
    // but user_folders never lists it.
    const int user = folder_user(path);
    if (user < 0) return fail(EINVAL);
    made_folders_.insert(user);
    modified_ = true;
    return 0;
}

uint64_t CpmFs::capacity() const {
    const uint32_t dir = uint32_t(image_->directory_blocks());
    // The directory blocks hold no file data: 180 data blocks of 1024 bytes with 2 directory
    // blocks give 182272 bytes.
    return data_blocks_ > dir ? uint64_t(block_size()) * (data_blocks_ - dir) : 0;
}

uint64_t CpmFs::free_bytes() const {
    // Directory blocks are marked used in the bitmap, so they never count as free bytes.
    return uint64_t(block_size()) * std::count(bitmap_.begin(), bitmap_.end(), false);
}

int CpmFs::test() const {
    int flags = 0;
    const auto& records = image_->track_records();
    const size_t first_records = std::min<size_t>(image_->tracks(), records.size());
    // Only tracks within the image's track count are compared, each against track 0.
    for (size_t i = 1; i < first_records; ++i)
        if (records[i].size != records[0].size) flags |= kWarnUnevenTracks;
    for (auto& f : files_) {
        if (is_incompatible_name(f->name)) flags |= kWarnBadNames;
        // Any file of at least 76800 bytes sets the flag.
        if (f->size >= 76800) flags |= kWarnLargeFiles;
    }
    return flags;
}

std::string CpmFs::warning_text(int flags) {
    std::string text;
    // Flags are named in a fixed order and joined by commas without spaces, as in "uneven
    // tracksizes,large files".
    auto add = [&](int flag, const char* what) {
        if (!(flags & flag)) return;
        if (!text.empty()) text += ",";
        text += what;
    };
    add(kWarnUnevenTracks, "uneven tracksizes");
    add(kWarnBadNames, "bad/incompatible filename(s)");
    add(kWarnLargeFiles, "large files");
    return text;
}

std::string CpmFs::format_text() const {
    return std::string(dsk_format_name(image_->format())) + "/" + std::to_string(image_->tracks()) + "/" +
           (image_->sides() == 2 ? "DS" : "SS");
}

std::vector<std::string> CpmFs::info_lines(bool details, bool file_list) const {
    std::vector<std::string> lines;
    char buf[128];
    // The file list replaces the disk description: a heading, then one line per file, including
    // the system-tracks pseudo-file.
    if (file_list) {
        lines.push_back("CP/M Info:");
        for (auto& f : files_) {
            std::snprintf(buf, sizeof buf, "%s:\tLength = %5lld", f->listed_name().c_str(), (long long)f->size);
            lines.push_back(buf);
        }
        return lines;
    }
    lines.push_back(std::string("Subtype:\tdsk - ") +
                    (image_->subtype() == kSubtypeStandard ? "std" : "ext"));
    lines.push_back("Format:\t" + format_text());
    if (!image_->creator().empty()) lines.push_back("Creator:\t" + image_->creator());
    if (!details) return lines;
    lines.push_back("Systemtracks:\t" + std::to_string(image_->system_tracks()));
    const int flags = test();
    if (flags) lines.push_back("Integrity:\t" + warning_text(flags));
    lines.push_back(kilo_line("Capacity", capacity()));
    lines.push_back(kilo_line("Bytes free", free_bytes()));
    lines.push_back("Files:\t" + std::to_string(files_.size()));
    const auto& records = image_->track_records();
    const int count = int(std::min<size_t>(image_->tracks(), records.size()));
    // Tracks are listed one by one only when test found uneven sizes; otherwise one line gives
    // track 0's size for the whole range.
    if (flags & kWarnUnevenTracks) {
        for (int i = 0; i < count; ++i) {
            std::snprintf(buf, sizeof buf, "Track %2d:\t0x%04X bytes", i, records[i].size);
            lines.push_back(buf);
        }
    } else if (count > 0) {
        std::snprintf(buf, sizeof buf, "Track 0..%2d:\t0x%04X bytes", count - 1, records[0].size);
        lines.push_back(buf);
    }
    return lines;
}

CpmReader::CpmReader(CpmFs& fs, const CpmFile& file)
    : image_(&fs.image()), contiguous_(file.system_tracks), block_size_(fs.block_size()), size_(file.size) {
    if (!contiguous_) blocks_ = fs.block_offsets(file);
}

int64_t CpmReader::read(int64_t pos, uint8_t* out, size_t n) {
    // Reading at or past the size answers 0, and n is clipped to the size. A size read from the
    // directory is whole records, so it may cover padding.
    if (pos < 0 || pos >= size_) return 0;
    n = size_t(std::min<int64_t>(int64_t(n), size_ - pos));
    size_t done = 0;
    while (done < n) {
        const int64_t at = pos + int64_t(done);
        uint64_t offset = 0;
        size_t k = n - done;
        if (contiguous_) {
            offset = base_ + uint64_t(at);
        } else {
            // Example with 1024-byte blocks: position 2500 is block 2, byte 452, and at most 572
            // bytes come from that block in this step.
            const uint64_t index = uint64_t(at) / block_size_, inner = uint64_t(at) % block_size_;
            if (index >= blocks_.size()) return fail("the directory holds fewer blocks than the file's size");
            if (blocks_[index] == CpmFs::kBlockBeyondDisk) return fail("Attempting to access block beyond end of disk");
            offset = blocks_[index] + inner;
            k = std::min<size_t>(k, size_t(block_size_ - inner));
        }
        if (!image_->read(offset, out + done, k)) return fail("sector missing from the image");
        done += k;
    }
    return int64_t(done);
}

int64_t CpmReader::fail(const char* why) {
    // The reason stays in failure_ for the caller, and errno is set to EIO.
    failure_ = why;
    errno = EIO;
    return -1;
}

CpmWriter::CpmWriter(CpmFs& fs, CpmFile& file) : fs_(fs), file_(file), block_(size_t(fs.block_size())) {
    // While this flag is set, create, rename, remove and a rename of this file's user folder all
    // answer EBUSY.
    file_.writing = true;
}

CpmWriter::~CpmWriter() {
    file_.writing = false;
}

int CpmWriter::flush() {
    // write_block stores the buffer as block index_ of the file. After a failure, every later
    // write and finish fails.
    if (fs_.write_block(file_, index_, block_.data(), fill_) != 0) {
        failed_ = true;
        return -1;
    }
    ++index_;
    fill_ = 0;
    return 0;
}

int64_t CpmWriter::write(const uint8_t* data, size_t n) {
    if (failed_ || finished_) return fail(EIO);
    // System tracks take the bytes directly at the current position, without buffering.
    if (file_.system_tracks) {
        if (fs_.write_system(uint64_t(position_), data, n) != 0) return -1;
        position_ += int64_t(n);
        return int64_t(n);
    }
    size_t done = 0;
    while (done < n) {
        const size_t k = std::min(n - done, block_.size() - fill_);
        std::memcpy(block_.data() + fill_, data + done, k);
        fill_ += k;
        done += k;
        // A full block goes out at once; a partial one waits for more data or for finish.
        if (fill_ == block_.size() && flush() != 0) return -1;
    }
    position_ += int64_t(n);
    return int64_t(n);
}

int CpmWriter::finish() {
    if (finished_) return 0;
    finished_ = true;
    if (failed_) return fail(EIO);
    // The last, partial block is written only here, so without finish it is never stored. A second
    // call answers 0.
    return fill_ > 0 ? flush() : 0;
}

} // namespace tp::fs::cpm
