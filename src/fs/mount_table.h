// The system's mount table, read from /proc/self/mountinfo: which volume holds a path, its file
// system type, device and label. Used by the host driver for volume labels, read-only volumes and
// the trash folders of other volumes.
#pragma once

#include <string>

namespace tp::fs {

struct MountInfo {
    std::string mount_point; // absolute, without escapes
    std::string fs_type;     // "ext4", "vfat", "iso9660", ...
    std::string source;      // "/dev/sda1", "tmpfs", ...
    bool read_only = false;
};

// The mount that holds `path`: the longest mount point that prefixes its canonical form (the
// deepest existing folder of the path when the path itself does not exist). Answers false when the
// table cannot be read.
bool find_mount(const std::string& path, MountInfo* out);

// The label of the volume on `source` from /dev/disk/by-label ("" when it has none).
std::string volume_label(const MountInfo& mount);

} // namespace tp::fs
