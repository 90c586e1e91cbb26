// Copying one file between any two drivers, local copies and filling a file in place.
#include "fs/copy_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "fs/classes.h"
#include "fs/ftp.h"
#include "fs/host.h"
#include "fs/path_rules.h"

namespace tp::fs {

namespace {

// Files below this size are not preallocated: reserving room costs two system calls per file,
// which dominates copies of many small files, and a full disk is still caught by the writes.
constexpr int64_t kPreallocateMin = 1 << 20;

std::string last_name(const std::string& path) {
    std::string p = path;
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    return p.substr(p.find_last_of('/') + 1);
}

// Moves data from `in` (from its start) to `out` through the buffer. `progress` gets the bytes of
// each chunk and the bytes so far, and answers 0 to cancel; an empty source reports one empty
// chunk. A short read is not the end (streams of containers deliver less than asked); only a read
// of 0 bytes is. Answers the bytes copied, or -1 (errno set; ECANCELED after a cancel).
template <class Progress> int64_t pump(FSFile* in, FSFile* out, char* buf, size_t size, Progress&& progress) {
    if (in->ops->seek(in, 0, kSeekSet) != 0) return -1;
    int64_t done = 0;
    bool reported = false;
    while (true) {
        int64_t n = in->ops->read(in, buf, size);
        if (n < 0) return -1;
        if (n == 0) {
            if (!reported && progress(0, done) == 0) {
                errno = ECANCELED;
                return -1;
            }
            return done;
        }
        errno = 0;
        int64_t w = out->ops->write(out, buf, static_cast<size_t>(n));
        if (w != n) {
            if (errno == 0) errno = ENOSPC;
            return -1;
        }
        done += n;
        reported = true;
        if (progress(n, done) == 0) {
            errno = ECANCELED;
            return -1;
        }
    }
}

// A failed write leaves the target removed; the cause of the failure is kept in errno.
void remove_partial(FSDriver* target, const std::string& path, FSFile** out) {
    int saved = errno;
    file_close(out);
    if (target->cls->remove) target->cls->remove(target, path);
    errno = saved;
}

// The generic copy: open the target with the converted record, preallocate, then the target's
// own copy-from or the chunk loop. Answers 0 or -1 with no partial target left.
int copy_generic(FSDriver* target, const std::string& target_path, FSFile* in, const FSEntry& src,
                 FSCopyParams* params) {
    FSEntry rec = src;
    if (!rec.unix_layout) rec.attributes &= ~(kAttrTemporary | kAttrSparse);
    rec = convert_entry(rec, target->unix_mode);
    rec.name = last_name(target_path);
    FSFile* out = target->cls->open_file(target, target_path, kOpenNew, &rec);
    if (!out) return -1;
    bool preallocated = false;
    if (out->ops->set_length && src.size >= kPreallocateMin) {
        if (out->ops->set_length(out, src.size) != 0) {
            remove_partial(target, target_path, &out);
            return -1;
        }
        preallocated = true;
    }
    if (out->ops->copy_from) {
        if (out->ops->copy_from(out, in, params, &rec) != 0) {
            remove_partial(target, target_path, &out);
            return -1;
        }
    } else {
        std::unique_ptr<char[]> owned;
        char* buf = params->buffer;
        size_t size = params->buffer_size;
        if (!buf) {
            size_t cap = target->root && target->root->copy_buffer ? target->root->copy_buffer : 512 * 1024;
            if (!size) size = std::min<size_t>(std::max<int64_t>(src.size, 1), cap);
            owned.reset(new char[size]);
            buf = owned.get();
        }
        int64_t total = src.size;
        int64_t done = pump(in, out, buf, size, [&](int64_t chunk, int64_t so_far) {
            return params->progress ? params->progress(chunk, so_far, total, params->user) : 1;
        });
        // A source that delivered less than its stated size must not leave preallocated zeros.
        if (done < 0 || (preallocated && done < src.size && out->ops->set_length(out, done) != 0)) {
            remove_partial(target, target_path, &out);
            return -1;
        }
    }
    if (file_close(&out) != 0) {
        int saved = errno;
        target->cls->remove(target, target_path);
        errno = saved;
        return -1;
    }
    return 0;
}

} // namespace

CopyOutcome copy_file_outcome(FSDriver* target, FSDriver* source, const std::string& target_path,
                              const std::string& source_path, const FSEntry* source_entry,
                              FSCopyParams* params) {
    FSEntry src;
    FSFile* in = nullptr;
    auto open_source = [&] {
        in = source->cls->open_file(source, source_path, kOpenRead, nullptr);
        return in != nullptr;
    };
    if (source_entry) {
        src = *source_entry;
    } else if (!open_source() || in->ops->stat(in, &src) != 0) {
        int saved = errno;
        file_close(&in);
        errno = saved;
        return CopyOutcome::Failed;
    }
    if (params->overwrite &&
        params->overwrite(target, source, target_path, source_path, src.size, params->user) == 0) {
        file_close(&in);
        errno = 0;
        return CopyOutcome::Skipped;
    }
    if (params->file_begin) params->file_begin(source_path, target_path, src.size, params->user);

    int rc;
    if (is_host(target) && is_host(source)) {
        file_close(&in);
        rc = host_copy_fast(target, target_path, source, source_path, params);
    } else if (!in && !open_source()) {
        rc = -1;
    } else {
        rc = copy_generic(target, target_path, in, src, params);
    }
    int saved = errno;
    file_close(&in);
    if (rc != 0) {
        errno = saved;
        return CopyOutcome::Failed;
    }
    errno = 0;
    if (params->copied_target && params->copied_target(target, target_path, params->user) == 0)
        return CopyOutcome::Declined;
    if (params->copied_source && params->copied_source(source, source_path, params->user) == 0)
        return CopyOutcome::Declined;
    return CopyOutcome::Copied;
}

int copy_answer(CopyOutcome outcome, FSDriver* source, const std::string& source_path, FSCopyParams* params) {
    if (outcome == CopyOutcome::Copied) return 1;
    if (outcome == CopyOutcome::Failed) return copy_report_failure(source, source_path, errno, params);
    return params->failure ? params->failure(source, source_path, params) : 0;
}

int copy_report_failure(FSDriver* source, const std::string& path, int error, FSCopyParams* params) {
    ++params->failed;
    errno = error ? error : EIO; // a failure without a cause is still one, never a skip
    return params->failure ? params->failure(source, path, params) : 0;
}

int copy_file(FSDriver* target, FSDriver* source, const std::string& target_path,
              const std::string& source_path, const FSEntry* source_entry, FSCopyParams* params) {
    FSCopyParams none;
    if (!params) params = &none;
    CopyOutcome outcome = copy_file_outcome(target, source, target_path, source_path, source_entry, params);
    return copy_answer(outcome, source, source_path, params);
}

int read_link(FSDriver* d, const std::string& path, std::string* text) {
    if (is_host(d)) return host_read_link(d, path, text);
    if (is_ftp(d)) return ftp_read_link(d, path, text);
    FSEntry e;
    if (d->cls->stat(d, path, &e) != 0) return -1;
    if (!e.is_symlink()) {
        errno = EINVAL; // as readlink answers for what is no link
        return -1;
    }
    FSFile* f = d->cls->open_file(d, path, kOpenRead, nullptr);
    if (!f) return -1;
    constexpr size_t kMaxText = 4096; // the system's longest path
    std::string out;
    char buf[1024];
    int64_t n;
    while ((n = f->ops->read(f, buf, sizeof buf)) > 0 && out.size() <= kMaxText)
        out.append(buf, static_cast<size_t>(n));
    const int saved = out.size() > kMaxText ? ENAMETOOLONG : errno;
    file_close(&f);
    if (n < 0 || out.size() > kMaxText) {
        errno = saved;
        return -1;
    }
    *text = std::move(out);
    return 0;
}

bool class_holds_links(const FSDriverClass* cls) {
    return cls == &kHostClass || cls == &kTarClass || cls == &kZipClass;
}

bool holds_links(const FSDriver* d) {
    return class_holds_links(d->cls);
}

int make_link(FSDriver* d, const std::string& path, const std::string& text, const FSEntry* entry) {
    if (text.empty() || text.find('\0') != std::string::npos) {
        errno = EINVAL;
        return -1;
    }
    if (!holds_links(d)) {
        errno = ENOTSUP;
        return -1;
    }
    if (is_host(d)) {
        FSEntry there;
        if (d->cls->stat(d, path, &there) == 0) {
            if (there.is_directory()) {
                errno = EISDIR;
                return -1;
            }
            if (d->cls->remove(d, path) != 0) return -1;
        }
        if (host_make_link(d, path, text) != 0) return -1;
        if (entry && entry->mtime > 0) {
            HostStamp stamp;
            stamp.mtime_sec = entry->mtime;
            stamp.atime_sec = entry->atime > 0 ? entry->atime : entry->mtime;
            host_set_stamp(d, path, stamp, false);
        }
        return 0;
    }
    // An archive being written: a file opened with a link's record becomes a link member whose
    // text is what is written into it.
    FSEntry rec;
    if (entry) rec = convert_entry(*entry, true);
    rec.unix_layout = true;
    rec.mode = kModeSymlink | 0777;
    rec.size = static_cast<int64_t>(text.size());
    rec.name = last_name(path);
    rec = convert_entry(rec, d->unix_mode);
    FSFile* f = d->cls->open_file(d, path, kOpenNew, &rec);
    if (!f) return -1;
    errno = 0;
    bool ok = f->ops->write(f, text.data(), text.size()) == static_cast<int64_t>(text.size());
    int saved = errno ? errno : EIO;
    if (file_close(&f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) errno = saved;
    return ok ? 0 : -1;
}

FSFile* local_copy(FSFile* file, const std::string& prefix, std::string* local_path) {
    FSDriver* d = file->driver;
    if (!d) {
        errno = EINVAL;
        return nullptr;
    }
    if (is_host(d)) {
        if (local_path) *local_path = host_local_path(d, file->path);
        file_add_ref(file);
        return file;
    }
    FSRoot* root = d->root;
    if (!root || !root->host || root->temp_dir.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    FSDriver* host = root->host;
    std::string folder = join_path(root->temp_dir, prefix, '/');
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return nullptr;
    std::string sub = folder + "/XXXXXX";
    if (!mkdtemp(sub.data())) return nullptr;
    std::string name = last_name(file->path);
    if (name.empty()) name = "file";
    std::string local = sub + "/" + name;

    FSEntry src;
    if (file->ops->stat(file, &src) != 0) src = FSEntry{};
    FSEntry rec = convert_entry(src, true);
    rec.mode |= 0600; // the copy is reread (and later removed) by this program
    FSFile* out = host->cls->open_file(host, local, kOpenNew, &rec);
    bool ok = out != nullptr;
    if (ok) {
        std::unique_ptr<char[]> buf(new char[root->copy_buffer]);
        int64_t total = src.size;
        const std::string shown = root->progress ? full_path(d, file->path, '/') : std::string();
        ok = pump(file, out, buf.get(), root->copy_buffer, [&](int64_t, int64_t done) {
                 return root->progress ? root->progress(shown, local, done, total, root->progress_user) : 1;
             }) >= 0;
        int saved = errno;
        ok = file_close(&out) == 0 && ok;
        if (!ok) errno = saved;
    }
    FSFile* reread = ok ? host->cls->open_file(host, local, kOpenRead, nullptr) : nullptr;
    if (!reread) {
        int saved = errno;
        unlink(local.c_str());
        rmdir(sub.c_str());
        errno = saved;
        return nullptr;
    }
    if (local_path) *local_path = local;
    return reread;
}

int fill_file(FSFile* file, unsigned char fill, bool random) {
    constexpr size_t kChunk = 10240;
    int64_t length = file->ops->length(file);
    if (length < 0 || file->ops->seek(file, 0, kSeekSet) != 0) return -1;
    char buf[kChunk];
    std::fill_n(buf, kChunk, static_cast<char>(fill));
    for (int64_t done = 0; done < length;) {
        size_t n = static_cast<size_t>(std::min<int64_t>(kChunk, length - done));
        if (random) {
            for (size_t i = 0; i < n; ++i)
                buf[i] = static_cast<char>(static_cast<double>(std::rand()) * 256.0 / (RAND_MAX + 1.0));
        }
        errno = 0;
        if (file->ops->write(file, buf, n) != static_cast<int64_t>(n)) {
            if (errno == 0) errno = EIO;
            return -1;
        }
        done += static_cast<int64_t>(n);
    }
    return 0;
}

} // namespace tp::fs
