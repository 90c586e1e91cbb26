/*
 * Reads the kernel's mountinfo text into MountEntry records and adds helpers around them: undoing
 * the octal and hex escapes of mount tables and /dev/disk names, finding a block device's volume
 * label, and testing whether a path lies under a mount point. read_mount_table hands the whole
 * file text to parse_mountinfo.
 */
#include "platform/mount_table.h"

#include <dirent.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tp::platform {

namespace {

bool is_octal(char c) {
    return c >= '0' && c <= '7';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

} // namespace

std::string unescape_mount_text(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // An octal escape needs a first digit of 0 to 3 so the value fits a byte: "\040" gives
        // 0*64+4*8+0 = 32, a space. A backslash without a full escape after it is kept as it is.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && is_octal(s[i + 2]) &&
            is_octal(s[i + 3])) {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            // hex_value is reached only after isxdigit has checked both digits: "\x20" gives
            // 2*16+0 = 32.
            out.push_back(static_cast<char>(hex_value(s[i + 2]) * 16 + hex_value(s[i + 3])));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
    std::vector<MountEntry> table;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, devno, root, mount_point, options, word;
        // The optional fields after the first six vary in number, so the loop skips up to the "-"
        // that comes before the type and source.
        if (!(fields >> id >> parent >> devno >> root >> mount_point >> options)) continue;
        bool separator = false;
        while (fields >> word) {
            if (word == "-") {
                separator = true;
                break;
            }
        }
        MountEntry e;
        if (!separator || !(fields >> e.fs_type >> e.source)) continue;
        e.mount_point = unescape_mount_text(mount_point);
        e.root = unescape_mount_text(root);
        e.source = unescape_mount_text(e.source);
        e.options = options;
        // Only the mount's own options decide, and only when "ro" is the first of them.
        e.read_only = options == "ro" || options.rfind("ro,", 0) == 0;
        if (size_t colon = devno.find(':'); colon != std::string::npos) {
            // The device number is "major:minor" in decimal, so "8:1" gives major 8 and minor 1.
            // Without a colon, both stay 0.
            e.major = static_cast<unsigned>(std::strtoul(devno.c_str(), nullptr, 10));
            e.minor = static_cast<unsigned>(std::strtoul(devno.c_str() + colon + 1, nullptr, 10));
        }
        table.push_back(std::move(e));
    }
    return table;
}

std::vector<MountEntry> read_mount_table() {
    std::ifstream in(kMountInfoPath);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return parse_mountinfo(text.str());
}

std::string device_label(const std::string& source) {
    if (source.empty() || source[0] != '/') return {};
    char want[PATH_MAX];
    // Both sides go through realpath, so a source that is itself a link still matches the device a
    // label link resolves to.
    if (!realpath(source.c_str(), want)) return {};
    DIR* dir = opendir("/dev/disk/by-label");
    if (!dir) return {};
    std::string label;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string link = std::string("/dev/disk/by-label/") + e->d_name;
        char got[PATH_MAX];
        if (realpath(link.c_str(), got) && std::string(got) == want) {
            label = unescape_mount_text(e->d_name);
            break;
        }
    }
    closedir(dir);
    return label;
}

bool is_under_mount(std::string_view path, std::string_view mount_point) {
    // A root mount point holds every absolute path. For any other, the next character must end a
    // component: under "/mnt/a", "/mnt/a/x" is inside but "/mnt/ab" is not.
    if (mount_point == "/") return !path.empty() && path[0] == '/';
    return path.substr(0, mount_point.size()) == mount_point &&
           (path.size() == mount_point.size() || path[mount_point.size()] == '/');
}

} // namespace tp::platform
