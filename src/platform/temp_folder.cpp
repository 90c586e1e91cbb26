/*
 * Sets up, locks and clears the program's per-user temporary folder. remove_tree and empty_folder
 * open a folder with O_NOFOLLOW and hand its descriptor to empty_at, which recurses through
 * descriptors so that no symbolic link is followed. hold_instance_lock takes a shared flock for
 * each instance, and is_last_instance tries to upgrade it at exit. The public functions answer 0
 * or -1 with errno, while empty_at returns the errno itself.
 */
#include "platform/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tp::platform {

namespace {

// Empties the folder open as `dir_fd` (taken over and closed), sparing the names in `keep`.
// Returns the first errno, or 0.
int empty_at(int dir_fd, const std::vector<std::string>& keep = {}) {
    DIR* dir = fdopendir(dir_fd);
    if (!dir) {
        int e = errno;
        close(dir_fd);
        return e;
    }
    int first_error = 0;
    while (dirent* d = readdir(dir)) {
        if (!strcmp(d->d_name, ".") || !strcmp(d->d_name, "..")) continue;
        // keep applies only at the top level, because the recursive calls pass none.
        if (std::find(keep.begin(), keep.end(), d->d_name) != keep.end()) continue;
        struct stat st;
        // Links are not followed, so a link is unlinked below and its target is left alone. An
        // entry that is already gone counts as no error.
        if (fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT && !first_error) first_error = errno;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // A folder we cannot read (mode 0) is still ours to delete: open it for reading first.
            int sub = openat(dirfd(dir), d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // Only on EACCES is the mode raised to 0700 and the open retried, and only once.
            if (sub < 0 && errno == EACCES && fchmodat(dirfd(dir), d->d_name, 0700, 0) == 0)
                sub = openat(dirfd(dir), d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                if (!first_error) first_error = errno;
                continue;
            }
            if (int e = empty_at(sub); e && !first_error) first_error = e;
            // The subfolder is removed even if emptying it failed, but only the first errno is
            // kept.
            if (unlinkat(dirfd(dir), d->d_name, AT_REMOVEDIR) != 0 && !first_error) first_error = errno;
        } else if (unlinkat(dirfd(dir), d->d_name, 0) != 0 && errno != ENOENT && !first_error) {
            first_error = errno;
        }
    }
    closedir(dir);
    return first_error;
}

} // namespace

// TMPDIR="/tmp//" gives "/tmp". A relative or empty value falls back to "/tmp".
std::string system_temp_parent() {
    const char* t = std::getenv("TMPDIR");
    if (t && t[0] == '/') {
        std::string s = t;
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    }
    return "/tmp";
}

std::string user_temp_folder() {
    return system_temp_parent() + "/Twinpane-" + std::to_string(static_cast<unsigned long>(getuid()));
}

int make_private_folder(const std::string& path) {
    // An existing path passes here. The open below refuses links and non-folders, and fstat on
    // that same descriptor checks the owner and the mode.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // O_NOFOLLOW on a link gives ELOOP, a non-folder ENOTDIR: both are refused.
        if (errno == ELOOP) errno = EEXIST;
        return -1;
    }
    struct stat st;
    int rc = fstat(fd, &st);
    if (rc == 0 && st.st_uid != geteuid()) {
        errno = EPERM;
        rc = -1;
    } else if (rc == 0 && (st.st_mode & 0777) != 0700) {
        rc = fchmod(fd, 0700);
    }
    int e = errno;
    close(fd);
    errno = e;
    return rc;
}

int remove_tree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : -1;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str());
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    int e = empty_at(fd);
    // If rmdir fails, its errno is what the caller sees, not the first error from emptying.
    if (rmdir(path.c_str()) != 0) return -1;
    if (e) {
        errno = e;
        return -1;
    }
    return 0;
}

int empty_folder(const std::string& path, const std::vector<std::string>& keep) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (int e = empty_at(fd, keep)) {
        errno = e;
        return -1;
    }
    return 0;
}

int hold_instance_lock(const std::string& lock_path) {
    int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_SH) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// LOCK_NB fails at once while another instance still holds its shared lock. A descriptor of -1
// answers false.
bool is_last_instance(int lock_fd) { return lock_fd >= 0 && flock(lock_fd, LOCK_EX | LOCK_NB) == 0; }

} // namespace tp::platform
