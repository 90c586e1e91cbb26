#include "fs/mount_table.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/mount_table.h"

namespace tp::fs {

namespace {

// The canonical form of the deepest existing folder of `path`.
std::string canonical_prefix(std::string path) {
    while (true) {
        char buf[PATH_MAX];
        if (realpath(path.c_str(), buf)) return buf;
        size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/") return "/";
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

} // namespace

bool find_mount(const std::string& path, MountInfo* out) {
    const std::vector<platform::MountEntry> table = platform::read_mount_table();
    if (table.empty()) return false;
    const std::string target = canonical_prefix(path);
    bool found = false;
    for (const platform::MountEntry& e : table) {
        if (!platform::is_under_mount(target, e.mount_point)) continue;
        // Later lines mount over earlier ones at the same point, so ">=" keeps the visible one.
        if (found && e.mount_point.size() < out->mount_point.size()) continue;
        out->mount_point = e.mount_point;
        out->fs_type = e.fs_type;
        out->source = e.source;
        out->read_only = e.read_only;
        found = true;
    }
    return found;
}

std::string volume_label(const MountInfo& mount) { return platform::device_label(mount.source); }

} // namespace tp::fs
