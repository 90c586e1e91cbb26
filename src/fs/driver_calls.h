// Calls into a driver's class slots for code above this layer (operations, panes, tpfs): every
// slot a caller uses has one function here, so the "empty slot means not supported" rule is kept
// in one place. A function whose slot is empty answers -1 (nullptr for the open functions) with
// errno ENOTSUP; otherwise it answers what the slot answers (see FSDriverClass in fs/fs.h).
// Threads: as the driver (one thread at a time per chain).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/fs.h"

namespace tp::fs {

// The slots of FSDriverClass by number, for driver_has.
enum class FSSlot : int {
    kMountPath = 0,
    kRelease = 1,
    kMountFile = 2,
    kUnmount = 3,
    kTypeName = 4,
    kIsReadOnly = 5,
    kTest = 6,
    kMakeDir = 7,
    kRename = 8,
    kRemove = 9,
    kStat = 10,
    kSetAttr = 11,
    kInfoLines = 12,
    kSetTime = 13,
    kOpenDir = 14,
    kVolumeLabel = 15,
    kFreeSpace = 16,
    kExtractAll = 17,
    kPack = 18,
    kListItems = 19,
    kOpenFile = 20,
};

// True when the driver's class fills the slot, for callers that choose another way of doing the
// work when it is missing (packing in one pass, moving by rename).
bool driver_has(const FSDriver* d, FSSlot slot);

int driver_type_name(FSDriver* d, std::string* out);
// True when nothing may be written; a class without the slot is writable.
bool driver_is_read_only(FSDriver* d);
int driver_make_dir(FSDriver* d, const std::string& path, int64_t time);
int driver_rename(FSDriver* d, const std::string& from, const std::string& to);
int driver_remove(FSDriver* d, const std::string& path);
int driver_stat(FSDriver* d, const std::string& path, FSEntry* out);
int driver_set_attr(FSDriver* d, const std::string& path, uint32_t value);
int driver_info_lines(FSDriver* d, std::vector<std::string>* lines);
int driver_set_time(FSDriver* d, const std::string& path, int64_t time);
FSDir* driver_open_dir(FSDriver* d, const std::string& path);
int driver_volume_label(FSDriver* d, std::string* out);
int driver_free_space(FSDriver* d, uint64_t* total, uint64_t* free, uint64_t* extra1, uint64_t* extra2);
int driver_extract_all(FSDriver* d, FSDriver* target, const std::string& target_path, FSCopyParams* params);
int driver_pack(FSDriver* d, FSDriver* source, const std::string& source_path, const FSTreeList* list,
                FSCopyParams* params);
int driver_list_items(FSDriver* d, std::vector<FSArchiveItem>* out);
FSFile* driver_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* entry = nullptr);

// Completes a container being written now rather than at its last release, so that the writer
// learns whether the archive was finished (its trailer written). Answers 0, or -1 when it could
// not be completed; 0 for classes that keep no container state (nothing to finish).
int driver_finish(FSDriver* d);

} // namespace tp::fs
