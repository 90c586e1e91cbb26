// The system's mount table as /proc/self/mountinfo describes it: one entry per mount, in the
// order the kernel lists them (a later entry at the same mount point hides an earlier one).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tp::platform {

struct MountEntry {
    std::string mount_point;       // absolute, escapes undone
    std::string root;              // the folder of the file system that is mounted there ("/" mostly)
    std::string fs_type;           // "ext4", "vfat", "iso9660", "tmpfs", "fuse.sshfs", ...
    std::string source;            // "/dev/sda1", "tmpfs", "server:/export", ...
    std::string options;           // the mount's own options ("rw,relatime")
    unsigned major = 0, minor = 0; // the device number of the file system
    bool read_only = false;
};

// Parses the text of a mountinfo file; lines that do not have the fields are skipped.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

// The current table of this process. Empty when it cannot be read.
std::vector<MountEntry> read_mount_table();

// The file the table is read from; the kernel marks it (POLLPRI) whenever the table changes.
inline constexpr const char* kMountInfoPath = "/proc/self/mountinfo";

// The label of the volume on the block device `source` from /dev/disk/by-label ("" when it has
// none or `source` is not a device path).
std::string device_label(const std::string& source);

// Undoes the escapes of mount tables ("\040" octal) and of /dev/disk/by-* names ("\x20" hex).
std::string unescape_mount_text(std::string_view s);

// True when `path` is `mount_point` or lies below it (component-wise; "/" holds everything).
bool is_under_mount(std::string_view path, std::string_view mount_point);

} // namespace tp::platform
