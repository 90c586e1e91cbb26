// The ISO 9660 image reader: geometry, sessions, El Torito boot entries and the folder tree of an
// image read through a stream record, and streams over the files of that tree.
//
// Geometry: the first volume descriptor is searched for in the first MiB past 0x8000, so images
// with a leading header, raw images with 2352- or 2336-byte sectors and images that carry a
// 150-sector lead-in are read as well as plain 2048-byte ones; only the 2048 bytes of user data of
// each sector are ever delivered.
//
// Sessions: every session of a multi-session image is recorded; the tree shown is the one of the
// first session whose root directory can be read. Of each session's descriptors the Joliet one is
// taken when Joliet is preferred and present, else the primary one. Rock Ridge is not interpreted.
//
// Ownership: the image does not own the stream; the stream record and its handle must outlive the
// image. Threads: none; an image is used by its driver's thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fs/containers/entry_tree.h"
#include "fs/fs.h"

namespace tp::fs::iso {

// Where the user data of each sector lies in the image file.
struct IsoGeometry {
    int64_t header_offset = 0; // added to 0x8000, reaches the first volume descriptor
    uint32_t pitch = 2048;     // distance from one sector to the next in the file
    int64_t base = 0;          // position of sector 0's user data
    int64_t position(uint32_t sector) const { return base + int64_t(pitch) * sector; }
};

struct IsoSession {
    uint32_t start = 0;                     // the sector where this session's descriptor scan began
    uint32_t first_descriptor = 0;          // sector of its first primary or supplementary descriptor
    std::array<uint8_t, 2048> descriptor{}; // the chosen descriptor
    bool joliet = false;                    // the descriptor is a Joliet one: names are UCS-2
    std::vector<std::array<uint8_t, 32>> boot_entries; // bootable El Torito entries
};

class IsoImage {
  public:
    // Reads the geometry and the session records. nullptr (errno EINVAL, or the stream's error)
    // when the stream holds no readable ISO 9660 image.
    static std::unique_ptr<IsoImage> open(const FSIoFuncs& io, void* handle, bool prefer_joliet);

    // Builds the folder tree once (later calls answer the first result at once). With
    // `boot_folder` the El Torito images appear in a top-level folder "boot.images". Answers -1
    // when a directory could not be read or is too long; the entries read before stay in the tree.
    int build_tree(bool boot_folder);
    // The tree (empty until build_tree has run). Node tags index the image's extent table.
    const FSEntryTree& tree() const { return tree_; }
    // The session whose tree is shown (valid after a successful build), else the first one.
    const IsoSession& tree_session() const { return sessions_[tree_session_]; }

    const IsoGeometry& geometry() const { return geometry_; }
    const std::vector<IsoSession>& sessions() const { return sessions_; }
    // The first session's volume label, trailing spaces removed.
    const std::string& volume_label() const { return label_; }
    // "Created", "Creator", "Application" (the last two when not empty) and "Block size" lines.
    std::vector<std::string> info_lines() const;
    // Bytes the volume space of the shown session covers.
    uint64_t volume_bytes() const;

    // Reads `count` bytes of user data starting at `offset` bytes from the start of sector 0.
    // Answers the bytes read (fewer at the end of the image), or -1 on a stream error.
    int64_t read_data(int64_t offset, uint8_t* buf, size_t count);

    // A stream over one file of the tree: reads block by block through a one-block cache (plain
    // images read longer runs straight into the caller's buffer). The image must outlive it.
    class Reader {
      public:
        Reader(IsoImage* image, int32_t node);
        int64_t size() const { return size_; }
        int64_t tell() const { return pos_; }
        bool eof() const { return pos_ >= size_; }
        // Answers 0, or -1 (errno EINVAL) for a negative target. Seeking past the end is allowed.
        int seek(int64_t offset, int origin);
        // Bytes read, 0 at the end, -1 on a stream error (errno EIO).
        int64_t read(void* buf, size_t count);

      private:
        IsoImage* image_;
        size_t first_piece_ = 0, piece_count_ = 0;
        int64_t size_ = 0;
        int64_t pos_ = 0;
        int64_t cached_sector_ = -1;
        std::array<uint8_t, 2048> cache_{};
    };

  private:
    // One contiguous run of a file's data (files of 4 GiB and more have several).
    struct Piece {
        int64_t offset; // bytes from the start of sector 0
        int64_t bytes;
    };
    struct Pending; // a directory waiting to be read

    IsoImage(const FSIoFuncs& io, void* handle) : io_(io), handle_(handle), tree_(false) {}
    bool find_geometry();
    bool read_sessions(bool prefer_joliet);
    void read_boot_catalog(IsoSession* session);
    int read_directory(const Pending& dir, std::vector<Pending>* subdirs);
    void add_boot_folder();
    int64_t read_at(int64_t position, uint8_t* buf, size_t count);
    uint32_t block_size() const;

    FSIoFuncs io_;
    void* handle_;
    IsoGeometry geometry_;
    std::vector<IsoSession> sessions_;
    std::string label_;
    size_t tree_session_ = 0;
    bool built_ = false;
    int build_result_ = 0;
    FSEntryTree tree_;
    // The extent table: a file node's tag indexes `files_`, which names its run of `pieces_`.
    struct FileExtents {
        size_t first;
        size_t count;
    };
    std::vector<Piece> pieces_;
    std::vector<FileExtents> files_;
};

} // namespace tp::fs::iso
