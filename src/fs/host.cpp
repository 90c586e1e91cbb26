// The local-disk class "host": POSIX files under one root ("/" or a folder), in the unix layout.
#include "fs/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fs/classes.h"
#include "fs/mount_table.h"
#include "fs/trash.h"

namespace tp::fs {

namespace {

// Per-mount state behind FSDriver::state, made by host_mount_path and deleted by host_release when
// the last reference goes.
struct HostState {
    std::string local_root; // where the root lives on this machine (differs from path for shares)
};

// Per-open-file state behind FSFile::state, made by host_open_file and deleted by host_file_close
// only after fclose, which keeps the buffer alive as long as the stream uses it.
struct HostFile {
    FILE* fp = nullptr;
    bool std_stream = false; // "$CONIN" / "$CONOUT": never closed here
    // The stream's buffer for a file this program writes: given to the stream, which would
    // otherwise ask the system for the file's block size first (a call per file in a copy of
    // many small files).
    std::unique_ptr<char[]> buffer;
};

struct HostDir {
    DIR* dir = nullptr;
};

HostState* state_of(const FSDriver* d) {
    return static_cast<HostState*>(d->state);
}
HostFile* file_state(FSFile* f) {
    return static_cast<HostFile*>(f->state);
}

// Makes a path relative: "///a/b" gives "a/b", and a path of slashes only gives an empty string,
// which callers take as the root.
std::string strip_leading(const std::string& path) {
    size_t i = path.find_first_not_of('/');
    return i == std::string::npos ? std::string() : path.substr(i);
}

// Last component after trailing slashes go: "/a/b//" gives "b", while "/" gives an empty string.
std::string base_name(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The creation time of an entry: its birth time where the file system records one, else its
// write time. A write time older than the birth time was carried over from elsewhere (a copy or
// an unpacked archive kept it), and is then the better account of when the content came to be.
// The inode-change time never serves: it moves whenever an entry of a folder changes.
int64_t creation_time(const struct statx& st) {
    const int64_t written = st.stx_mtime.tv_sec;
    if (!(st.stx_mask & STATX_BTIME)) return written;
    const int64_t born = st.stx_btime.tv_sec;
    // Example: a file copied today that kept last year's write time has born later than written,
    // so the write time is answered; a birth time of zero also falls back to it.
    return born > 0 && born <= written ? born : written;
}

// statx of `path` relative to `dirfd` (AT_EMPTY_PATH with "" for the descriptor itself), with the
// birth time when the file system has one.
int host_statx(int dirfd, const char* path, int flags, struct statx* st) {
    return statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, st);
}

void fill_entry(const struct statx& st, std::string name, FSEntry* e) {
    *e = FSEntry{};
    e->unix_layout = true;
    e->device = makedev(st.stx_dev_major, st.stx_dev_minor);
    e->inode = st.stx_ino;
    e->mode = st.stx_mode;
    e->link_count = st.stx_nlink;
    e->user_id = st.stx_uid;
    e->group_id = st.stx_gid;
    e->special_device = makedev(st.stx_rdev_major, st.stx_rdev_minor);
    e->size = static_cast<int64_t>(st.stx_size);
    e->atime = st.stx_atime.tv_sec;
    e->mtime = st.stx_mtime.tv_sec;
    // The ctime field carries the creation time, not the inode-change time stat would give.
    e->ctime = creation_time(st);
    e->name = std::move(name);
}

// For a link, whether it leads to a folder (a dangling link does not).
void note_link_target(int dirfd, const char* path, FSEntry* e) {
    struct stat target;
    // fstatat with flags 0 follows the link; when the target is missing the call fails and
    // link_to_folder stays false.
    if (e->is_symlink() && fstatat(dirfd, path, &target, 0) == 0) e->link_to_folder = S_ISDIR(target.st_mode);
}

// Volumes whose names ignore case: there a name given in any case stats fine, and the stored
// case has to be looked up in the folder.
bool ignores_case(const std::string& folder) {
    struct statfs sf;
    if (statfs(folder.c_str(), &sf) != 0) return false;
    switch (static_cast<unsigned long>(sf.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case 0x2011BAB0UL: // exfat
    case 0x5346544EUL: // ntfs
    case 0x7366746EUL: // ntfs3
    case 0xFF534D42UL: // cifs
    case 0xFE534D42UL: // smb2
    case ISOFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// Answers the name as stored on disk: an exact match wins at once, otherwise the last entry equal
// ignoring case, otherwise the name given. Example: asking for "readme.txt" in a vfat folder
// holding "README.TXT" gives "README.TXT". On other volumes the folder is not read.
std::string stored_name(const std::string& folder, const std::string& name) {
    if (!ignores_case(folder)) return name;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return name;
    std::string found = name;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, name.c_str()) == 0) {
            found = name;
            break;
        }
        if (strcasecmp(e->d_name, name.c_str()) == 0) found = e->d_name;
    }
    closedir(dir);
    return found;
}

// kTimeAllOnes asks for the current time through UTIME_NOW; any other value is whole seconds with
// zero nanoseconds.
struct timespec to_timespec(int64_t t) {
    struct timespec ts {};
    if (t == kTimeAllOnes) {
        ts.tv_nsec = UTIME_NOW;
    } else {
        ts.tv_sec = static_cast<time_t>(t);
    }
    return ts;
}

// Maps any non-zero system result to -1, leaving errno as the call set it.
int check(int rc) {
    return rc == 0 ? 0 : -1;
}

// ----- file objects

int host_file_close(FSFile* f) {
    // Files are shared by reference count; only the last close flushes, stamps and frees.
    if (--f->refs > 0) return 0;
    HostFile* hf = file_state(f);
    int rc = 0, saved = 0;
    // Keeps the errno of the first failure, since later calls may overwrite it; every step still
    // runs, so the stream is closed and the state freed even after a failure.
    auto fail = [&] {
        if (rc == 0) saved = errno;
        rc = -1;
    };
    if (hf->std_stream) {
        // Standard streams are never closed; only stdout is flushed.
        if (hf->fp == stdout && fflush(stdout) != 0) fail();
    } else {
        // Flushing before futimens matters: buffered bytes written later would move the write time
        // past the one being set.
        if (f->written && fflush(hf->fp) != 0) fail();
        // The times and mode of the entry given at open are applied only while every step so far
        // has succeeded.
        if (f->written && f->has_pending && rc == 0) {
            int fd = fileno(hf->fp);
            FSEntry e = convert_entry(f->pending, true);
            struct timespec times[2];
            // A time of zero or less leaves that time as it is, through UTIME_OMIT.
            times[0] = e.atime > 0 ? to_timespec(e.atime) : timespec{0, UTIME_OMIT};
            times[1] = e.mtime > 0 ? to_timespec(e.mtime) : timespec{0, UTIME_OMIT};
            if (futimens(fd, times) != 0) fail();
            // Only permission, set-id and sticky bits are applied; the type bits of mode are
            // masked off.
            if (fchmod(fd, e.mode & 07777) != 0) fail();
        }
        if (fclose(hf->fp) != 0) fail();
    }
    if (f->written) driver_notify_change(f->driver, f->path);
    delete hf;
    file_free(f);
    if (rc != 0) errno = saved;
    return rc;
}

int64_t host_file_read(FSFile* f, void* buf, size_t count) {
    FILE* fp = file_state(f)->fp;
    size_t n = fread(buf, 1, count, fp);
    // A short count without an error is the end of the file; a zero count with the stream's error
    // flag set answers -1.
    if (n == 0 && ferror(fp)) return -1;
    return static_cast<int64_t>(n);
}

int64_t host_file_write(FSFile* f, const void* buf, size_t count) {
    FILE* fp = file_state(f)->fp;
    size_t n = fwrite(buf, 1, count, fp);
    // A partial write answers the bytes taken; only taking none of a non-empty request counts as
    // failure.
    if (n == 0 && count > 0) return -1;
    f->written = true;
    driver_notify_change(f->driver, f->path);
    return static_cast<int64_t>(n);
}

int host_file_seek(FSFile* f, int64_t offset, int origin) {
    // Origins 0, 1 and 2 stand for set, current and end.
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) {
        errno = EINVAL;
        return -1;
    }
    return check(fseeko(file_state(f)->fp, offset, whence[origin]));
}

int host_file_read_line(FSFile* f, std::string* line) {
    line->clear();
    FILE* fp = file_state(f)->fp;
    int c;
    bool any = false;
    // Reads to the newline or the end of the file; the newline is dropped, and a carriage return
    // before it too, so CRLF lines read like LF ones.
    while ((c = getc(fp)) != EOF) {
        any = true;
        if (c == '\n') break;
        line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    // An empty line still answers 0; -1 comes only when nothing at all was read, at the end or on
    // a read error.
    return any ? 0 : -1;
}

int64_t host_file_tell(FSFile* f) {
    return ftello(file_state(f)->fp);
}

int host_file_truncate(FSFile* f) {
    FILE* fp = file_state(f)->fp;
    // Flushing first makes the file hold everything up to the stream position, which ftello counts
    // including buffered bytes; the file is then cut there.
    if (fflush(fp) != 0) return -1;
    return check(ftruncate(fileno(fp), ftello(fp)));
}

int host_file_stat(FSFile* f, FSEntry* out) {
    FILE* fp = file_state(f)->fp;
    struct statx st;
    // Flushed so the size counts buffered bytes; AT_EMPTY_PATH with "" stats the open descriptor
    // itself, so a renamed or removed path does not matter.
    if (fflush(fp) != 0 || host_statx(fileno(fp), "", AT_EMPTY_PATH, &st) != 0) return -1;
    fill_entry(st, base_name(f->path), out);
    return 0;
}

int64_t host_file_length(FSFile* f) {
    FSEntry e;
    return host_file_stat(f, &e) == 0 ? e.size : -1;
}

int host_file_set_length(FSFile* f, int64_t length) {
    FILE* fp = file_state(f)->fp;
    if (length < 0) {
        errno = EINVAL;
        return -1;
    }
    if (fflush(fp) != 0) return -1;
    int fd = fileno(fp);
    struct stat st;
    // Only a regular file that grows is reserved; fallocate from offset 0 with mode 0 keeps the
    // existing data.
    if (fstat(fd, &st) != 0) return -1;
    // Reserving the room first makes a full disk fail here, before any byte is copied.
    if (length > st.st_size && S_ISREG(st.st_mode) && fallocate(fd, 0, 0, length) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return -1;
    // Sets exactly length, shrinking or growing; where fallocate is not supported, ftruncate alone
    // extends the file without reserving room.
    return check(ftruncate(fd, length));
}

int host_file_path(FSFile* f, std::string* out) {
    *out = f->path;
    return 0;
}

int host_file_eof(FSFile* f) {
    return feof(file_state(f)->fp) ? 1 : 0;
}
int host_file_error(FSFile* f) {
    return ferror(file_state(f)->fp) ? 1 : 0;
}

int host_file_set_time(FSFile* f, int64_t time) {
    FILE* fp = file_state(f)->fp;
    // Flushed first for the same reason as in close: a later flush would move the write time
    // again.
    if (fflush(fp) != 0) return -1;
    struct timespec times[2] = {to_timespec(time), to_timespec(time)};
    return check(futimens(fileno(fp), times));
}

// Operation table for host files; copy_from and unused are left null.
const FSFileOps kHostFileOps = {
    .close = host_file_close,
    .read = host_file_read,
    .write = host_file_write,
    .seek = host_file_seek,
    .read_line = host_file_read_line,
    .tell = host_file_tell,
    .truncate = host_file_truncate,
    .stat = host_file_stat,
    .length = host_file_length,
    .set_length = host_file_set_length,
    .path = host_file_path,
    .eof = host_file_eof,
    .copy_from = nullptr,
    .error = host_file_error,
    .set_time = host_file_set_time,
    .unused = nullptr,
};

// ----- directory enumerators

int host_dir_next(FSDir* d, FSEntry* out) {
    DIR* dir = static_cast<HostDir*>(d->state)->dir;
    while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        // Skips "." and "..".
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        struct statx st;
        if (host_statx(dirfd(dir), n, AT_SYMLINK_NOFOLLOW, &st) != 0) continue; // gone since readdir
        fill_entry(st, n, out);
        // statx did not follow links, so the entry describes the link itself; note_link_target
        // then looks through it.
        note_link_target(dirfd(dir), n, out);
        return 0;
    }
    // 1 ends the enumeration; readdir answering null on an error ends it the same way.
    return 1;
}

void host_dir_close(FSDir* d) {
    auto* hd = static_cast<HostDir*>(d->state);
    // closedir also closes the descriptor fdopendir took over in host_open_dir.
    closedir(hd->dir);
    delete hd;
    dir_free(d);
}

const FSDirOps kHostDirOps = {.next = host_dir_next, .close = host_dir_close};

// ----- class operations

// A share path "//server/share" that is not a folder as it stands is looked for where GVfs
// mounts SMB shares for the user.
std::string share_fallback(const std::string& path) {
    // Example: "//srv/pub" with XDG_RUNTIME_DIR set to /run/user/1000 gives
    // "/run/user/1000/gvfs/smb-share:server=srv,share=pub". Without the variable, or without a
    // share part, the answer is empty.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime) return {};
    std::string rest = path.substr(2);
    size_t slash = rest.find('/');
    if (slash == std::string::npos) return {};
    // Everything after the first slash past the server is taken as the share, including any
    // further slashes.
    std::string server = rest.substr(0, slash), share = rest.substr(slash + 1);
    while (!share.empty() && share.back() == '/')
        share.pop_back();
    return std::string(runtime) + "/gvfs/smb-share:server=" + server + ",share=" + share;
}

bool is_folder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FSDriver* host_mount_path(FSRoot* root, FSDriver* parent, const std::string& path, int, const std::string&) {
    // Host mounts stand alone: a parent driver or a relative path is refused.
    if (parent || path.empty() || path[0] != '/') {
        errno = EINVAL;
        return nullptr;
    }
    std::string shown = path;
    // Trailing slashes go, so "/home/u/" and "/home/u" mount the same, and a path of slashes only
    // becomes "/".
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    if (shown == "//") shown = "/";
    std::string local = shown;
    if (!is_folder(local)) {
        // The error from the first check is kept, so a failing fallback reports why the path
        // itself failed; ENOTDIR is used when errno holds nothing.
        int saved = errno ? errno : ENOTDIR;
        // Only a path starting with two slashes is a share path that gets the fallback; any other
        // missing folder fails.
        bool share = shown.size() > 2 && shown[1] == '/';
        local = share ? share_fallback(shown) : std::string();
        if (local.empty() || !is_folder(local)) {
            errno = saved;
            return nullptr;
        }
    }
    FSDriver* d = driver_new(root, &kHostClass, nullptr, shown);
    // The driver keeps the path as shown while local_root names the folder actually opened; the
    // two differ only for shares.
    d->state = new HostState{local};
    return d;
}

void host_release(FSDriver** slot) {
    FSDriver* d = *slot;
    *slot = nullptr;
    if (!d || --d->refs > 0) return;
    delete state_of(d);
    driver_free(d);
}

int host_type_name(FSDriver*, std::string* out) {
    *out = kHostClass.name;
    // Answers the length of the name.
    return static_cast<int>(out->size());
}

int host_is_read_only(FSDriver* d) {
    struct statvfs sv;
    // A volume that cannot be queried counts as writable.
    return statvfs(state_of(d)->local_root.c_str(), &sv) == 0 && (sv.f_flag & ST_RDONLY) ? 1 : 0;
}

int host_make_dir(FSDriver* d, const std::string& path, int64_t time) {
    std::string full = host_local_path(d, path);
    // 0777 is narrowed by the process umask.
    if (mkdir(full.c_str(), 0777) != 0) return -1;
    // Observers hear of the new folder even when setting its time fails below.
    driver_notify_change(d, path);
    // kTimeAllOnes leaves the times mkdir gave.
    if (time == kTimeAllOnes) return 0;
    struct timespec times[2] = {to_timespec(time), to_timespec(time)};
    return check(utimensat(AT_FDCWD, full.c_str(), times, 0));
}

int host_rename(FSDriver* d, const std::string& from, const std::string& to) {
    std::string a = host_local_path(d, from), b = host_local_path(d, to);
    // Renaming never replaces another entry silently: the caller asks first and removes it.
    // A case-only rename on a volume that ignores case names the same entry and goes through.
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) != 0) {
        // EEXIST is a target already there, EINVAL a file system without the flag, ENOSYS a kernel
        // without renameat2; any other error is final.
        if (errno != EINVAL && errno != ENOSYS && errno != EEXIST) return -1;
        struct stat sa, sb;
        if (lstat(a.c_str(), &sa) != 0) return -1;
        // The target blocks the rename only when it is another entry. Example: "Foo" to "foo" on
        // vfat finds the same device and inode for both names, so the plain rename goes through
        // and changes the case.
        if (lstat(b.c_str(), &sb) == 0 && (sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino)) {
            errno = EEXIST;
            return -1;
        }
        if (rename(a.c_str(), b.c_str()) != 0) return -1;
    }
    driver_notify_change(d, from);
    // Both the old and the new name are reported, so views of either folder refresh.
    driver_notify_change(d, to);
    return 0;
}

int host_remove(FSDriver* d, const std::string& path) {
    // The root itself cannot be removed: "/" or "" strips to nothing.
    if (strip_leading(path).empty()) {
        errno = EBUSY;
        return -1;
    }
    std::string full = host_local_path(d, path);
    // Most entries removed are files: unlink first, and only a refusal for a folder (EISDIR on
    // Linux, EPERM elsewhere) costs a stat and an rmdir.
    if (unlink(full.c_str()) != 0) {
        int err = errno;
        struct stat st;
        if (err != EISDIR && err != EPERM) return -1;
        if (lstat(full.c_str(), &st) != 0) return -1;
        // A refused unlink of something that is not a folder keeps its first error.
        if (!S_ISDIR(st.st_mode)) {
            errno = err;
            return -1;
        }
        // rmdir removes only an empty folder; a folder with entries fails with rmdir's errno.
        if (rmdir(full.c_str()) != 0) return -1;
    }
    driver_notify_change(d, path);
    return 0;
}

int host_stat(FSDriver* d, const std::string& path, FSEntry* out) {
    std::string rel = strip_leading(path);
    std::string full = host_local_path(d, rel);
    struct statx st;
    if (host_statx(AT_FDCWD, full.c_str(), AT_SYMLINK_NOFOLLOW, &st) != 0) return -1;
    // A null out makes the call an existence test.
    if (!out) return 0;
    if (rel.empty()) {
        // The root entry is named by the driver's shown path.
        fill_entry(st, d->path, out);
        return 0;
    }
    // Trailing slashes go before splitting into folder and name, so "a/b/" looks up "b" in "a".
    while (rel.size() > 1 && rel.back() == '/')
        rel.pop_back();
    size_t slash = rel.find_last_of('/');
    std::string folder =
        host_local_path(d, slash == std::string::npos ? std::string() : rel.substr(0, slash));
    // The name reported is the one stored on disk, which on a volume that ignores case may differ
    // from the one asked for.
    fill_entry(st, stored_name(folder, base_name(rel)), out);
    note_link_target(AT_FDCWD, full.c_str(), out);
    return 0;
}

int host_set_attr(FSDriver* d, const std::string& path, uint32_t value) {
    std::string full = host_local_path(d, path);
    // Only the low twelve mode bits of value are applied.
    if (chmod(full.c_str(), value & 07777) != 0) return -1;
    driver_notify_change(d, path);
    return 0;
}

int host_info_lines(FSDriver* d, std::vector<std::string>* lines) {
    MountInfo m;
    // When no mount covers the root, no lines are added and the call still answers 0.
    if (!find_mount(state_of(d)->local_root, &m)) return 0;
    lines->push_back("Mount point: " + m.mount_point);
    lines->push_back("File system: " + m.fs_type);
    lines->push_back("Device: " + m.source);
    return 0;
}

int host_set_time(FSDriver* d, const std::string& path, int64_t time) {
    std::string full = host_local_path(d, path);
    struct timespec times[2] = {to_timespec(time), to_timespec(time)};
    if (utimensat(AT_FDCWD, full.c_str(), times, 0) != 0) return -1;
    driver_notify_change(d, path);
    return 0;
}

FSDir* host_open_dir(FSDriver* d, const std::string& path) {
    std::string full = host_local_path(d, path);
    // O_DIRECTORY makes a file fail here with ENOTDIR, before fdopendir is reached.
    int fd = open(full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        // close can change errno, so fdopendir's error is restored for the caller.
        int saved = errno;
        close(fd);
        errno = saved;
        return nullptr;
    }
    FSDir* out = dir_new(d, &kHostDirOps, path);
    out->state = new HostDir{dir};
    return out;
}

int host_volume_label_slot(FSDriver* d, std::string* out) {
    return host_volume_label(d, "", out);
}

int host_free_space_slot(FSDriver* d, uint64_t* total, uint64_t* free, uint64_t* extra1, uint64_t* extra2) {
    // The two extra outputs are set to 0 when given.
    if (extra1) *extra1 = 0;
    if (extra2) *extra2 = 0;
    return host_free_space(d, "", total, free);
}

bool is_console_name(const std::string& rel, const char* name) {
    return strcasecmp(rel.c_str(), name) == 0;
}

FSFile* host_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* entry) {
    std::string rel = strip_leading(path);
    // "$CONIN" and "$CONOUT", in any case and relative to the root, open the process's stdin and
    // stdout instead of a file.
    bool conin = is_console_name(rel, "$CONIN"), conout = is_console_name(rel, "$CONOUT");
    if (rel.empty()) {
        errno = EISDIR;
        return nullptr;
    }
    // Three ways to open: read without write only reads; write with kOpenExisting updates in
    // place; anything else creates or replaces.
    bool read_only = (mode & kOpenRead) && !(mode & kOpenWrite);
    bool update = !read_only && (mode & kOpenExisting);
    auto* hf = new HostFile;
    if (conin || conout) {
        hf->fp = conin ? stdin : stdout;
        hf->std_stream = true;
    } else {
        std::string full = host_local_path(d, rel);
        int flags = O_CLOEXEC | O_NOCTTY;
        const char* fmode = "rb";
        if (read_only) {
            flags |= O_RDONLY;
        } else if (update) {
            flags |= O_RDWR;
            fmode = "r+b";
        } else {
            flags |= O_WRONLY | O_CREAT | O_NOFOLLOW;
            fmode = "wb";
        }
        const bool create = !read_only && !update;
        // A new name is made exclusively: nothing was there, so nothing more is to be checked.
        int fd = open(full.c_str(), create ? flags | O_EXCL : flags, 0666);
        // made marks a file this call created, which cannot be a folder and so skips the fstat
        // check below.
        bool made = fd >= 0 && create;
        if (fd < 0 && create && errno == EEXIST) {
            // A new file replaces the old one rather than writing through it: its attributes go,
            // and a link in its place is replaced, never followed.
            struct stat st;
            // A folder is not unlinked; the open below then fails on it with EISDIR.
            if (lstat(full.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(full.c_str());
            // This open drops O_EXCL but keeps O_NOFOLLOW, so a link that appears in the name
            // meanwhile is refused rather than followed.
            fd = open(full.c_str(), flags | O_TRUNC, 0666);
        }
        struct stat st;
        // An existing folder opens fine read-only, so it is rejected here with EISDIR.
        if (fd >= 0 && !made && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            close(fd);
            fd = -1;
            errno = EISDIR;
        }
        // The stdio mode matches the open flags ("rb", "r+b" or "wb"); fdopen with "wb" does not
        // truncate, because the open flags already decided that.
        if (fd >= 0) hf->fp = fdopen(fd, fmode);
        if (hf->fp && create) {
            // Created files get a BUFSIZ buffer of their own, owned by the HostFile.
            hf->buffer.reset(new char[BUFSIZ]);
            setvbuf(hf->fp, hf->buffer.get(), _IOFBF, BUFSIZ);
        }
        if (!hf->fp) {
            int saved = errno;
            // On failure the descriptor is closed and the state freed, with the failing call's
            // errno kept.
            if (fd >= 0) close(fd);
            delete hf;
            errno = saved;
            return nullptr;
        }
    }
    FSFile* f = file_new(d, &kHostFileOps, rel);
    f->state = hf;
    // Every writable open of a real file counts as written, so close flushes, applies the pending
    // entry and reports the change even when no byte was written.
    f->written = !read_only && !hf->std_stream;
    if (entry) {
        f->has_pending = true;
        // The entry's times and mode are applied at close.
        f->pending = *entry;
    }
    // Reported at open so a new empty file shows at once.
    if (f->written) driver_notify_change(d, rel);
    return f;
}

} // namespace

// The class table: the operations the host class provides, with null slots for the ones it lacks.
const FSDriverClass kHostClass = {
    .capabilities = kCapFolders | kCapReserved20 | kCapReserved40,
    .name = "host",
    .extension = nullptr,
    .separator = '/',
    .unix_mode = true,
    .mount_path = host_mount_path,
    .release = host_release,
    .mount_file = nullptr,
    .unmount = nullptr,
    .type_name = host_type_name,
    .is_read_only = host_is_read_only,
    .test = kStubOne,
    .make_dir = host_make_dir,
    .rename = host_rename,
    .remove = host_remove,
    .stat = host_stat,
    .set_attr = host_set_attr,
    .info_lines = host_info_lines,
    .set_time = host_set_time,
    .open_dir = host_open_dir,
    .volume_label = host_volume_label_slot,
    .free_space = host_free_space_slot,
    .extract_all = nullptr,
    .pack = nullptr,
    .list_items = nullptr,
    .open_file = host_open_file,
};

bool is_host(const FSDriver* d) {
    return d && d->cls == &kHostClass;
}

std::string host_local_path(const FSDriver* d, const std::string& path) {
    // Example: root "/" with "/etc/hosts" gives "/etc/hosts"; root "/mnt/d" with "a/b" gives
    // "/mnt/d/a/b"; an empty or slash-only path gives the root.
    const std::string& root = state_of(d)->local_root;
    std::string rel = strip_leading(path);
    if (rel.empty()) return root;
    return root.back() == '/' ? root + rel : root + "/" + rel;
}

int host_read_link(FSDriver* d, const std::string& path, std::string* target) {
    std::string full = host_local_path(d, path);
    std::string buf(256, '\0');
    while (true) {
        // readlink does not terminate the text, and a result that fills the buffer may be cut
        // short, so the buffer doubles until a result is shorter. Example: a 300-character target
        // fills 256, then fits in 512.
        ssize_t n = readlink(full.c_str(), buf.data(), buf.size());
        if (n < 0) return -1;
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            *target = std::move(buf);
            return 0;
        }
        buf.resize(buf.size() * 2);
    }
}

int host_make_link(FSDriver* d, const std::string& path, const std::string& target) {
    if (symlink(target.c_str(), host_local_path(d, path).c_str()) != 0) return -1;
    driver_notify_change(d, path);
    return 0;
}

int host_stat_followed(FSDriver* d, const std::string& path, FSEntry* out) {
    struct statx st;
    // Flags 0 follow links, so a link is described by its target while named by the path's last
    // component.
    if (host_statx(AT_FDCWD, host_local_path(d, path).c_str(), 0, &st) != 0) return -1;
    fill_entry(st, base_name(path), out);
    return 0;
}

int host_replace(FSDriver* d, const std::string& from, const std::string& to) {
    // Unlike host_rename, this replaces an existing target.
    if (rename(host_local_path(d, from).c_str(), host_local_path(d, to).c_str()) != 0) return -1;
    driver_notify_change(d, from);
    driver_notify_change(d, to);
    return 0;
}

int host_get_stamp(FSDriver* d, const std::string& path, HostStamp* out) {
    struct stat st;
    if (lstat(host_local_path(d, path).c_str(), &st) != 0) return -1;
    out->atime_sec = st.st_atim.tv_sec;
    out->atime_nsec = st.st_atim.tv_nsec;
    out->mtime_sec = st.st_mtim.tv_sec;
    out->mtime_nsec = st.st_mtim.tv_nsec;
    // Links get mode 0 here.
    out->mode = S_ISLNK(st.st_mode) ? 0 : st.st_mode & 07777;
    return 0;
}

int host_set_stamp(FSDriver* d, const std::string& path, const HostStamp& stamp, bool with_mode) {
    std::string full = host_local_path(d, path);
    struct timespec times[2] = {{static_cast<time_t>(stamp.atime_sec), static_cast<long>(stamp.atime_nsec)},
                                {static_cast<time_t>(stamp.mtime_sec), static_cast<long>(stamp.mtime_nsec)}};
    // AT_SYMLINK_NOFOLLOW sets a link's own times rather than its target's; nanoseconds are
    // restored exactly.
    if (utimensat(AT_FDCWD, full.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    return with_mode ? check(chmod(full.c_str(), stamp.mode)) : 0;
}

int host_remove_to_trash(FSDriver* d, const std::string& path) {
    std::string full = host_local_path(d, path);
    struct stat st;
    if (lstat(full.c_str(), &st) != 0) return -1;
    // Folders do not go to the trash: host_remove deletes them, which succeeds only for an empty
    // one.
    if (S_ISDIR(st.st_mode)) return host_remove(d, path);
    if (trash_file(full) != 0) return -1;
    driver_notify_change(d, path);
    return 0;
}

int host_free_space(FSDriver* d, const std::string& path, uint64_t* total, uint64_t* free) {
    struct statvfs sv;
    if (statvfs(host_local_path(d, path).c_str(), &sv) != 0) return -1;
    if (total) *total = static_cast<uint64_t>(sv.f_blocks) * sv.f_frsize;
    // f_bavail counts the blocks free to unprivileged users, so reserved blocks are not included
    // in free.
    if (free) *free = static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
    return 0;
}

int host_volume_label(FSDriver* d, const std::string& path, std::string* out) {
    MountInfo m;
    // Answers -1 when no mount entry covers the path.
    if (!find_mount(host_local_path(d, path), &m)) return -1;
    *out = volume_label(m);
    return 0;
}

// Registers the host class, on by default and with no settings key.
const FSFormat kHostFormat = {
    .cls = &kHostClass,
    .setting_key = nullptr,
    .enabled_by_default = true,
};

} // namespace tp::fs
