#include "fs/containers/container.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <vector>

#include "fs/path_rules.h"

namespace tp::fs {

ContainerState::ContainerState(FSFile* container_file)
    : file(container_file), io(io_over_file(container_file)),
      handle(io.open(io.opaque, container_file->path.c_str(), 0)), channel(io, handle) {}

ContainerState::~ContainerState() {
    if (file) io.close(io.opaque, handle);
}

FSDriver* container_new(const FSDriverClass* cls, FSFile* file, ContainerState* state) {
    FSDriver* parent = file->driver;
    FSDriver* d = driver_new(parent ? parent->root : nullptr, cls, parent, file->path);
    d->state = state;
    return d;
}

FSFile* container_open_file(FSDriver* parent, const std::string& path, int open_mode) {
    if (!parent || !parent->cls->open_file) {
        errno = EINVAL;
        return nullptr;
    }
    return parent->cls->open_file(parent, path, open_mode, nullptr);
}

FSDriver* container_mount_path(FSDriver* parent, const std::string& path, int mode,
                               const std::string& argument, FSDriver* (*mount_file)(FSFile*),
                               FSDriver* (*create)(FSFile* file, const std::string& argument)) {
    const bool existing = (mode & kOpenExisting) != 0;
    if (!existing && !create) {
        errno = EROFS;
        return nullptr;
    }
    FSFile* f = container_open_file(parent, path, existing ? kOpenProbe : kOpenNew);
    if (!f) return nullptr;
    if (!existing) return create(f, argument);
    FSDriver* d = mount_file(f);
    if (!d) {
        const int saved = errno;
        file_close(&f);
        errno = saved;
    }
    return d;
}

std::string container_member_name(const std::string& path) {
    std::string out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            if (!out.empty()) out += '/';
            out.append(path, start, end - start);
        }
        start = end + 1;
    }
    return out;
}

int32_t container_tree_file(FSDriver* d, const std::string& path, int mode, const FSEntryTree** tree) {
    if (mode & (kOpenWrite | kOpenCreate)) {
        errno = EROFS;
        return -1;
    }
    const FSEntryTree* t = container_tree(d);
    if (!t) return -1;
    const int32_t n = t->lookup(path);
    if (n < 0 || t->node(n).entry.is_directory()) {
        errno = n == FSEntryTree::kNotFound ? ENOENT : EISDIR;
        return -1;
    }
    *tree = t;
    return n;
}

int64_t container_write_only_read(FSFile*, void*, size_t) {
    errno = EBADF;
    return -1;
}

int container_write_only_seek(FSFile* f, int64_t offset, int origin) {
    // A stream being written can only stay where it is.
    const int64_t here = f->ops->tell(f);
    if ((origin == kSeekSet ? offset : here + offset) == here && origin != kSeekEnd) return 0;
    errno = ESPIPE;
    return -1;
}

int container_file_path(FSFile* f, std::string* out) {
    *out = f->path;
    return 0;
}

void container_abandon(ContainerState* st) {
    if (st->file) st->io.close(st->io.opaque, st->handle);
    st->file = nullptr;
}

int container_finish(FSDriver* d) {
    auto* st = static_cast<ContainerState*>(d->state);
    if (!st) return 0;
    if (st->finished) return st->finish_result;
    st->finished = true;
    int result = st->finish();
    const int saved = errno;
    if (st->file) {
        st->io.close(st->io.opaque, st->handle);
        FSFile* f = st->file;
        st->file = nullptr;
        if (file_close(&f) != 0 && result == 0)
            result = -1;
        else
            errno = saved;
    }
    st->finish_result = result;
    return result;
}

void container_release(FSDriver** slot) {
    FSDriver* d = *slot;
    *slot = nullptr;
    if (!d || --d->refs > 0) return;
    if (d->state) {
        container_finish(d);
        delete static_cast<ContainerState*>(d->state);
        d->state = nullptr;
    }
    driver_free(d);
}

FSFile* container_unmount(FSDriver* d) {
    auto* st = static_cast<ContainerState*>(d->state);
    if (!st) return nullptr;
    FSFile* f = st->file;
    if (f) st->io.close(st->io.opaque, st->handle);
    st->file = nullptr;
    delete st;
    d->state = nullptr;
    return f;
}

int container_type_name(FSDriver* d, std::string* out) {
    *out = d->cls->name;
    return static_cast<int>(out->size());
}

int container_no_lines(FSDriver*, std::vector<std::string>*) {
    return 0;
}

int container_no_label(FSDriver*, std::string* out) {
    out->clear();
    return 0;
}

int container_free_space(FSDriver* d, uint64_t* total, uint64_t* free, uint64_t* extra1, uint64_t* extra2) {
    auto* st = static_cast<ContainerState*>(d->state);
    const int64_t size = st ? st->channel.size() : -1;
    if (total) *total = size > 0 ? static_cast<uint64_t>(size) : 0;
    if (free) *free = 0;
    if (extra1) *extra1 = 0;
    if (extra2) *extra2 = 0;
    return 0;
}

int container_read_only_fail(FSDriver*, const std::string&, int64_t) {
    errno = EROFS;
    return -1;
}

int container_rename_fail(FSDriver*, const std::string&, const std::string&) {
    errno = EROFS;
    return -1;
}

int container_remove_fail(FSDriver*, const std::string&) {
    errno = EROFS;
    return -1;
}

std::vector<std::string> container_refused(FSDriver* d) {
    if (!d || d->cls->release != container_release || !d->state) return {};
    const auto* st = static_cast<ContainerState*>(d->state);
    return st->tree ? st->tree->refused() : std::vector<std::string>();
}

const FSEntryTree* container_tree(FSDriver* d) {
    auto* st = static_cast<ContainerState*>(d->state);
    if (!st) {
        errno = EBADF;
        return nullptr;
    }
    if (!st->tree && !st->tree_failed && st->build_tree() != 0) {
        st->tree.reset();
        st->tree_failed = true;
    }
    if (!st->tree) {
        errno = EIO;
        return nullptr;
    }
    return st->tree.get();
}

int container_tree_stat(FSDriver* d, const std::string& path, FSEntry* out) {
    const FSEntryTree* t = container_tree(d);
    return t ? t->stat(path, out) : -1;
}

FSDir* container_tree_open_dir(FSDriver* d, const std::string& path) {
    const FSEntryTree* t = container_tree(d);
    return t ? t->open_dir(d, path) : nullptr;
}

int64_t dos_datetime_to_time(uint32_t dos) {
    if (dos == 0) return 0;
    std::tm tm{};
    tm.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
    tm.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((dos >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>((dos & 0x1F) * 2);
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

uint32_t time_to_dos_datetime(int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm tm{};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 21) | (1u << 16); // 1980-01-01
    if (tm.tm_year > 207) tm.tm_year = 207;
    return static_cast<uint32_t>(tm.tm_year - 80) << 25 | static_cast<uint32_t>(tm.tm_mon + 1) << 21 |
           static_cast<uint32_t>(tm.tm_mday) << 16 | static_cast<uint32_t>(tm.tm_hour) << 11 |
           static_cast<uint32_t>(tm.tm_min) << 5 | static_cast<uint32_t>(tm.tm_sec / 2);
}

const FSCallbacks& container_callbacks(const ContainerState* state) {
    return driver_callbacks(state && state->file ? state->file->driver : nullptr);
}

void container_diagnostic(const FSCallbacks& callbacks, const char* class_name, const std::string& text) {
    if (callbacks.diagnostic) callbacks.diagnostic(class_name, text, callbacks.user);
}

// ---------------------------------------------------------------------------------------------
// Stored members

namespace {

class SegmentStream final : public MemberStream {
  public:
    SegmentStream(IoChannel* channel, int64_t offset, int64_t size)
        : cursor_(channel), offset_(offset), size_(size) {
        cursor_.seek(offset);
    }
    int64_t read(void* buf, size_t n) override {
        const int64_t left = offset_ + size_ - cursor_.tell();
        if (left <= 0) return 0;
        const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(n)));
        const size_t got = cursor_.read(buf, want);
        if (got < want && cursor_.error()) {
            errno = cursor_.error();
            return -1;
        }
        if (got == 0) {
            errno = EIO; // the archive ends inside the member
            return -1;
        }
        return static_cast<int64_t>(got);
    }
    bool rewind() override { return seek(0); }
    bool seek(int64_t pos) override {
        cursor_.seek(offset_ + pos);
        return true;
    }

  private:
    IoCursor cursor_;
    int64_t offset_, size_;
};

class TextStream final : public MemberStream {
  public:
    explicit TextStream(std::string text) : text_(std::move(text)) {}
    int64_t read(void* buf, size_t n) override {
        const size_t k = std::min(n, text_.size() - pos_);
        std::memcpy(buf, text_.data() + pos_, k);
        pos_ += k;
        return static_cast<int64_t>(k);
    }
    bool rewind() override { return seek(0); }
    bool seek(int64_t pos) override {
        pos_ = static_cast<size_t>(std::clamp<int64_t>(pos, 0, static_cast<int64_t>(text_.size())));
        return true;
    }

  private:
    std::string text_;
    size_t pos_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Member file objects

// Marks start every 4 MiB; past 32 of them the interval doubles and every other one goes, so a
// member of any length keeps at most 32 (a deflate mark is about 40 KiB).
constexpr int64_t kFirstMarkInterval = 4 << 20;
constexpr size_t kMostMarks = 32;

struct MemberFile {
    std::unique_ptr<MemberStream> stream;
    FSEntry entry;
    int64_t length;  // -1: not known yet
    int64_t pos = 0; // the position the caller sees
    int64_t at = 0;  // where the stream is
    int last_error = 0;
    bool at_end = false;
    std::map<int64_t, std::unique_ptr<StreamMark>> marks; // by the position they were taken at
    int64_t mark_every = kFirstMarkInterval;
    bool keeps_marks = true; // false once the stream answered that it keeps none
};

MemberFile* mf(FSFile* f) {
    return static_cast<MemberFile*>(f->state);
}

int member_close(FSFile* f) {
    if (--f->refs > 0) return 0;
    delete mf(f);
    f->state = nullptr;
    file_free(f);
    return 0;
}

// A stream that failed without a cause still failed: reads never end quietly on damage.
bool stream_failed() {
    if (errno == 0) errno = EIO;
    return false;
}

// The stream ended before the member's stated length: the data was cut short.
bool cut_short() {
    errno = EIO;
    return false;
}

// Reading has passed a place: takes a mark there when its stretch of the member has none yet.
void note_place(MemberFile* m) {
    if (!m->keeps_marks || m->at < m->mark_every) return;
    const int64_t stretch = m->at - m->at % m->mark_every;
    const auto next = m->marks.lower_bound(stretch);
    if (next != m->marks.end() && next->first < stretch + m->mark_every) return;
    std::unique_ptr<StreamMark> mark = m->stream->mark();
    if (!mark) {
        m->keeps_marks = false;
        return;
    }
    m->marks.emplace(m->at, std::move(mark));
    if (m->marks.size() <= kMostMarks) return;
    m->mark_every *= 2;
    int64_t kept = -1;
    for (auto i = m->marks.begin(); i != m->marks.end();) {
        const int64_t s = i->first / m->mark_every;
        if (s == kept) {
            i = m->marks.erase(i);
        } else {
            kept = s;
            ++i;
        }
    }
}

// Goes to the nearest mark at or before the caller's position when that saves reading: any
// such mark when going back, one past where the stream is when going forward.
void go_to_mark(MemberFile* m) {
    auto i = m->marks.upper_bound(m->pos);
    if (i == m->marks.begin()) return;
    --i;
    if (m->pos > m->at && i->first <= m->at) return;
    if (m->stream->restore(*i->second)) {
        m->at = i->first;
    } else {
        m->marks.clear(); // the rewind below starts again from the first byte
        m->keeps_marks = false;
    }
}

// Moves the stream to the caller's position.
bool member_position(MemberFile* m) {
    if (m->at == m->pos) return true;
    if (m->stream->seek(m->pos)) {
        m->at = m->pos;
        return true;
    }
    go_to_mark(m);
    if (m->pos < m->at) {
        if (!m->stream->rewind()) return false;
        m->at = 0;
    }
    char skip[16384];
    while (m->at < m->pos) {
        const int64_t r =
            m->stream->read(skip, static_cast<size_t>(std::min<int64_t>(sizeof skip, m->pos - m->at)));
        if (r < 0) return stream_failed();
        if (r == 0) {
            if (m->length >= 0 && m->at < m->length) return cut_short();
            if (m->length < 0) m->length = m->at;
            return true; // past the end: reads answer 0
        }
        m->at += r;
        note_place(m);
    }
    return true;
}

int64_t member_read(FSFile* f, void* buf, size_t n) {
    MemberFile* m = mf(f);
    if (m->length >= 0 && m->pos >= m->length) {
        m->at_end = true;
        return 0;
    }
    if (!member_position(m)) {
        m->last_error = errno;
        return -1;
    }
    if (m->at != m->pos) return 0; // the position is past the end
    size_t done = 0;
    bool failed = false;
    while (done < n) {
        const int64_t r = m->stream->read(static_cast<char*>(buf) + done, n - done);
        const bool short_end = r == 0 && m->length >= 0 && m->at + static_cast<int64_t>(done) < m->length;
        if (r < 0 || short_end) {
            short_end ? cut_short() : stream_failed();
            m->last_error = errno;
            if (done == 0) return -1;
            failed = true;
            break;
        }
        if (r == 0) {
            m->at_end = true;
            if (m->length < 0) m->length = m->at + static_cast<int64_t>(done);
            break;
        }
        done += static_cast<size_t>(r);
    }
    m->at += static_cast<int64_t>(done);
    m->pos = m->at;
    if (!failed) note_place(m);
    return static_cast<int64_t>(done);
}

int64_t member_write(FSFile*, const void*, size_t) {
    errno = EBADF;
    return -1;
}

int64_t member_length(FSFile* f) {
    MemberFile* m = mf(f);
    if (m->length < 0) {
        // Only the stream knows: read it through once.
        const int64_t keep = m->pos;
        m->pos = INT64_MAX;
        member_position(m);
        m->pos = keep;
    }
    return m->length;
}

int member_seek(FSFile* f, int64_t offset, int origin) {
    MemberFile* m = mf(f);
    int64_t base = origin == kSeekSet ? 0 : origin == kSeekCur ? m->pos : member_length(f);
    if (base < 0 || base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    m->pos = base + offset;
    m->at_end = false;
    return 0;
}

int64_t member_tell(FSFile* f) {
    return mf(f)->pos;
}

int member_read_line(FSFile* f, std::string* line) {
    line->clear();
    char c;
    int64_t r = 0;
    bool any = false;
    while ((r = member_read(f, &c, 1)) == 1) {
        any = true;
        if (c == '\n') break;
        line->push_back(c);
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any ? 0 : 1;
}

int member_stat(FSFile* f, FSEntry* out) {
    *out = mf(f)->entry;
    return 0;
}

int member_path(FSFile* f, std::string* out) {
    *out = f->path;
    return 0;
}

int member_eof(FSFile* f) {
    MemberFile* m = mf(f);
    return m->at_end || (m->length >= 0 && m->pos >= m->length);
}

int member_error(FSFile* f) {
    return mf(f)->last_error;
}

const FSFileOps kMemberOps = {.close = member_close,
                              .read = member_read,
                              .write = member_write,
                              .seek = member_seek,
                              .read_line = member_read_line,
                              .tell = member_tell,
                              .stat = member_stat,
                              .length = member_length,
                              .path = member_path,
                              .eof = member_eof,
                              .error = member_error};

} // namespace

std::unique_ptr<MemberStream> segment_stream(IoChannel* channel, int64_t offset, int64_t size) {
    return std::make_unique<SegmentStream>(channel, offset, size);
}

std::unique_ptr<MemberStream> text_stream(std::string text) {
    return std::make_unique<TextStream>(std::move(text));
}

FSFile* member_file_new(FSDriver* driver, const std::string& path, const FSEntry& entry,
                        std::unique_ptr<MemberStream> stream, int64_t length) {
    FSFile* f = file_new(driver, &kMemberOps, path);
    auto* m = new MemberFile;
    m->stream = std::move(stream);
    m->entry = entry;
    m->length = length;
    f->state = m;
    return f;
}

const char* member_file_failure(FSFile* f) {
    return f->ops == &kMemberOps ? mf(f)->stream->failure() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Testing and extracting whole archives

int read_through(MemberStream& stream) {
    std::vector<char> buf(256 * 1024);
    for (int64_t r; (r = stream.read(buf.data(), buf.size())) != 0;)
        if (r < 0) return errno ? errno : EIO;
    return 0;
}

int read_through(FSFile* f) {
    std::vector<char> buf(256 * 1024);
    for (int64_t r; (r = f->ops->read(f, buf.data(), buf.size())) != 0;)
        if (r < 0) return errno ? errno : EIO;
    return 0;
}

bool untested_error(int error) {
    return error == EACCES || error == EKEYREJECTED || error == ENOTSUP;
}

int container_test_tree(FSDriver* d, FSTestReport* report) {
    FSTestReport own;
    if (!report) report = &own;
    const FSEntryTree* t = container_tree(d);
    if (!t) {
        report->add_damaged("", errno ? errno : EIO);
        return kTestDamaged;
    }
    for (int32_t n = 0; n < static_cast<int32_t>(t->size()); ++n) {
        if (t->node(n).entry.is_directory()) continue;
        if (report->cancelled()) return -1;
        const std::string path = t->path_of(n);
        FSFile* f = d->cls->open_file(d, path, kOpenRead, nullptr);
        const bool opened = f != nullptr;
        const int error = opened ? read_through(f) : (errno ? errno : EIO);
        const char* why = opened && error ? member_file_failure(f) : nullptr;
        std::string detail = why ? why : "";
        file_close(&f);
        if (error == 0) continue;
        if (!opened && untested_error(error))
            report->add_untested(path, error);
        else
            report->add_damaged(path, error, std::move(detail));
    }
    if (!t->damage().empty()) report->add_damaged("", EIO, t->damage());
    return report->answer();
}

namespace {

// Makes the folder the user chose when it is missing. It, and the way to it, may be links: that
// is the place the user named.
int make_base(FSDriver* target, const std::string& path) {
    if (path.empty()) return 0;
    FSEntry e;
    if (target->cls->stat(target, path, &e) == 0) return e.opens_as_folder() ? 0 : (errno = ENOTDIR, -1);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && make_base(target, path.substr(0, slash)) != 0) return -1;
    return target->cls->make_dir(target, path, kTimeAllOnes);
}

// Makes every missing folder of `rel` below `base` in the target, one component at a time: a
// link met on the way, whoever made it, is never followed (ELOOP), and a file in the way fails
// (ENOTDIR). `time` is given to the last component when it is made. On failure `*failed_at` is
// the part of `rel` that could not be made.
int make_folders(FSDriver* target, const std::string& base, const std::string& rel, int64_t time,
                 std::string* failed_at) {
    std::string path = base;
    for (size_t start = 0; start < rel.size();) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        path = join_path(path, rel.substr(start, end - start), '/');
        start = end + 1;
        FSEntry e;
        if (target->cls->stat(target, path, &e) == 0) {
            if (e.is_directory()) continue;
            *failed_at = rel.substr(0, end);
            errno = e.is_symlink() ? ELOOP : ENOTDIR;
            return -1;
        }
        if (target->cls->make_dir(target, path, end == rel.size() ? time : kTimeAllOnes) != 0) {
            *failed_at = rel.substr(0, end);
            return -1;
        }
    }
    return 0;
}

// Whether `rel` lies below one of `folders` (a folder is not below itself).
bool below_any(const std::set<std::string>& folders, const std::string& rel) {
    if (folders.empty()) return false;
    for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
        if (folders.count(rel.substr(0, slash)) != 0) return true;
    return false;
}

// While the members are copied one by one the copy routines ask no overwrite question and
// announce no file (the extract-all overwrite callback, asked first, stands for both), and they
// run one level down so that no copy announces the whole source again.
class PerMemberCopy {
  public:
    explicit PerMemberCopy(FSCopyParams* p) : p_(p), overwrite_(p->overwrite), file_begin_(p->file_begin) {
        p->overwrite = nullptr;
        p->file_begin = nullptr;
        ++p->depth;
    }
    ~PerMemberCopy() {
        p_->overwrite = overwrite_;
        p_->file_begin = file_begin_;
        --p_->depth;
    }
    PerMemberCopy(const PerMemberCopy&) = delete;
    PerMemberCopy& operator=(const PerMemberCopy&) = delete;
    // The extract-all question for one file: 1 extracts, 0 stops, anything else skips.
    int ask(FSDriver* target, FSDriver* source, const std::string& to, const std::string& rel, int64_t size) const {
        return overwrite_ ? overwrite_(target, source, to, rel, size, p_->user) : 1;
    }

  private:
    FSCopyParams* p_;
    decltype(FSCopyParams::overwrite) overwrite_;
    decltype(FSCopyParams::file_begin) file_begin_;
};

int stop() {
    errno = ECANCELED;
    return -1;
}

int extract_tree(FSDriver* d, const FSEntryTree& t, FSDriver* target, const std::string& target_path,
                 FSCopyParams* params) {
    FSCopyParams none;
    if (!params) params = &none;
    const int failed_before = params->failed;
    // Entries whose names could reach outside the target never entered the tree. Each is told;
    // none is a reason to leave the others behind (a stop comes through the cancel callback).
    for (const std::string& name : t.refused())
        copy_report_failure(d, name, EPERM, params);
    {
        PerMemberCopy per_member(params);
        // The chosen folder is made once, with the first member that needs it; below it every
        // folder is made component by component so that no link in the target is entered. A
        // folder that cannot be made is reported once, as the copy routines report a folder they
        // refuse, and what lies below it goes with it. Failing the chosen folder itself fails
        // every member.
        bool base_made = false;
        std::string failed_at;
        auto folders = [&](const std::string& rel, int64_t time) {
            failed_at.clear();
            if (!base_made && make_base(target, target_path) != 0) return -1;
            base_made = true;
            return make_folders(target, target_path, rel, time, &failed_at);
        };
        std::set<std::string> refused_folders;
        auto refuse = [&](const std::string& rel) {
            const int error = errno;
            if (!failed_at.empty()) refused_folders.insert(failed_at);
            return copy_report_failure(d, failed_at.empty() ? rel : failed_at, error, params) != 0;
        };
        std::string last_folder = "\n"; // no folder made yet
        for (int32_t n = 0; n < static_cast<int32_t>(t.size()); ++n) {
            const FSEntry& e = t.node(n).entry;
            const std::string rel = t.path_of(n);
            const std::string to = join_path(target_path, rel, '/');
            if (below_any(refused_folders, rel)) continue; // told with its folder
            if (e.is_directory()) {
                // Implicit folders are made with their first file; a refused one was told.
                if (t.tag(n) < 0 || refused_folders.count(rel) != 0) continue;
                if (folders(rel, e.mtime) != 0) {
                    if (!refuse(rel)) return -1;
                    continue;
                }
                last_folder = rel;
                continue;
            }
            const size_t slash = rel.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string() : rel.substr(0, slash);
            if (folder != last_folder) {
                if (folders(folder, kTimeAllOnes) != 0) {
                    if (!refuse(rel)) return -1;
                    continue;
                }
                last_folder = folder;
            }
            const int answer = per_member.ask(target, d, to, rel, e.size);
            if (answer == 0) return stop();
            if (answer != 1) continue;
            if (copy_node(target, to, d, rel, t.nodes(), n, params) != 0) return -1;
        }
    }
    if (!t.damage().empty()) copy_report_failure(d, "", EIO, params);
    if (params->failed == failed_before) return 0;
    errno = EIO;
    return -1;
}

} // namespace

int container_extract_all(FSDriver* d, FSDriver* target, const std::string& target_path, FSCopyParams* params) {
    auto* st = static_cast<ContainerState*>(d->state);
    if (st && st->writing) {
        errno = EACCES; // nothing of an archive being written can be read
        return -1;
    }
    const FSEntryTree* t = container_tree(d);
    return t ? extract_tree(d, *t, target, target_path, params) : -1;
}

} // namespace tp::fs
