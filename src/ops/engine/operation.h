// The operation record: what one file operation (copy, move, paste, delete, rename, compress,
// decompress) works on, filled by the runner before the dialog and handed to the transfer.
//
// The record owns its two locations (one reference on each driver chain). It lives for one
// operation and is used by one thread, the user-interface thread, as the drivers it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/dp_file_system.h"
#include "fs/fs.h"

namespace tp::ops {

// The numbers index the catalogue lists of operation names and progress titles.
enum class OperationKind : int {
    Compress = 0,
    Decompress = 1,
    Copy = 2,
    Move = 3,
    Delete = 4,
    Rename = 5,
    PasteCopy = 6,
    PasteMove = 7,
};

// Paste kinds run as copy and move once the dialog is set up; the others stay as they are.
OperationKind run_kind(OperationKind kind);

// Where the progress title list (Compressing|...|Renaming) has no element of its own (the paste
// kinds) the title of the kind they run as is used.
int progress_title_index(OperationKind kind);

struct OperationRecord {
    OperationKind kind = OperationKind::Copy;
    fs::CDPFileSystem source;       // the folder that holds the selection
    std::vector<std::string> names; // the selected entries of that folder (never "..")
    fs::FSTreeList list;            // the selection listed as a tree (made by count_selection)
    bool listed = false;
    fs::CDPFileSystem target;  // the target folder
    std::string target_name;   // empty, a single file's name, or what the user typed
    // The typed target ended with a separator: a target that does not exist yet is a folder to
    // make and copy into (as it is for a selection of several entries).
    bool target_as_folder = false;
    // The target name is a name as given, never a rename mask ("*.txt" is a file of that name):
    // the command line, where the shell has already expanded what the user meant as a pattern.
    bool literal_name = false;
    size_t buffer_size = 512 * 1024;
    fs::FSCount totals;        // found by count_selection

    // Another kind of operation (compress) carries its own settings here; the transfer leaves
    // them alone. Owned by whoever set them, who also runs the operation.
    void* extension = nullptr;
};

// The buffer size of the setting "CopyBuffer" (kilobytes); 0 or less gives the default 512 KiB.
size_t buffer_size_from_setting(long kilobytes);

// The default target name: the single selected entry's name when the selection is one file
// (not a folder) that is not on an FTP location and whose name holds no separator; else empty.
std::string default_target_name(const OperationRecord& record);

// Lists the selection as a tree (folders with everything under them) and counts files, folders
// and bytes into the record. Answers 0, or -1 with errno set.
int count_selection(OperationRecord* record);

// The same driver, or the same class mounted at the same root.
bool same_root(fs::FSDriver* a, fs::FSDriver* b);

// True when a move of the record is a rename: source and target are the same driver (or the
// same class mounted at the same root) and, on local disks, the same volume.
bool move_is_rename(const OperationRecord& record);

enum class TargetCheck {
    Ok,
    Recursion,    // the target lies inside a selected folder
    CopyToItself, // the target is one of the sources
};

// Checks a target before anything is written: the target (the base path in the target
// driver) must not lie inside a selected folder, nor be a selected entry itself, nor be the
// source folder when the selection goes into it under its own names.
TargetCheck check_target(const OperationRecord& record);

// The base path inside the target driver: the target folder joined with the target name.
std::string target_base(const OperationRecord& record);

// Sets the record's target from a typed path: absolute, or relative to the current target
// folder. The last component may name something that does not exist yet (a new name); it
// becomes the target name. Answers 0, or -1 with errno set (nothing changed).
int set_target_from_text(OperationRecord* record, fs::FSRoot* root, const std::string& text,
                         const fs::FSRegistry& reg = fs::registry());

} // namespace tp::ops
