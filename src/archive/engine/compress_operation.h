// The compress and decompress operations: what the compress dialog's OK and tpfs pack and
// extract run, inside whatever progress display the caller gives through the copy parameters.
//
// Compress mounts the target container for writing (mode kOpenNew, with the mount options of the
// type), for the nested types a second container inside it, and fills the innermost one: through
// its class's `pack` when it has one (iso, plug-in archives), else by copying the selection in.
// The containers are released inner first (releasing writes their trailers). The archive is
// written under a hidden name of its own beside the target and takes the target's name only once
// it is complete: when the copy failed or was cancelled (a full disk) that file is removed and an
// archive that was there before stays as it was. Type 1 writes a zip in the root's temporary
// folder and then builds the self-extracting program from it at the target (the builder too
// writes beside it and renames).
//
// An existing archive that the sources name (the target itself, or inside a source folder) is
// left out of them, as zip does, and named in the result; when nothing else is left the run is
// refused before anything is written.
//
// Symbolic links among the sources are stored as links by the types that hold them (tar and its
// compressed forms, zip); the others get what a link names: iso, iso.zip, CP/M, gzip, bzip2,
// plug-in archives, and the zip of a self-extracting program, whose unpacker makes files only. A
// link that leads nowhere or back into its own folders is skipped then and named in the result.
//
// Threads: the thread that owns the drivers (the user-interface thread in the program). The zip
// class's compression password is process-wide: it is set for the run and cleared afterwards.
#pragma once

#include <string>
#include <vector>

#include "archive/engine/compress_types.h"
#include "archive/engine/sfx_builder.h"
#include "fs/fs.h"

namespace tp::archive {

// Entries of one folder to pack: the listed tree's top-level chain (node 0 onwards) are entries of
// `folder` in `driver`. Nothing here is owned.
struct CompressSource {
    fs::FSDriver* driver = nullptr;
    std::string folder;
    const fs::FSTreeList* list = nullptr;
};

struct CompressJob {
    int type = kCompressZip;
    CompressOptions options;
    // Where the entries come from. The types that pack in one pass (iso, iso.zip, plug-in) take
    // exactly one source; the others copy each source's entries to the archive's top level.
    std::vector<CompressSource> sources;
    fs::FSDriver* target = nullptr; // the driver of the target folder
    std::string target_path;        // the archive's path in it
    SfxSettings sfx;                // type 1
    std::string sfx_intro_text;     // type 1: the content of sfx.intro_file, read by the caller
    // Progress, per-file callbacks and cancel; the failure callback decides whether one failed
    // file stops the copy. May be null.
    fs::FSCopyParams* params = nullptr;
    // Type 1: where the builder's messages go (standard output when null).
    std::FILE* sfx_messages = nullptr;
};

enum class CompressStatus {
    kOk,
    kInvalid,        // the type cannot take this selection or target (the OK rules)
    kReadOnlyTarget, // "Target is read-only"
    kCreateFailed,   // "Failed to create file %s": mounting, finishing or building the program
    kCopyFailed,     // the copy or pack failed; the partial archive was removed
    kCancelled,      // the partial archive was removed
    kNothingToPack,  // every source was left out (see left_out and skipped)
};

struct CompressResult {
    CompressStatus status = CompressStatus::kOk;
    int error = 0;    // errno of the failure
    std::string path; // the full path a message names (the target)
    // Full paths of the sources left out because they are the archive being replaced.
    std::vector<std::string> left_out;
    // Links that could not be followed for a type that holds no links: full path and cause
    // (ENOENT: it leads nowhere; ELOOP: into a folder it lies in).
    struct Skipped {
        std::string path;
        int error = 0;
    };
    std::vector<Skipped> skipped;
};

CompressResult compress_run(const CompressJob& job);

struct DecompressJob {
    fs::FSDriver* source = nullptr; // a mounted container (or any driver)
    std::string source_folder;
    // The entries of source_folder to copy out, or null for everything below it: from the root of
    // a class with `extract_all` (zip), that runs; otherwise the tree is listed and copied.
    const fs::FSTreeList* selection = nullptr;
    fs::FSDriver* target = nullptr;
    std::string target_folder;
    fs::FSCopyParams* params = nullptr;
};

enum class DecompressStatus { kOk, kReadOnlyTarget, kFailed, kCancelled };

// Copies out: through the class's extract_all when decompress_extracts_all, whose overwrite
// callback is asked for every file (1 goes on, 0 stops, anything else skips the file); else by
// the tree copy, whose confirm callback is asked for targets that exist. Members refused as
// unsafe (names that would reach outside the target, links in the target's way) are handed to the
// failure callback (errno EPERM, ELOOP), which decides whether the rest goes on. errno tells the
// cause of a failure.
DecompressStatus decompress_run(const DecompressJob& job);
bool decompress_extracts_all(const DecompressJob& job);

} // namespace tp::archive
