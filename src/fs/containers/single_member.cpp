/*
 * Shared operations for containers that hold one member at their root. For reading, stat, folder
 * listing and opening all call ensure_copy first, which decompresses the member once through
 * open_stream into a local copy on the root's host driver. Later opens read that copy through
 * LocalStream. For writing, open_file sets up a MemberWriter whose Compressor writes through an
 * IoCursor onto the container's channel, and writer_close finishes and flushes it.
 * SingleMemberState holds the shared facts: name, time, size, copy path and the writer still open.
 */
#include "fs/containers/single_member.h"

#include <cerrno>
#include <ctime>

#include "fs/path_rules.h"

namespace tp::fs {

namespace {

// The entry is always in the Windows layout with no attribute bits. Its size is member_size, which
// stays 0 until a local copy exists.
FSEntry member_entry(const SingleMemberState* st) {
    FSEntry e;
    e.unix_layout = false;
    e.size = st->member_size;
    e.mtime = st->member_time;
    e.name = st->member_name;
    return e;
}

FSDriver* host_of(FSDriver* d) {
    return d->root ? d->root->host : nullptr;
}

// Decompresses the member once into a local copy.
void ensure_copy(FSDriver* d) {
    auto* st = state_of<SingleMemberState>(d);
    if (st->writing || !st->local_path.empty() || st->copy_failed) return;
    // The flag is set before the attempt, so every early return below leaves it set and later
    // calls do not decompress again. It is cleared only once the copy is made.
    st->copy_failed = true;
    std::unique_ptr<MemberStream> stream = st->open_stream();
    if (!stream) return;
    FSFile* m = member_file_new(d, st->member_name, member_entry(st), std::move(stream), -1);
    std::string local;
    FSFile* copy = local_copy(m, st->prefix, &local);
    file_close(&m);
    if (!copy) return;
    // The copy's length is the member's size, since the compressed stream itself does not give it
    // here.
    st->member_size = copy->ops->length(copy);
    file_close(&copy);
    st->local_path = local;
    // The host driver is kept so the destructor removes the copy on the same driver it was made
    // on.
    st->copy_host = host_of(d);
    st->copy_failed = false;
}

// Reads the local copy through a host file object of its own.
class LocalStream final : public MemberStream {
  public:
    explicit LocalStream(FSFile* f) : f_(f) {}
    ~LocalStream() override { file_close(&f_); }
    int64_t read(void* buf, size_t n) override { return f_->ops->read(f_, buf, n); }
    bool rewind() override { return seek(0); }
    bool seek(int64_t pos) override { return f_->ops->seek(f_, pos, kSeekSet) == 0; }

  private:
    FSFile* f_;
};

struct OneEntryDir {
    FSEntry entry;
    bool done = false;
};

// Gives the entry once and then answers 1. When done is already set, as while writing, the listing
// is empty.
int one_next(FSDir* dir, FSEntry* out) {
    auto* s = static_cast<OneEntryDir*>(dir->state);
    if (s->done) return 1;
    *out = s->entry;
    s->done = true;
    return 0;
}

void one_close(FSDir* dir) {
    delete static_cast<OneEntryDir*>(dir->state);
    dir->state = nullptr;
    dir_free(dir);
}

const FSDirOps kOneEntryDirOps = {.next = one_next, .close = one_close};

// Empty or all slashes counts as the root: "", "/" and "//" are all roots.
bool is_root(const std::string& path) {
    return path.find_first_not_of('/') == std::string::npos;
}

// Strips leading and trailing slashes, so "/a/b/" gives "a/b" and "//" gives "".
std::string bare(const std::string& path) {
    const size_t a = path.find_first_not_of('/');
    const size_t b = path.find_last_not_of('/');
    return a == std::string::npos ? std::string() : path.substr(a, b - a + 1);
}

// ---------------------------------------------------------------------------------------------
// Writing the member

struct MemberWriter {
    SingleMemberState* st;
    std::unique_ptr<IoCursor> out;
    std::unique_ptr<Compressor> codec;
    int64_t written = 0;
    bool failed = false;
};

MemberWriter* mw(FSFile* f) {
    return static_cast<MemberWriter*>(f->state);
}

int64_t writer_write(FSFile* f, const void* buf, size_t n) {
    MemberWriter* w = mw(f);
    // After one failure, every later write fails with EIO.
    if (w->failed || !w->codec->write(buf, n)) {
        w->failed = true;
        errno = EIO;
        return -1;
    }
    w->written += static_cast<int64_t>(n);
    f->written = true;
    return static_cast<int64_t>(n);
}

int writer_close(FSFile* f) {
    // Only the last reference finishes the stream.
    if (--f->refs > 0) return 0;
    MemberWriter* w = mw(f);
    bool ok = !w->failed && w->codec->finish();
    // The flush comes first in the expression so it runs even when finish failed.
    ok = w->out->flush() && ok;
    // Once closed, the member is no longer found by stat.
    w->st->open_member = nullptr;
    delete w;
    f->state = nullptr;
    file_free(f);
    if (!ok) {
        errno = EIO;
        return -1;
    }
    return 0;
}

int64_t writer_tell(FSFile* f) {
    return mw(f)->written;
}

int writer_stat(FSFile* f, FSEntry* out) {
    *out = member_entry(mw(f)->st);
    // The size is the count of uncompressed bytes written so far.
    out->size = writer_tell(f);
    return 0;
}

int writer_error(FSFile* f) {
    return mw(f)->failed ? EIO : 0;
}

const FSFileOps kWriterOps = {.close = writer_close,
                              .read = container_write_only_read,
                              .write = writer_write,
                              .seek = container_write_only_seek,
                              .tell = writer_tell,
                              .stat = writer_stat,
                              .path = container_file_path,
                              .error = writer_error};

} // namespace

SingleMemberState::~SingleMemberState() {
    if (local_path.empty() || !copy_host) return;
    // The copy lives in a folder of its own under the temporary folder: both go.
    copy_host->cls->remove(copy_host, local_path);
    copy_host->cls->remove(copy_host, split_path(local_path).dir);
}

void single_member_set_time(SingleMemberState* st, int64_t header_time) {
    st->member_time = header_time;
    FSEntry e;
    // A header time of 0 takes the container file's mtime. If the file has no stat operation or
    // stat fails, the time stays 0.
    if (header_time == 0 && st->file->ops->stat && st->file->ops->stat(st->file, &e) == 0)
        st->member_time = e.mtime;
}

std::string container_file_name(FSFile* file) {
    const std::string path = bare(file->path);
    const size_t slash = path.rfind('/');
    // For "/dir/x.gz/" this gives "x.gz".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FSDriver* single_member_create(const FSDriverClass* cls, SingleMemberState* st) {
    return container_new(cls, st->file, st);
}

int single_member_is_read_only(FSDriver* d) {
    return state_of<SingleMemberState>(d)->writing ? 0 : 1;
}

int single_member_test(FSDriver* d, FSTestReport* report) {
    auto* st = state_of<SingleMemberState>(d);
    if (st->writing || !st->local_path.empty()) return kTestSound; // a local copy was read through whole
    std::unique_ptr<MemberStream> stream = st->open_stream();
    const int error = read_through(*stream);
    if (error == 0) return kTestSound;
    if (report) report->add_damaged(st->member_name, error, stream->failure() ? stream->failure() : "");
    return kTestDamaged;
}

int single_member_stat(FSDriver* d, const std::string& path, FSEntry* out) {
    auto* st = state_of<SingleMemberState>(d);
    if (is_root(path)) {
        // The root always stats as a folder.
        if (out) *out = FSEntryTree::implicit_folder(false);
        return 0;
    }
    if (st->writing) {
        // While writing, only the member currently open is visible. Once it is closed, the path
        // gives ENOENT.
        if (st->open_member && bare(path) == st->member_name) {
            if (out) writer_stat(st->open_member, out);
            return 0;
        }
    } else if (bare(path) == st->member_name) {
        // The copy is made first so the entry carries the real size. If the copy failed, stat
        // still succeeds, with size 0.
        ensure_copy(d);
        if (out) *out = member_entry(st);
        return 0;
    }
    errno = ENOENT;
    return -1;
}

FSDir* single_member_open_dir(FSDriver* d, const std::string& path) {
    auto* st = state_of<SingleMemberState>(d);
    if (!is_root(path)) {
        // A non-root path gives ENOTDIR when it names the member and ENOENT otherwise.
        errno = single_member_stat(d, path, nullptr) == 0 ? ENOTDIR : ENOENT;
        return nullptr;
    }
    auto* s = new OneEntryDir;
    if (st->writing) {
        s->done = true;
    } else {
        ensure_copy(d);
        s->entry = member_entry(st);
    }
    FSDir* dir = dir_new(d, &kOneEntryDirOps, path);
    dir->state = s;
    return dir;
}

FSFile* single_member_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* entry) {
    auto* st = state_of<SingleMemberState>(d);
    const bool write = (mode & (kOpenWrite | kOpenCreate)) != 0;
    if (!st->writing) {
        if (write) {
            errno = EROFS;
            return nullptr;
        }
        if (bare(path) != st->member_name) {
            errno = ENOENT;
            return nullptr;
        }
        ensure_copy(d);
        FSDriver* host = host_of(d);
        // With no local copy or no host driver, the member cannot be read and the open fails with
        // EIO.
        FSFile* local = st->local_path.empty() || !host
                            ? nullptr
                            : host->cls->open_file(host, st->local_path, kOpenRead, nullptr);
        if (!local) {
            errno = EIO;
            return nullptr;
        }
        return member_file_new(d, path, member_entry(st), std::make_unique<LocalStream>(local),
                               st->member_size);
    }
    // Only the last component's base and extension are kept, so any folders in the path are
    // dropped.
    const std::string name = split_path(bare(path)).base + split_path(bare(path)).ext;
    if (!write || name.empty() || st->open_member || !st->member_name.empty()) {
        // member_name stays set after the writer closes, so any second open gets EEXIST.
        errno = !write ? EACCES : name.empty() ? EINVAL : EEXIST; // one member only
        return nullptr;
    }
    st->member_name = name;
    // The time is the current time unless the entry gives a non-zero mtime. It goes to the
    // compressor with the name.
    st->member_time = std::time(nullptr);
    if (entry && entry->mtime != 0) st->member_time = entry->mtime;
    auto* w = new MemberWriter;
    w->st = st;
    w->out = std::make_unique<IoCursor>(&st->channel);
    w->codec = st->open_compressor(w->out.get(), name, st->member_time);
    FSFile* f = file_new(d, &kWriterOps, path);
    f->state = w;
    st->open_member = f;
    driver_notify_change(d, path);
    return f;
}

} // namespace tp::fs
