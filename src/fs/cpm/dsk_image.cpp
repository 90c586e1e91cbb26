/*
 * Parses a DSK image held in memory into per-track records whose sector slots point into the image
 * bytes, recognises the CP/M format from the first track's sector ids, and maps offsets on one
 * linear logical disk onto those sectors. load runs parse, which builds records_ and then calls
 * parse_track_at for each record and recognise once; read and write both go through at. records_
 * and its slots hold offsets into bytes_, and listed_lengths_ runs parallel to records_, so
 * save_extended can rebuild the container from the two. create_blank builds extended-container
 * bytes and passes them through load like any image.
 */
#include "fs/cpm/dsk_image.h"

#include <algorithm>
#include <cstring>

namespace tp::fs::cpm {

namespace {

// Parsing compares only the first 8 bytes of each identifier; saving writes all 34.
constexpr char kStandardId[] = "MV - CPCEMU Disk-File\r\nDisk-Info\r\n";
constexpr char kExtendedId[] = "EXTENDED CPC DSK File\r\nDisk-Info\r\n";
constexpr size_t kIdSize = 34;
constexpr size_t kHeaderSize = 256;
constexpr size_t kCreatorSize = 14;
constexpr uint32_t kMaxSavedTrack = 0xFF00; // the largest size a byte of the size table describes

// Little-endian: bytes 0x00 0x13 give 0x1300 = 4864.
unsigned le16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// The sector information list of a track header.
const uint8_t* sector_info(const uint8_t* header, int i) {
    // Entries are 8 bytes each: byte 2 is the sector id, 3 the size code, 6 and 7 the stated
    // length in extended images.
    return header + 24 + 8 * i;
}

int listed_count(const uint8_t* header) {
    // Header byte 21 is the listed count; the cap keeps slot indexes and listed entries within the
    // 29 that fit the header (24 + 29 × 8 = 256).
    return std::min<int>(header[21], kDskMaxSlots);
}

} // namespace

const char* dsk_format_name(int format) {
    static const char* const names[] = {"Data",      "Vendor",     "System",     "System2",    "ROMDOS D1",
                                        "ROMDOS D2", "ROMDOS D10", "ROMDOS D20", "ROMDOS D40", "Vortex"};
    return format >= 0 && format < 10 ? names[format] : "?";
}

std::unique_ptr<DskImage> DskImage::load(std::vector<uint8_t> bytes, bool from_file) {
    std::unique_ptr<DskImage> image(new DskImage);
    image->from_file_ = from_file;
    if (!image->parse(std::move(bytes))) return nullptr;
    return image;
}

bool DskImage::parse(std::vector<uint8_t> bytes) {
    // Since the minimum exceeds 256 bytes, the whole header can be read, including the size table,
    // which ends at byte 211 for 80 tracks × 2 sides.
    if (bytes.size() < kDskMinImageSize || bytes.size() > kDskMaxImageSize) return false;
    if (std::memcmp(bytes.data(), kStandardId, 8) == 0)
        subtype_ = kSubtypeStandard;
    else if (std::memcmp(bytes.data(), kExtendedId, 8) == 0)
        subtype_ = kSubtypeExtended;
    else
        return false;
    tracks_ = bytes[48];
    sides_ = bytes[49];
    if (sides_ > kDskMaxSides || tracks_ > kDskMaxTracks) return false;
    bytes_ = std::move(bytes);

    // Creator: up to 14 characters, trailing line ends removed; anything unprintable shows as '?'.
    std::string creator(reinterpret_cast<const char*>(&bytes_[kIdSize]), kCreatorSize);
    // The 14 bytes may hold a NUL; strlen cuts the text at the first one.
    creator.resize(std::strlen(creator.c_str()));
    while (!creator.empty() && (creator.back() == '\r' || creator.back() == '\n')) creator.pop_back();
    for (char& c : creator)
        if (uint8_t(c) < 32 || uint8_t(c) > 126) c = '?';
    creator_ = creator;

    const size_t count = size_t(tracks_) * sides_;
    records_.assign(count, DskTrack{});
    uint64_t offset = kHeaderSize;
    for (size_t i = 0; i < count; ++i) {
        // Standard images use one size, from bytes 50 and 51, for every record; extended ones have
        // one byte per record in units of 256. Example for a standard image of 10000 bytes with
        // size 4864: records start at 256, 5120 and 9984, and the third keeps only the 16 bytes
        // that remain.
        uint64_t size = subtype_ == kSubtypeStandard ? le16(&bytes_[50]) : uint64_t(bytes_[52 + i]) * 256;
        DskTrack& t = records_[i];
        if (size != 0 && offset < bytes_.size()) {
            t.offset = uint32_t(offset);
            t.size = uint32_t(std::min<uint64_t>(size, bytes_.size() - offset));
        }
        // Offsets advance even for records past the end, which keep size 0 and count as tracks
        // without data.
        offset += size;
    }
    if (subtype_ == kSubtypeExtended) {
        // Unformatted tracks at the end are not part of the disk. Whole tracks (both sides) are
        // dropped, so that a track with data on one side only keeps that data.
        auto empty_track = [&](int track) {
            // Record index is track × sides + side, the track-major order.
            for (int s = 0; s < sides_; ++s)
                if (records_[size_t(track) * sides_ + s].size != 0) return false;
            return true;
        };
        while (tracks_ > 0 && empty_track(tracks_ - 1)) --tracks_;
        records_.resize(size_t(tracks_) * sides_);
    }
    // Every record gets an entry, including records without a header, so save_extended can index
    // it by record.
    listed_lengths_.assign(records_.size(), {});
    for (size_t i = 0; i < records_.size(); ++i) parse_track_at(i);
    recognise();
    return true;
}

void DskImage::parse_track_at(size_t index) {
    DskTrack& t = records_[index];
    // A block shorter than the header has no slots and no listed lengths.
    if (t.size < kHeaderSize) return;
    const uint8_t* header = &bytes_[t.offset];
    const int count = listed_count(header);
    int smallest = 256;
    // Slots count from the smallest id: ids C1 to C9 listed in any interleave land in slots 0 to
    // 8.
    for (int i = 0; i < count; ++i) smallest = std::min<int>(smallest, sector_info(header, i)[2]);
    uint64_t data = t.offset + kHeaderSize;
    const uint64_t end = uint64_t(t.offset) + t.size;
    for (int i = 0; i < count; ++i) {
        const uint8_t* info = sector_info(header, i);
        unsigned length = subtype_ == kSubtypeExtended ? le16(info + 6) : 0;
        // A standard image, or a stated length of 0, falls back to size code × 256: code 2 gives
        // 512.
        if (length == 0) length = info[3] * 256u;
        // Lengths are kept for every listed entry, even for sectors that are not stored, so they
        // stay aligned with the header's entries.
        listed_lengths_[index].push_back(uint16_t(length));
        const int slot = info[2] - smallest;
        // Data follows in listed order, so data advances even for skipped sectors; a repeated id
        // overwrites the earlier slot.
        if (slot < kDskMaxSlots && length != 0 && data + length <= end)
            t.slots[slot] = DskSector{uint32_t(data), length};
        data += length;
    }
}

void DskImage::recognise() {
    // Everything is reset first, so an image without a usable first track ends unknown with zero
    // geometry, and at() then finds no sectors.
    format_ = kFormatUnknown;
    system_tracks_ = 0;
    block_size_ = 1024;
    directory_blocks_ = 0;
    sector_size_ = 0;
    sectors_per_track_ = 0;
    disk_bytes_ = 0;
    system_bytes_ = 0;
    if (records_.empty() || records_[0].size < kHeaderSize) return; // no first track

    const uint8_t* header = &bytes_[records_[0].offset];
    // Size code × 256 taken from the first track sets the sector size for the whole logical disk.
    sector_size_ = header[20] * 256;
    sectors_per_track_ = listed_count(header);
    if (sectors_per_track_ > 0 && sector_size_ > 0) {
        const int first = sector_info(header, 0)[2];
        const int second = sectors_per_track_ > 1 ? sector_info(header, 1)[2] : -1;
        // Ids 0x11, 0x21, 0x31 and 0x01 count only on two-sided disks with at least 80 tracks; for
        // 0x01 the second listed id separates Vortex from ROMDOS D1. The first test that matches
        // wins.
        const bool big = sides_ == 2 && tracks_ > 79;
        if (first >= 0xC1 && first <= 0xC9)
            format_ = kFormatData;
        else if (first == 0x41)
            format_ = kFormatSystem;
        else if (first == 0x51)
            format_ = kFormatRomdosD40;
        else if (first == 0x11 && big)
            format_ = kFormatRomdosD10;
        else if (first == 0x21 && big)
            format_ = kFormatRomdosD2;
        else if (first == 0x31 && big)
            format_ = kFormatRomdosD20;
        else if (first == 0x01 && big && (second == 2 || second == 3))
            format_ = kFormatVortex;
        else if (first == 0x01 && big && second == 6)
            format_ = kFormatRomdosD1;
    }

    int geometry_tracks = tracks_;
    switch (format_) {
    case kFormatData:
        directory_blocks_ = 2;
        break;
    case kFormatVendor:
    case kFormatSystem:
        system_tracks_ = 2;
        directory_blocks_ = 2;
        break;
    case kFormatRomdosD1:
    case kFormatRomdosD10:
        block_size_ = 2048;
        directory_blocks_ = 2;
        break;
    case kFormatRomdosD2:
    case kFormatRomdosD20:
        block_size_ = 2048;
        directory_blocks_ = 4;
        break;
    case kFormatRomdosD40:
        block_size_ = 2048;
        directory_blocks_ = 2;
        // Here the geometry uses 40 tracks whatever the container holds.
        geometry_tracks = 40;
        break;
    case kFormatVortex:
        system_tracks_ = 2;
        block_size_ = 2048;
        directory_blocks_ = 2;
        break;
    default: // unknown: the whole disk is system area, without a directory
        // block_size_ and directory_blocks_ keep their reset values of 1024 and 0.
        system_tracks_ = tracks_;
        break;
    }
    // Example for 40-track Data: 9 × 512 = 4608 bytes a track, 40 × 1 × 4608 = 184320; for System,
    // system_bytes is 2 × 4608 = 9216.
    disk_bytes_ = uint64_t(geometry_tracks) * sides_ * track_bytes();
    system_bytes_ = std::min<uint64_t>(uint64_t(system_tracks_) * track_bytes(), disk_bytes_);
}

uint8_t* DskImage::at(uint64_t offset, size_t* available) {
    const uint64_t tb = track_bytes();
    if (tb == 0 || offset >= disk_bytes_) return nullptr;
    // Example with 4608-byte tracks and 512-byte sectors: offset 10000 gives record 2, within 784,
    // slot 1, inner 272, and 240 bytes available. Logical sector k is slot k, whatever the listed
    // order.
    const uint64_t record = offset / tb, within = offset % tb;
    // disk_bytes can reach past the records, as with the fixed 40-track geometry, so the record
    // index needs its own check.
    if (record >= records_.size()) return nullptr;
    const DskSector& s = records_[record].slots[within / sector_size_];
    // An empty slot has length 0, so both empty and short sectors count as missing.
    if (s.length < unsigned(sector_size_)) return nullptr;
    const uint64_t inner = within % sector_size_;
    *available = sector_size_ - inner;
    return &bytes_[s.offset + inner];
}

bool DskImage::read(uint64_t offset, uint8_t* out, size_t n) const {
    // Each pass copies at most up to the end of the current sector.
    while (n > 0) {
        size_t available = 0;
        const uint8_t* p = const_cast<DskImage*>(this)->at(offset, &available);
        if (!p) return false;
        const size_t k = std::min(n, available);
        std::memcpy(out, p, k);
        out += k, offset += k, n -= k;
    }
    return true;
}

// Changes land directly in bytes_, where save_extended picks them up; records and slots stay as
// they are.
bool DskImage::write(uint64_t offset, const uint8_t* in, size_t n) {
    while (n > 0) {
        size_t available = 0;
        uint8_t* p = at(offset, &available);
        if (!p) return false;
        const size_t k = std::min(n, available);
        std::memcpy(p, in, k);
        in += k, offset += k, n -= k;
    }
    return true;
}

std::vector<uint8_t> DskImage::save_extended(const std::string& creator) const {
    std::vector<uint8_t> out(kHeaderSize, 0);
    std::memcpy(out.data(), kExtendedId, kIdSize);
    std::memcpy(&out[kIdSize], creator.data(), std::min(creator.size(), kCreatorSize));
    // These are the counts left after trailing empty tracks were dropped, so the size table
    // written here matches the records saved.
    out[48] = uint8_t(tracks_);
    out[49] = uint8_t(sides_);
    for (size_t i = 0; i < records_.size(); ++i) {
        const DskTrack& t = records_[i];
        if (t.size == 0) continue;
        const uint32_t size = std::min(t.size, kMaxSavedTrack);
        // Padded to whole 256-byte units: 4864 stays 4864 (table byte 19), 4870 becomes 5120 (byte
        // 20), with the extra bytes zero.
        const uint32_t padded = (size + 255) / 256 * 256;
        out[52 + i] = uint8_t(padded / 256);
        const size_t start = out.size();
        out.insert(out.end(), bytes_.begin() + t.offset, bytes_.begin() + t.offset + size);
        out.resize(start + padded, 0);
        // The extended container states every sector's length; a standard image left it to the
        // size code, so the lengths the sectors were read with are written in.
        if (size >= kHeaderSize) {
            for (size_t s = 0; s < listed_lengths_[i].size(); ++s) {
                uint8_t* info = &out[start + 24 + 8 * s];
                info[6] = uint8_t(listed_lengths_[i][s]);
                info[7] = uint8_t(listed_lengths_[i][s] >> 8);
            }
        }
    }
    return out;
}

std::unique_ptr<DskImage> DskImage::create_blank(int choice) {
    struct Layout {
        int tracks, sides;
        uint8_t ids[9];
    };
    static const Layout data40{40, 1, {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5}};
    static const Layout data42{42, 1, {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5}};
    static const Layout system{40, 1, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49}};
    static const Layout romdos_d1{80, 2, {0x01, 0x06, 0x02, 0x07, 0x03, 0x08, 0x04, 0x09, 0x05}};
    const Layout& l = choice == kBlankRomdosD1 ? romdos_d1
                      : choice == kBlankData42 ? data42
                      : choice == kBlankSystem ? system
                                               : data40;
    // 256 + 9 × 512 = 4864 bytes per track, so each size-table byte is 19.
    constexpr uint32_t kSector = 512, kTrack = kHeaderSize + 9 * kSector;

    std::vector<uint8_t> bytes(kHeaderSize, 0);
    std::memcpy(bytes.data(), kExtendedId, kIdSize);
    bytes[48] = uint8_t(l.tracks);
    bytes[49] = uint8_t(l.sides);
    for (int track = 0; track < l.tracks; ++track) {
        for (int side = 0; side < l.sides; ++side) {
            // The same track × sides + side order that parse reads back.
            bytes[52 + track * l.sides + side] = uint8_t(kTrack / 256);
            const size_t start = bytes.size();
            // The sector data is filled with 0xE5; the header part is then cleared and written
            // over.
            bytes.resize(start + kTrack, 0xE5);
            uint8_t* h = &bytes[start];
            std::memset(h, 0, kHeaderSize);
            std::memcpy(h, "Track-Info\r\n", 12);
            h[16] = uint8_t(track);
            h[17] = uint8_t(side);
            // Size code 2 makes recognise use 512-byte sectors; h[21] lists 9 sectors.
            h[20] = 2;
            h[21] = 9;
            h[22] = 0x4E;
            h[23] = 0xE5;
            // All 29 entries are written, but only the first 9 are listed; the rest carry id 0.
            for (int s = 0; s < kDskMaxSlots; ++s) {
                uint8_t* info = h + 24 + 8 * s;
                info[0] = uint8_t(track);
                info[1] = uint8_t(side);
                info[2] = s < 9 ? l.ids[s] : 0;
                info[3] = 2;
                info[6] = uint8_t(kSector);
                info[7] = uint8_t(kSector >> 8);
            }
        }
    }
    // from_file false means the image did not come from a container file, so a save does not ask
    // first.
    return load(std::move(bytes), false);
}

} // namespace tp::fs::cpm
