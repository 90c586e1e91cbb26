/*
 * Sends a local non-folder to the freedesktop trash. The home trash is used when the file's device
 * matches the home trash's parent folder; otherwise the mount holding the file is looked up and
 * its shared or per-user trash is used. A ".trashinfo" record is created exclusively to claim a
 * name, then the file is renamed into "files" under that same name, and the record is removed if
 * the rename fails. Trash folders are made with mode 0700, and the trash folder itself must be
 * owned by the effective user.
 */
#include "fs/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "fs/mount_table.h"

namespace tp::fs {

namespace {

// Percent-encodes everything but the unreserved characters and '/', as trash readers expect of
// the Path key (bytes that are not UTF-8 survive as %XX).
std::string encode_path(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            // Example: a space (0x20) becomes "%20", with high nibble 2 and low nibble 0.
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

bool make_dir_0700(const std::string& path) {
    // An existing path counts as success; only prepare_trash checks the top trash folder's type
    // and owner.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Makes (when missing) the trash folder `dir` with its "files" and "info" subfolders.
bool prepare_trash(const std::string& dir) {
    if (!make_dir_0700(dir) || !make_dir_0700(dir + "/files") || !make_dir_0700(dir + "/info")) return false;
    struct stat st;
    // lstat refuses a link in place of the folder, and the uid check refuses a folder made by
    // another user.
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

bool make_parents(const std::string& dir) {
    // Example: "/a/b" makes "/a" at i=2, then "/a/b" at i=4; starting at 1 skips the empty prefix
    // of an absolute path.
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            if (!make_dir_0700(dir.substr(0, i))) return false;
        }
    }
    return true;
}

// The trash of a volume other than the home trash's; `relative` receives the path to record.
std::string volume_trash(const std::string& topdir, const std::string& path, std::string* relative) {
    std::string uid = std::to_string(geteuid());
    // The root mount becomes "" so that "/.Trash" is not doubled; topdir "/mnt" with path
    // "/mnt/x/f" records "x/f".
    std::string top = topdir == "/" ? "" : topdir;
    *relative = path.substr(top.size() + 1);
    struct stat st;
    std::string shared = top + "/.Trash";
    // The shared folder counts only as a real sticky folder; otherwise, or if the user's subfolder
    // fails, ".Trash-uid" is tried.
    if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        std::string mine = shared + "/" + uid;
        if (prepare_trash(mine)) return mine;
    }
    std::string own = top + "/.Trash-" + uid;
    return prepare_trash(own) ? own : std::string();
}

std::string base_name(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

} // namespace

std::string home_trash_dir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Trash";
}

int trash_file(const std::string& path) {
    struct stat st;
    if (path.empty() || path[0] != '/' || lstat(path.c_str(), &st) != 0) {
        if (errno == 0) errno = EINVAL;
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    std::string home_trash = home_trash_dir();
    std::string trash, recorded = path;
    struct stat home_st;
    // The parent is made when missing, so a home trash not yet created can still decide the
    // volume.
    std::string home_parent = home_trash.substr(0, home_trash.find_last_of('/'));
    if (make_parents(home_parent) && stat(home_parent.c_str(), &home_st) == 0 &&
        home_st.st_dev == st.st_dev) {
        if (prepare_trash(home_trash)) trash = home_trash;
    } else {
        MountInfo mount;
        std::string parent = path.substr(0, path.find_last_of('/'));
        // A file in the root folder leaves an empty parent, which is looked up as "/".
        if (find_mount(parent.empty() ? "/" : parent, &mount))
            trash = volume_trash(mount.mount_point, path, &recorded);
    }
    if (trash.empty()) {
        if (errno == 0) errno = EACCES;
        return -1;
    }

    char date[32];
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
    std::string record = "[Trash Info]\nPath=" + encode_path(recorded) + "\nDeletionDate=" + date + "\n";

    // The record's name adds ".trashinfo" and maybe ".N": a name near the 255-byte limit is cut
    // (the record keeps the full original path for restoring).
    std::string name = base_name(path).substr(0, 235);
    // The first try uses the bare name, then name.2, name.3 and so on; O_EXCL makes the record's
    // creation the claim on that name.
    for (int n = 1; n < 10000; ++n) {
        std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
        std::string info = trash + "/info/" + candidate + ".trashinfo";
        int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        bool ok = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        ok = close(fd) == 0 && ok;
        std::string target = trash + "/files/" + candidate;
        struct stat taken;
        // An entry in files/ with no record is left untouched, and the record just written is
        // removed before the next number is tried.
        if (ok && lstat(target.c_str(), &taken) == 0) { // a left-over without its record
            unlink(info.c_str());
            continue;
        }
        // rename fails across filesystems, which is why the trash is chosen on the file's own
        // volume.
        if (ok && rename(path.c_str(), target.c_str()) == 0) return 0;
        int saved = errno;
        unlink(info.c_str());
        errno = saved;
        return -1;
    }
    // Every numbered name up to 9999 was taken.
    errno = EEXIST;
    return -1;
}

} // namespace tp::fs
