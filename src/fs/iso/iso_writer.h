// The ISO 9660 image writer: one pass from a listed folder tree of any driver to a stream.
//
// The image has an ISO 9660 tree (8.3 identifiers, optional TRANS.TBL files), a Joliet tree (the
// long names, shortened past 64 characters as docs/iso9660.md describes) or both; both trees
// share the file data. Layout, records and dates are described in docs/iso9660.md.
//
// The target stream is written strictly in order and never sought, so any stream will do (a file,
// or an entry of a zip being written). On failure the caller discards what was written.
//
// Threads: none; the writer runs on the caller's thread and calls the callbacks there.
#pragma once

#include <cstdint>
#include <string>

#include "fs/fs.h"

namespace tp::fs::iso {

// The application identifier written when the caller gives none.
inline constexpr const char* kDefaultApplicationId = "WXTWINPANE ISO 9660 IMAGE WRITER";

struct ISOWriteOptions {
    std::string volume_label;   // UTF-8; code page 437 in the ISO tree, at most 16 characters in Joliet
    std::string application_id; // empty: kDefaultApplicationId
    std::string preparer_id;    // the data preparer ("creator")
    int64_t creation_time = 0;  // seconds since 1970: the descriptors' dates
    int64_t root_time = 0;      // the root folders' time
    // The source: a folder of `source` and its listed tree (node 0 heads the top-level chain; an
    // empty list gives an empty image). The tree must outlive the call.
    std::string source_root;
    const FSTreeList* tree = nullptr;
    std::string text_block; // 8-bit text written into the block after the descriptors (at most 2048 bytes)
    bool trans_tbl = false; // write TRANS.TBL into every nonempty folder of the ISO tree
    int8_t date_offset = 4; // the UTC offset byte of the descriptors' dates (15-minute units)
    uint32_t block_size = 0; // logical block size: 0 or 2048
    bool iso_tree = true;
    bool joliet_tree = true;

    // Paths in the image are the long names joined with '/'; source paths are paths in `source`.
    // Before a file's data is copied.
    void (*file_begin)(const std::string& image_path, const std::string& source_path, int64_t size,
                       void* context) = nullptr;
    // After each chunk of a file: bytes of the chunk, of the file so far, the file's size.
    // 0 cancels the writing.
    int (*progress)(int64_t chunk, int64_t done, int64_t total, void* context) = nullptr;
    // After a file's data is written. A non-zero answer from `cancel` then stops the writing.
    void (*file_done)(const std::string& image_path, void* context) = nullptr;
    int (*cancel)(void* context) = nullptr;
    void* context = nullptr;
    // Asked for each file while the image is laid out (before anything is written, so that a
    // refused file leaves no trace in either tree): 0 leaves the file out.
    int (*per_file)(const std::string& image_path, const std::string& source_path, int64_t size,
                    void* user) = nullptr;
    // A source file could not be opened (kind 0) or delivered fewer bytes than its size (kind 1).
    void (*error)(int kind, const std::string& source_path, void* user) = nullptr;
    void* user = nullptr;
};

// Writes an image of options.tree into the stream (handle as given to the record's functions).
// Answers 0, or -1 with errno: EINVAL (no tree chosen, no target, a block size other than 2048),
// EFBIG (a file of 4 GiB or more, or more folders than a path table can number), ECANCELED (the
// progress or cancel callback stopped it), EIO (a short source file, after the error callback), or the
// error of the failed open, read or write. Symbolic links and special files are left out: an
// image without Rock Ridge cannot hold them.
int write_iso_image(const FSIoFuncs& target, void* handle, FSDriver* source, const ISOWriteOptions& options);

} // namespace tp::fs::iso
