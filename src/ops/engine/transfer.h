// The transfer of copy, move, paste and rename: what runs once the operation dialog said OK.
//
// It works through the layer's copy routines (copy_node, copy_file) and asks everything it
// needs to ask through a TransferHandler: the progress dialog implements it in the program, the
// tests and tpfs implement it without a window. The transfer never shows anything itself.
//
// What it guarantees, under any failure or cancel: a source file is removed (by a move) only after
// its complete copy arrived at the target; a copy that did not complete leaves nothing at the
// target (the layer removes the partial file).
//
// Threads: the caller's (the user-interface thread in the program); the handler is called on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/fs.h"
#include "ops/engine/answer.h"
#include "ops/engine/operation.h"
#include "ops/engine/overwrite_policy.h"
#include "ops/engine/progress_meter.h"

namespace tp::ops {

// What the overwrite question shows: both full paths and records.
struct OverwriteQuestion {
    std::string source_path; // full text paths
    std::string target_path;
    fs::FSEntry source;
    fs::FSEntry target;
};

class TransferHandler {
  public:
    virtual ~TransferHandler() = default;

    // Asked between chunks and entries (the program pumps its events here): false once the user
    // cancelled. The transfer then stops within one chunk.
    virtual bool running() = 0;
    // A file (or an entry renamed in place) is about to be transferred.
    virtual void file_begin(const std::string& source_path, const std::string& target_path, int64_t size) {
        (void)source_path, (void)target_path, (void)size;
    }
    // After each chunk and after each skipped file.
    virtual void progress(ProgressMeter& meter) { (void)meter; }
    // The target exists and no earlier answer settles it. The meter is paused while asking.
    virtual Answer ask_overwrite(const OverwriteQuestion& question) = 0;
    // A file could not be transferred (errno-style `error`): true goes on with the next one.
    virtual bool continue_after_failure(const std::string& source_path, int error) = 0;
    // A moved file's source could not be removed, even once made writable: true goes on.
    // `more` tells whether files are still to come (the program then offers OK and Cancel, else
    // only OK, whose answer is ignored).
    virtual bool continue_after_delete_failure(const std::string& source_path, int error, bool more) = 0;
    // The copy routines' lines ("File CLASS:PATH", "N: TARGET...", "failed") for a handler that
    // shows them (tpfs -v). Asked once, before the transfer starts: without it no line is made.
    virtual bool wants_text() { return false; }
    virtual void text(const std::string& line) { (void)line; }
};

enum class TransferEnd {
    Completed,      // ran to its end (the user may have passed over failed files)
    Stopped,        // cancelled by the user, or a box answered with Cancel
    ReadOnlyTarget, // nothing done: "Target is read-only"
    Failed,         // the transfer as a whole failed ("Failed"); errno holds the cause
};

struct TransferResult {
    TransferEnd end = TransferEnd::Completed;
    std::string focus_name; // after a rename or a move on the source's own driver: the new name
    int64_t files_done = 0; // files copied or moved
    int64_t files_failed = 0;
    int64_t files_skipped = 0;
    // A move into an archive written as a stream (zip, tar, ... being made) does not remove its
    // sources: the archive is whole only once its maker finishes it. These are the moved entries
    // (paths in the source driver, each folder after its content) for remove_moved_sources().
    std::vector<std::string> pending_removals;
};

// Runs the transfer of a copy, move (rename by mask included), rename or paste record. The record
// must hold its source, names, target and buffer size; a copy and a move that is not a rename
// must have been counted (count_selection) so that the total is known. A move into a CP/M image
// writes the image back before it removes any source; when that write fails the sources stay and
// the transfer ends Failed with errno set.
TransferResult run_transfer(OperationRecord& record, TransferHandler& handler);

// After the archive that a move went into was completed: removes the moved sources of
// `result.pending_removals` from the record's source driver, a read-only file made writable
// first, a folder only when it is empty by then. A file that cannot be removed goes to the
// handler's continue_after_delete_failure. Answers false when the user stopped there.
bool remove_moved_sources(OperationRecord& record, const TransferResult& result, TransferHandler& handler);

} // namespace tp::ops
