// Operations of the local-disk class ("host") beyond the 21 slots: links, exact times, the trash,
// the fast copy between two host files, and volume queries for a path inside the driver.
// Every function takes host drivers only (is_host) and answers 0 / -1 with errno set.
#pragma once

#include <cstdint>
#include <string>

#include "fs/fs.h"

namespace tp::fs {

bool is_host(const FSDriver* d);

// The local path of a driver-relative path (the driver's root joined with it).
std::string host_local_path(const FSDriver* d, const std::string& path);

// The text of the link at `path`.
int host_read_link(FSDriver* d, const std::string& path, std::string* target);
// Creates a link at `path` that points to `target` (the text is kept as it is).
int host_make_link(FSDriver* d, const std::string& path, const std::string& target);
// The record of what the link at `path` leads to (links followed all the way; named as the link).
int host_stat_followed(FSDriver* d, const std::string& path, FSEntry* out);
// Renames `from` to `to` in one step, replacing a file (or link) at `to`: a finished file written
// under a name of its own takes the place of the one it replaces, which stays whole until then.
int host_replace(FSDriver* d, const std::string& from, const std::string& to);
// The times (to the nanosecond) and permission bits of an entry, links not followed: taken from
// one entry and given to another, as a tree copy does for folders and links.
struct HostStamp {
    int64_t atime_sec = 0, atime_nsec = 0, mtime_sec = 0, mtime_nsec = 0;
    uint32_t mode = 0;
};
int host_get_stamp(FSDriver* d, const std::string& path, HostStamp* out);
// Sets the times (of a link itself when `path` is one) and, with `with_mode`, the permission bits.
int host_set_stamp(FSDriver* d, const std::string& path, const HostStamp& stamp, bool with_mode);

// The recycle variant of remove: a file or link goes to the freedesktop.org Trash; a folder is
// removed as remove does it (only an empty one).
int host_remove_to_trash(FSDriver* d, const std::string& path);

// Total and free bytes (for the user) of the volume that holds `path`.
int host_free_space(FSDriver* d, const std::string& path, uint64_t* total, uint64_t* free);
// The label of the volume that holds `path` ("" when the volume has none).
int host_volume_label(FSDriver* d, const std::string& path, std::string* out);

// Copies one host file to another with copy_file_range (then sendfile, then read and write where
// the kernel refuses), in chunks of the copy parameters' buffer size (8 MiB when none is given),
// reporting each chunk to params->progress; a 0 answer cancels (errno ECANCELED). The target gets
// the source's permission bits and times. Copying a file onto itself is refused (EINVAL). On
// failure a target this call created is removed. Answers 0 or -1. What the two file systems
// refuse (another file system: EXDEV) is kept in params->host_method, and later files from the
// same device into the same folder go straight to the method that worked.
int host_copy_fast(FSDriver* target, const std::string& target_path, FSDriver* source,
                   const std::string& source_path, FSCopyParams* params);

} // namespace tp::fs
