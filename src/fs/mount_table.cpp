#include "fs/mount_table.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace tp::fs {

namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as octal "\ooo"; /dev/disk/by-label
// escapes as "\xHH". Both are undone here.
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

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

bool is_under(const std::string& path, const std::string& mount_point) {
    if (mount_point == "/") return true;
    return path.compare(0, mount_point.size(), mount_point) == 0 &&
           (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

} // namespace

bool find_mount(const std::string& path, MountInfo* out) {
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return false;
    std::string target = canonical_prefix(path);
    bool found = false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, mount_point, options, word;
        fields >> id >> parent >> devno >> root >> mount_point >> options;
        while (fields >> word && word != "-") {
        }
        std::string fs_type, source;
        fields >> fs_type >> source;
        mount_point = unescape(mount_point);
        if (!is_under(target, mount_point)) continue;
        // Later lines mount over earlier ones at the same point, so ">=" keeps the visible one.
        if (found && mount_point.size() < out->mount_point.size()) continue;
        out->mount_point = mount_point;
        out->fs_type = fs_type;
        out->source = unescape(source);
        out->read_only = options == "ro" || options.rfind("ro,", 0) == 0;
        found = true;
    }
    return found;
}

std::string volume_label(const MountInfo& mount) {
    if (mount.source.empty() || mount.source[0] != '/') return {};
    char want[PATH_MAX];
    if (!realpath(mount.source.c_str(), want)) return {};
    DIR* dir = opendir("/dev/disk/by-label");
    if (!dir) return {};
    std::string label;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::string link = std::string("/dev/disk/by-label/") + e->d_name;
        char got[PATH_MAX];
        if (realpath(link.c_str(), got) && std::string(got) == want) {
            label = unescape(e->d_name);
            break;
        }
    }
    closedir(dir);
    return label;
}

} // namespace tp::fs
