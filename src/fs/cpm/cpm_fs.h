// The CP/M file system on a DSK image: directory, file list, allocation bitmap, and reading and
// writing files block by block.
//
// Folders are user numbers: a path is "NAME.EXT" for user 0 or "N/NAME.EXT" for user N (0..15).
// Everything changes the image in memory only; the owner saves it (DskImage::save_extended).
// Operations answer 0 / a count, or -1 with errno set: ENOENT (no such file), EROFS (read-only),
// ENOSPC (directory or disk full), EIO (missing sector), EEXIST, EINVAL, EBUSY (open for
// writing), ENOTEMPTY, EPERM (the system tracks cannot be renamed, removed or given attributes).
//
// Not thread-safe; readers and writers are used by the thread that owns the file system.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fs/cpm/cpm_names.h"
#include "fs/cpm/dsk_image.h"

namespace tp::fs::cpm {

inline constexpr const char* kSystemTracksName = "SYSTEMTRACKS";

// Warning flags of CpmFs::test.
enum : int { kWarnUnevenTracks = 1, kWarnBadNames = 2, kWarnLargeFiles = 4 };

// Windows attribute bits used for CP/M files.
enum : uint32_t { kCpmReadOnly = 0x01, kCpmHiddenSystem = 0x06 };

struct CpmFile {
    std::string name; // the shown name, "GAME.BAS"
    int user = 0;
    uint32_t attributes = 0; // kCpmReadOnly, kCpmHiddenSystem
    int64_t size = 0;        // bytes: whole 128-byte records, exact for a file written this session
    std::vector<uint32_t> entries; // directory entry indices in extent order
    bool system_tracks = false;    // the "SYSTEMTRACKS" file: the raw system area
    bool writing = false;          // a writer is open on it

    // The name as listed: "GAME.BAS" for user 0, "3/GAME.BAS" for another user.
    std::string listed_name() const;
};

class CpmFs {
  public:
    // Reads the directory and builds the file list and the bitmap. Unsafe characters in names are
    // replaced in the image itself. A directory that cannot be read completely (missing sectors)
    // makes the file system read-only: its unread entries may hold any block.
    CpmFs(std::unique_ptr<DskImage> image, bool read_only);

    DskImage& image() { return *image_; }
    const DskImage& image() const { return *image_; }
    bool read_only() const { return read_only_; }
    bool modified() const { return modified_; }
    // The image has been written back: later changes count as new ones.
    void clear_modified() { modified_ = false; }
    bool directory_complete() const { return directory_complete_; }
    // The file list, "SYSTEMTRACKS" first on disks with system tracks.
    const std::vector<std::unique_ptr<CpmFile>>& files() const { return files_; }
    // User numbers shown as folders: those holding files and those made with make_dir (not 0).
    std::set<int> user_folders() const;

    // Splits "N/NAME" or "NAME" into user and name (the name is empty for a bare "N" or "N/").
    // Answers false when the prefix is no user number 0..15 or the path has more components.
    static bool split_path(const std::string& path, int* user, std::string* name);
    // The file a path names: the name as shown (without case) or its converted form; nullptr
    // (errno ENOENT) when there is none.
    CpmFile* find(const std::string& path);
    // The user number a path names as a folder ("3", "3/"; "0" is the root), or -1.
    static int folder_user(const std::string& path);
    // True when the path names a user folder. Every user area 1..15 exists, as in CP/M, whether
    // or not it holds files; listings show those in user_folders().
    bool is_folder(const std::string& path) const;

    // Opens a file for writing: an existing file of that user and name is emptied and keeps its
    // place in the list, else a new one is appended. Attributes are kCpmReadOnly /
    // kCpmHiddenSystem bits. Marks the file system modified.
    CpmFile* create(const std::string& path, uint32_t attributes);
    // Empties a file: its entries are released and the first free directory entry becomes its
    // new first entry (extent 0, no records, no blocks), so a file never ends up without an entry.
    int truncate(CpmFile& file);
    // Writes block `index` of a file (`length` bytes, at most a block; a partial sector is padded
    // with 0x1A) and sets the record count and the size from it. Extends the file by directory
    // entries and blocks as needed.
    int write_block(CpmFile& file, uint32_t index, const uint8_t* data, size_t length);
    // Writes into the system area at `offset` (the "SYSTEMTRACKS" file).
    int write_system(uint64_t offset, const uint8_t* data, size_t length);

    // Linear offsets of a file's blocks on the logical disk, in file order. A block number past
    // the end of the disk keeps its place as kBlockBeyondDisk: reading it is an error, and the
    // blocks after it stay where they belong.
    static constexpr uint64_t kBlockBeyondDisk = UINT64_MAX;
    std::vector<uint64_t> block_offsets(const CpmFile& file) const;

    // Renames a file (the target's user prefix moves it to that user), or moves a whole user
    // folder to a user number that shows no folder yet.
    int rename(const std::string& from, const std::string& to);
    int remove(const std::string& path);
    int set_attr(const std::string& path, uint32_t attributes);
    int make_dir(const std::string& path);

    int block_size() const { return image_->block_size(); }
    uint64_t capacity() const;   // block size x (data-area blocks - directory blocks)
    uint64_t free_bytes() const; // block size x free blocks

    int test() const; // kWarn* flags (a file's blocks are checked by reading it: CpmReader)
    static std::string warning_text(int flags);
    // Without `file_list`: "Subtype", "Format", "Creator" and, with `details`, the system tracks,
    // integrity, capacity, free bytes, file count and track sizes. With `file_list`: "CP/M Info:"
    // and one "NAME:\tLength = N" line per file.
    std::vector<std::string> info_lines(bool details, bool file_list) const;
    // "Data/40/SS"
    std::string format_text() const;

  private:
    uint8_t* entry(uint32_t index) const { return directory_[index]; }
    void read_directory();
    void rebuild_bitmap();
    int rename_folder(int from_user, const std::string& to);
    int64_t entry_bytes(const uint8_t* e) const;
    uint32_t slot(const uint8_t* e, int i) const;
    void set_slot(uint8_t* e, int i, uint32_t block) const;
    void set_extent(uint8_t* e, uint32_t entry_index, uint32_t records) const;
    int64_t take_free_entry();
    int64_t take_free_block();
    void release_entry(uint8_t* e);
    int check_writable() const;

    std::unique_ptr<DskImage> image_;
    bool read_only_ = false;
    bool modified_ = false;
    bool directory_complete_ = true;
    std::vector<uint8_t*> directory_; // the 32-byte entries inside the image bytes
    std::vector<std::unique_ptr<CpmFile>> files_;
    std::vector<bool> bitmap_; // one bit per block of the data area
    std::set<int> made_folders_;
    uint32_t data_blocks_ = 0;
    uint32_t entry_count_ = 0; // entries the directory holds by the format
    int slots_per_entry_ = 16;
    uint32_t extent_mask_ = 0; // logical 16 KiB extents per entry, less one
};

// Reads a file through a snapshot of its block list, so that a reader stays valid whatever
// happens to the file list.
class CpmReader {
  public:
    CpmReader(CpmFs& fs, const CpmFile& file);
    int64_t size() const { return size_; }
    // Copies up to `n` bytes at `pos`; answers the count (0 at the end), or -1 (errno EIO) when
    // a sector of the range is missing, a block lies beyond the end of the disk, or the file's
    // entries hold fewer blocks than its size needs. A file is never read short.
    int64_t read(int64_t pos, uint8_t* out, size_t n);
    // Why the last read failed (cpmcp's words where it has them).
    const char* failure() const { return failure_; }

  private:
    int64_t fail(const char* why);
    const char* failure_ = nullptr;
    DskImage* image_;
    std::vector<uint64_t> blocks_;
    uint64_t base_ = 0; // the system area, when blocks_ is empty and contiguous
    bool contiguous_ = false;
    int block_size_;
    int64_t size_;
};

// Writes a file sequentially: full blocks go to the disk at once, the last partial block when
// the writer is finished. A failed write leaves what was written before.
class CpmWriter {
  public:
    CpmWriter(CpmFs& fs, CpmFile& file);
    ~CpmWriter();
    // Answers n, or -1 with errno (ENOSPC, EIO) when a block could not be written.
    int64_t write(const uint8_t* data, size_t n);
    int64_t position() const { return position_; }
    int finish();

  private:
    int flush();
    CpmFs& fs_;
    CpmFile& file_;
    std::vector<uint8_t> block_;
    size_t fill_ = 0;
    uint32_t index_ = 0;
    int64_t position_ = 0;
    bool failed_ = false;
    bool finished_ = false;
};

} // namespace tp::fs::cpm
