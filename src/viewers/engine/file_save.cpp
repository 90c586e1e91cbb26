/*
 * Writes a buffer to a hidden sibling file made by mkstemp, sets its permission bits, syncs it and
 * renames it over the target. The target is therefore replaced in one step or not at all. Each
 * failure after mkstemp removes the temporary file and returns -1 with the errno of the step that
 * failed.
 */
#include "viewers/engine/file_save.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tp::viewers {

int save_file_replacing(const std::string& given, const std::string& bytes) {
    // Replace what a link names, not the link.
    std::string path = given;
    if (char real[PATH_MAX]; realpath(given.c_str(), real)) path = real;
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    const size_t slash = path.rfind('/');
    // For "/tmp/notes.txt" the template is "/tmp/.notes.txt.XXXXXX"; a name without a slash
    // becomes "./.notes.txt.XXXXXX".
    std::string temp = (slash == std::string::npos ? std::string("./.") : path.substr(0, slash + 1) + ".") +
                       path.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return -1;
    auto fail = [&](int error) {
        close(fd);
        unlink(temp.c_str());
        errno = error;
        return -1;
    };
    // umask can only be read by setting it, so it is set to 0 and then put back. A new file gets
    // 0666 less that mask.
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~[] {
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }());
    if (fchmod(fd, mode) != 0) return fail(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<size_t>(n);
    }
    // Syncing before the rename means the name never points at a file whose bytes are not yet on
    // the disk.
    if (fsync(fd) != 0) return fail(errno);
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        errno = error;
        return -1;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        errno = error;
        return -1;
    }
    return 0;
}

} // namespace tp::viewers
