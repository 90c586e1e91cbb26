// The fast copy between two host files: the kernel copies (copy_file_range, else sendfile), in
// chunks so that progress is reported and a cancel takes effect within one chunk.
#include <algorithm>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "fs/host.h"

namespace tp::fs {

namespace {

enum class Method { CopyRange, SendFile, ReadWrite };

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The kernel refuses a method for this pair of files (another file system, a special file, an
// old kernel): the next method is tried from the same offsets.
bool method_refused(int err) {
    return err == EXDEV || err == ENOSYS || err == EOPNOTSUPP || err == EINVAL || err == EBADF;
}

ssize_t read_write(int in, int out, char* buffer, size_t size) {
    ssize_t n = read(in, buffer, size);
    if (n <= 0) return n;
    for (ssize_t done = 0; done < n;) {
        ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
        if (w < 0) return -1;
        done += w;
    }
    return n;
}

} // namespace

int host_copy_fast(FSDriver* target, const std::string& target_path, FSDriver* source,
                   const std::string& source_path, FSCopyParams* params) {
    std::string from = host_local_path(source, source_path), to = host_local_path(target, target_path);
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return -1;
    struct stat st, existing;
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) errno = EISDIR;
        int saved = errno;
        close(in);
        errno = saved;
        return -1;
    }
    // A new name is made at once; what is already there is looked at only then: never the source
    // itself, and replaced rather than written through.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0 && errno == EEXIST && lstat(to.c_str(), &existing) == 0) {
        if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
            close(in);
            errno = EINVAL;
            return -1;
        }
        if (!S_ISDIR(existing.st_mode)) unlink(to.c_str());
        out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (out < 0) {
        int saved = errno;
        close(in);
        errno = saved;
        return -1;
    }
    driver_notify_change(target, target_path);

    // The system copies in steps of its own: a caller's small chunk (a file divided into steps for
    // a smooth gauge) still moves at least kMinSystemChunk per call, since splitting a small local
    // file into many calls only costs time.
    constexpr size_t kMinSystemChunk = 256 * 1024;
    size_t chunk = params && params->buffer_size ? std::max(params->buffer_size, kMinSystemChunk) : size_t{8} << 20;
    int64_t total = st.st_size, done = 0;
    // A refusal earlier in the operation between the same two places holds for this file too:
    // the kernel is not asked again (a move of many files to another file system).
    FSCopyParams::HostMethod* known = params ? &params->host_method : nullptr;
    const std::string target_folder = known ? folder_of(to) : std::string();
    Method method = Method::CopyRange;
    if (known && known->method != 0 && known->source_device == st.st_dev &&
        known->target_folder == target_folder)
        method = static_cast<Method>(known->method);
    // The operation's buffer where it lends one; else one of this file's own, left unfilled (most
    // files need it only for the read that finds their end).
    std::unique_ptr<char[]> own;
    char* buffer = params && params->buffer && params->buffer_size ? params->buffer : nullptr;
    size_t buffer_size = buffer ? params->buffer_size : chunk;
    bool ok = true;
    while (ok) {
        ssize_t n;
        if (method == Method::CopyRange) {
            n = copy_file_range(in, nullptr, out, nullptr, chunk, 0);
        } else if (method == Method::SendFile) {
            n = sendfile(out, in, nullptr, chunk);
        } else {
            if (!buffer) {
                own.reset(new char[buffer_size]);
                buffer = own.get();
            }
            n = read_write(in, out, buffer, buffer_size);
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            if (method != Method::ReadWrite && method_refused(errno)) {
                method = method == Method::CopyRange ? Method::SendFile : Method::ReadWrite;
                // Only what the two file systems refuse holds for the next files; EINVAL and
                // EBADF may be about this file alone.
                if (known && done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP))
                    *known = {static_cast<uint64_t>(st.st_dev), target_folder, static_cast<int>(method)};
                continue;
            }
            ok = false;
            break;
        }
        if (n == 0 && method != Method::ReadWrite) {
            // The kernel's copies also answer 0 for files whose length they cannot see (the
            // system's own files report 0 bytes, some FUSE and network files less than they
            // hold): a plain read says whether this is the end.
            method = Method::ReadWrite;
            continue;
        }
        if (n == 0 && done > 0) break;
        done += n;
        // The length the file showed has arrived: a plain read says whether more follows, one
        // call where the kernel's copy would need two to answer its 0.
        if (n > 0 && done >= total && method != Method::ReadWrite) method = Method::ReadWrite;
        if (params && params->progress && params->progress(n, done, total, params->user) == 0) {
            errno = ECANCELED;
            ok = false;
        }
        if (n == 0) break;
    }
    int saved = errno;
    if (ok) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ok = fchmod(out, st.st_mode & 07777) == 0 && futimens(out, times) == 0;
        saved = errno;
    }
    if (close(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    close(in);
    if (!ok) {
        unlink(to.c_str());
        errno = saved;
        return -1;
    }
    driver_notify_change(target, target_path);
    return 0;
}

} // namespace tp::fs
