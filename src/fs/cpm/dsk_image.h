// DSK disk images ("MV - CPCEMU" standard and "EXTENDED" containers) as the emulators of 8-bit
// CP/M and AMSDOS machines write them, with the disk geometry and CP/M parameters of the format
// that the sector numbering reveals.
//
// The whole image lives in memory. Sectors are addressed two ways: by track record and slot (the
// sector id minus the smallest id of its track), and as one linear logical disk (track records in
// track-major order, each holding sectors_per_track sectors of sector_size bytes). The CP/M layer
// (cpm_fs.h) works on the linear disk only.
//
// Not thread-safe; one owner at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tp::fs::cpm {

inline constexpr size_t kDskMinImageSize = 257; // more than the 256-byte header
inline constexpr size_t kDskMaxImageSize = 860416;
inline constexpr int kDskMaxSlots = 29;
inline constexpr int kDskMaxTracks = 80;
inline constexpr int kDskMaxSides = 2;

// Formats by index; 1 and 3 are never recognised, they only have names.
enum DskFormat : int {
    kFormatUnknown = -1,
    kFormatData = 0,
    kFormatVendor = 1,
    kFormatSystem = 2,
    kFormatSystem2 = 3,
    kFormatRomdosD1 = 4,
    kFormatRomdosD2 = 5,
    kFormatRomdosD10 = 6,
    kFormatRomdosD20 = 7,
    kFormatRomdosD40 = 8,
    kFormatVortex = 9,
};
// "Data", "System", ... or "?" for an unknown index.
const char* dsk_format_name(int format);

// Choices of a blank image (the mount argument of a new container).
enum DskBlank : int { kBlankData40 = 0, kBlankRomdosD1 = 1, kBlankData42 = 2, kBlankSystem = 3 };

enum DskSubtype : int { kSubtypeStandard = 0, kSubtypeExtended = 1 };

struct DskSector {
    uint32_t offset = 0; // of the data in the image bytes
    uint32_t length = 0; // 0: the slot is empty
};

struct DskTrack {
    uint32_t offset = 0; // of the track block (256-byte header, then data) in the image bytes
    uint32_t size = 0;   // of the track block; 0: the track has no data
    std::array<DskSector, kDskMaxSlots> slots{};
};

class DskImage {
  public:
    // Parses an image. Answers nullptr when it is no DSK image: 256 bytes or less, more than
    // kDskMaxImageSize, an unknown identifier, more than 2 sides or more than 80 tracks.
    // `from_file` tells whether it came from a container file (saving then asks first).
    static std::unique_ptr<DskImage> load(std::vector<uint8_t> bytes, bool from_file = true);
    // A freshly formatted image (sectors filled with 0xE5) of one of the DskBlank choices;
    // any other value gives the 40-track Data format.
    static std::unique_ptr<DskImage> create_blank(int choice);

    // The image in the EXTENDED container: every track record with data as it is (actual sector
    // lengths filled in, padded to a multiple of 256 bytes), `creator` in the header.
    std::vector<uint8_t> save_extended(const std::string& creator) const;

    int subtype() const { return subtype_; }
    bool from_file() const { return from_file_; }
    int tracks() const { return tracks_; } // of the container (after dropping empty trailing tracks)
    int sides() const { return sides_; }
    const std::string& creator() const { return creator_; }
    int format() const { return format_; }
    // Track records in track-major order (track 0 side 0, track 0 side 1, ...).
    const std::vector<DskTrack>& track_records() const { return records_; }

    // Geometry of the logical disk, from the first track.
    int sector_size() const { return sector_size_; }
    int sectors_per_track() const { return sectors_per_track_; }
    uint64_t track_bytes() const { return uint64_t(sector_size_) * sectors_per_track_; }
    uint64_t disk_bytes() const { return disk_bytes_; }

    // CP/M parameters of the format.
    int system_tracks() const { return system_tracks_; }
    int block_size() const { return block_size_; }
    int directory_blocks() const { return directory_blocks_; }
    uint64_t system_bytes() const { return system_bytes_; }

    // Copies `n` bytes of the logical disk at `offset`. Answers false at the first sector that is
    // missing (or shorter than sector_size); the bytes before it are copied.
    bool read(uint64_t offset, uint8_t* out, size_t n) const;
    // Writes likewise; false at the first missing sector, the bytes before it stay written.
    bool write(uint64_t offset, const uint8_t* in, size_t n);
    // The image bytes at `offset` of the logical disk and how many follow in the same sector;
    // nullptr when the sector is missing.
    uint8_t* at(uint64_t offset, size_t* available);

  private:
    DskImage() = default;
    bool parse(std::vector<uint8_t> bytes);
    void parse_track_at(size_t index);
    void recognise();

    std::vector<uint8_t> bytes_;
    std::vector<DskTrack> records_;
    std::vector<std::vector<uint16_t>> listed_lengths_; // per record: lengths of the listed sectors
    int subtype_ = kSubtypeExtended;
    bool from_file_ = true;
    int tracks_ = 0;
    int sides_ = 0;
    std::string creator_;
    int format_ = kFormatUnknown;
    int sector_size_ = 0;
    int sectors_per_track_ = 0;
    uint64_t disk_bytes_ = 0;
    int system_tracks_ = 0;
    int block_size_ = 1024;
    int directory_blocks_ = 0;
    uint64_t system_bytes_ = 0;
};

} // namespace tp::fs::cpm
