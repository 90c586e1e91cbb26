// Delete: the four methods and the depth-first walk over a listed selection.
//
// Like the transfer it shows nothing itself: a DeleteHandler (the progress dialog in the program,
// a test or tpfs elsewhere) answers its questions. Threads: the caller's.
#pragma once

#include <cstdint>
#include <string>

#include "fs/fs.h"
#include "ops/engine/answer.h"

namespace tp::ops {

enum class DeleteMethod : int {
    Trash = 0,     // local disk: into the desktop's trash; elsewhere a plain remove
    Quick = 1,     // plain remove
    Wipe = 2,      // overwrite the whole file with zero bytes, then remove
    WipeExtra = 3, // zero bytes, then 0xFF bytes, then random bytes, each pass written out; remove
};

// The method offered first: the remembered one, except that the trash exists only on local disks.
DeleteMethod preselected_method(DeleteMethod remembered, bool local_disk);

// What the question before deleting one entry is about.
struct DeleteQuestion {
    std::string path; // the full text path
    bool folder = false;
    bool read_only = false;
    bool system = false; // Windows layout only
};

class DeleteHandler {
  public:
    virtual ~DeleteHandler() = default;
    // Asked before each entry (the program pumps its events here): false once the user cancelled.
    virtual bool running() = 0;
    // Before an entry is looked at: its full path, entries done so far and their total.
    virtual void entry_begin(const std::string& path, int64_t done, int64_t total) {
        (void)path, (void)done, (void)total;
    }
    // Confirms one entry unless an earlier answer settles it: Yes, No, NoToAll, YesToAll or Cancel.
    virtual Answer confirm(const DeleteQuestion& question) = 0;
    // Deleting failed: true goes on with the next entry.
    virtual bool continue_after_error(const std::string& path, int error) = 0;
};

struct DeleteResult {
    bool completed = true; // false when the user stopped the walk
    int64_t deleted = 0;
    int64_t failed = 0;
    int64_t skipped = 0;
};

// Deletes the listed entries of `folder` (the top-level chain of `list` and everything under
// them): a folder's content before the folder itself, each entry confirmed through the handler,
// a read-only entry made writable first, files with the method's action, folders with remove.
// Links are removed, never followed nor wiped. Progress counts entries.
DeleteResult run_delete(fs::FSDriver* d, const std::string& folder, const fs::FSTreeList& list,
                        DeleteMethod method, DeleteHandler& handler);

// Overwrites a file in place and removes it: one zero pass (Wipe), or zero, 0xFF and random passes
// (WipeExtra), each written out to the disk before the next. Answers 0 or -1 (errno set).
int wipe_file(fs::FSDriver* d, const std::string& path, DeleteMethod method);

} // namespace tp::ops
