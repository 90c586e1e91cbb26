#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace tp::platform {

ReplacingFile::~ReplacingFile() {
    discard();
}

int ReplacingFile::open(const std::string& target) {
    discard();
    struct stat st {};
    const bool replaces = ::stat(target.c_str(), &st) == 0;
    if (replaces && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.size() > 240) base.resize(240); // room for the marks within NAME_MAX
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::minstd_rand random(std::random_device{}());
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string tag;
        for (int i = 0; i < 6; ++i)
            tag += kLetters[random() % (sizeof kLetters - 1)];
        const std::string candidate = dir + "." + base + "." + tag + ".part";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // The replaced file's permission bits (the umask does not narrow them: they are the file's).
        if (replaces) ::fchmod(fd, st.st_mode & 07777);
        fd_ = fd;
        target_ = target;
        written_ = candidate;
        return 0;
    }
    errno = EEXIST;
    return -1;
}

int ReplacingFile::write(const void* data, size_t n) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

int ReplacingFile::commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    // A full disk may show only when the data reaches it: the file counts as written once it is
    // on the disk and closed without error.
    int failed = ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS ? errno : 0;
    if (::close(fd_) != 0 && failed == 0) failed = errno;
    fd_ = -1;
    if (failed == 0 && ::rename(written_.c_str(), target_.c_str()) != 0) failed = errno;
    if (failed != 0) {
        ::unlink(written_.c_str());
        written_.clear();
        errno = failed;
        return -1;
    }
    written_.clear();
    return 0;
}

void ReplacingFile::discard() {
    const int saved = errno; // the failure that led here is the one to report
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!written_.empty()) ::unlink(written_.c_str());
    written_.clear();
    errno = saved;
}

} // namespace tp::platform
