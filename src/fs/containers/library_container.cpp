#include "fs/containers/library_container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fs/path_rules.h"

namespace tp::fs {

namespace {

// The bytes of a file object of the local disk, which can seek.
class FileStream final : public MemberStream {
  public:
    explicit FileStream(FSFile* f) : f_(f) {}
    ~FileStream() override { file_close(&f_); }
    int64_t read(void* buf, size_t n) override { return f_->ops->read(f_, buf, n); }
    bool rewind() override { return seek(0); }
    bool seek(int64_t pos) override { return f_->ops->seek(f_, pos, kSeekSet) == 0; }

  private:
    FSFile* f_;
};

std::string shown_path(const LibraryState* st) {
    return st->file ? full_path(st->file->driver, st->file->path, '/') : std::string();
}

// Says which library ended on what, and how: "libmspack crashed reading this file (signal 11)".
std::string lost_text(const LibraryState* st, const char* doing) {
    return std::string(st->kind->library) + " crashed " + doing + " (" +
           (st->helper ? st->helper->failure() : std::string("ended")) + ")";
}

// A helper call that did not come back.
void report_lost(const LibraryState* st, const std::string& what, const char* doing) {
    container_diagnostic(container_callbacks(st), st->kind->name, what + ": " + lost_text(st, doing));
}

// Starts a helper and opens the container in it; `members`, when given, receives the listing.
// 0, or -1 with errno set (EIO when the library crashed).
int start_helper(LibraryState* st, std::vector<std::pair<FSEntry, std::string>>* members) {
    ++st->helper_starts;
    st->helper = LibraryHelper::start();
    if (!st->helper) {
        const int saved = errno;
        container_diagnostic(container_callbacks(st), st->kind->name,
                             shown_path(st) + ": cannot start the helper program (" + std::strerror(saved) +
                                 ")");
        errno = saved;
        return -1;
    }
    LibraryPlugins plugins = st->kind->plugins ? st->kind->plugins() : LibraryPlugins{};
    plugins.streaming = st->kind->plugins && container_callbacks(st).plugin_streaming;
    HelperMessage open(HelperOp::Open);
    open.text(st->kind->name).text(st->local_path).u8(plugins.streaming);
    open.u32(static_cast<uint32_t>(plugins.paths.size()));
    for (const std::string& p : plugins.paths)
        open.text(p);
    HelperFields reply;
    const int status = st->helper->call(open, &reply);
    if (status != 0) {
        if (status < 0) report_lost(st, shown_path(st), "reading this file");
        st->helper.reset();
        errno = status < 0 ? EIO : status;
        return -1;
    }
    if (members) {
        const uint32_t n = reply.u32();
        for (uint32_t i = 0; i < n && reply.ok(); ++i) {
            FSEntry e = reply.entry();
            std::string link = reply.text();
            members->emplace_back(std::move(e), std::move(link));
        }
        if (!reply.ok()) {
            st->helper.reset();
            errno = EPROTO;
            return -1;
        }
    }
    return 0;
}

// The helper with the container open: the mount's, or a fresh one when that one is gone.
bool ensure_helper(LibraryState* st) {
    return (st->helper && !st->helper->gone()) || start_helper(st, nullptr) == 0;
}

// A call for a member: -1 (errno set, the reason reported) unless the helper answered 0.
int member_call(LibraryState* st, const std::string& shown, const HelperMessage& request,
                HelperFields* reply) {
    const int status = st->helper->call(request, reply);
    if (status == 0) return 0;
    if (status < 0) {
        report_lost(st, shown, "reading this member");
        errno = EIO;
        return -1;
    }
    const std::string reason = reply->text();
    if (!reason.empty()) container_diagnostic(container_callbacks(st), st->kind->name, shown + ": " + reason);
    errno = status;
    return -1;
}

// A member the helper streams. Reads ask for at least kReadAhead bytes, so that small reads and
// the skipping of a file object cost few round trips.
class HelperStream final : public MemberStream {
  public:
    HelperStream(LibraryState* st, uint32_t id, std::string shown)
        : st_(st), id_(id), starts_(st->helper_starts), shown_(std::move(shown)) {}
    ~HelperStream() override {
        HelperFields reply;
        if (live()) st_->helper->call(HelperMessage(HelperOp::Close).u32(id_), &reply);
    }
    int64_t read(void* buf, size_t n) override {
        if (pos_ == data_.size()) {
            if (!live()) return gone();
            HelperFields reply;
            const uint32_t want = static_cast<uint32_t>(std::clamp<size_t>(n, kReadAhead, kMostRead));
            if (member_call(st_, shown_, HelperMessage(HelperOp::Read).u32(id_).u32(want), &reply) != 0)
                return -1;
            data_ = reply.text();
            pos_ = 0;
            if (data_.empty()) return 0;
        }
        const size_t k = std::min(n, data_.size() - pos_);
        std::memcpy(buf, data_.data() + pos_, k);
        pos_ += k;
        return static_cast<int64_t>(k);
    }
    bool rewind() override { return move(HelperMessage(HelperOp::Rewind).u32(id_)); }
    bool seek(int64_t pos) override {
        if (!live()) return gone() == 0;
        HelperFields reply;
        if (st_->helper->call(HelperMessage(HelperOp::Seek).u32(id_).i64(pos), &reply) != 0) return false;
        drop();
        return true;
    }

  private:
    static constexpr size_t kReadAhead = 256 << 10, kMostRead = 4 << 20;

    bool live() const { return st_->helper && !st_->helper->gone() && st_->helper_starts == starts_; }
    int gone() const {
        errno = EIO;
        return -1;
    }
    void drop() {
        data_.clear();
        pos_ = 0;
    }
    bool move(const HelperMessage& request) {
        if (!live()) return gone() == 0;
        HelperFields reply;
        if (member_call(st_, shown_, request, &reply) != 0) return false;
        drop();
        return true;
    }

    LibraryState* st_;
    uint32_t id_;
    int starts_;
    std::string shown_;
    std::string data_;
    size_t pos_ = 0;
};

// A fresh scratch folder <temp>/<prefix>/XXXXXX for one extraction; "" (errno set) on failure.
std::string scratch_folder(FSDriver* d, const char* prefix) {
    const std::string& temp = d->root ? d->root->temp_dir : std::string();
    if (temp.empty()) {
        errno = ENOENT;
        return {};
    }
    const std::string base = temp + "/" + prefix;
    if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return {};
    std::string folder = base + "/XXXXXX";
    if (!mkdtemp(folder.data())) return {};
    return folder;
}

// Opens the extracted file `folder`/`name` as the member `path` of `d` (its stat answers `entry`)
// and removes the file and its folder from the disk. On failure both are removed as well.
FSFile* open_extracted(FSDriver* d, const std::string& path, const FSEntry& entry, const std::string& folder,
                       const std::string& name) {
    const std::string file = folder + "/" + name;
    FSDriver* host = d->root ? d->root->host : nullptr;
    FSFile* f = host ? host->cls->open_file(host, file, kOpenRead, nullptr) : nullptr;
    const int saved = errno;
    unlink(file.c_str());
    rmdir(folder.c_str());
    if (!f) {
        errno = host ? saved : ENOENT;
        return nullptr;
    }
    const int64_t length = f->ops->length(f);
    return member_file_new(d, path, entry, std::make_unique<FileStream>(f), length);
}

} // namespace

LibraryState::~LibraryState() {
    helper.reset(); // it has the copy open
    file_close(&local);
    if (local_is_copy) {
        // The copy sits alone in a folder that local_copy made for it.
        unlink(local_path.c_str());
        rmdir(split_path(local_path).dir.c_str());
    }
}

FSDriver* library_mount(const FSDriverClass* cls, const LibraryKind* kind, FSFile* file) {
    if (!file->driver) { // a file of no driver has no place on a disk
        errno = EINVAL;
        return nullptr;
    }
    if (kind->accept && !kind->accept(file)) {
        errno = EINVAL;
        return nullptr;
    }
    auto st = std::make_unique<LibraryState>(file, kind);
    auto fail = [&]() -> FSDriver* {
        const int saved = errno;
        container_abandon(st.get()); // the caller keeps its reference on the file
        st.reset();
        errno = saved;
        return nullptr;
    };
    st->local = local_copy(file, kind->name, &st->local_path);
    if (!st->local) return fail();
    st->local_is_copy = st->local != file;
    std::vector<std::pair<FSEntry, std::string>> members;
    if (start_helper(st.get(), &members) != 0) return fail();
    st->tree = std::make_unique<FSEntryTree>(false);
    for (auto& [entry, link] : members) {
        st->tree->add(std::move(entry), static_cast<int64_t>(st->links.size()));
        st->links.push_back(std::move(link));
    }
    return container_new(cls, file, st.release());
}

FSFile* library_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry*) {
    const FSEntryTree* tree = nullptr;
    const int32_t node = container_tree_file(d, path, mode, &tree);
    if (node < 0) return nullptr;
    const FSTreeNode* n = &tree->node(node);
    LibraryState* st = state_of<LibraryState>(d);
    const int64_t member = tree->tag(node);
    const std::string& link = st->links[static_cast<size_t>(member)];
    if (!link.empty())
        return member_file_new(d, path, n->entry, text_stream(link), n->entry.size);
    if (!ensure_helper(st)) return nullptr;
    const std::string shown = full_path(d, path, '/');
    HelperFields reply;
    if (!st->kind->extracts) {
        if (member_call(st, shown, HelperMessage(HelperOp::Stream).i64(member), &reply) != 0) return nullptr;
        auto stream = std::make_unique<HelperStream>(st, reply.u32(), shown);
        return member_file_new(d, path, n->entry, std::move(stream), n->entry.size);
    }
    const std::string folder = scratch_folder(d, st->kind->name);
    if (folder.empty()) return nullptr;
    const PathParts parts = split_path(path);
    const std::string name = parts.base + parts.ext;
    const std::string target = folder + "/" + name;
    if (member_call(st, shown, HelperMessage(HelperOp::Extract).i64(member).text(target), &reply) != 0) {
        const int saved = errno;
        unlink(target.c_str()); // what a helper that ended halfway left
        rmdir(folder.c_str());
        errno = saved;
        return nullptr;
    }
    FSEntry entry = reply.entry();
    entry.name = n->entry.name; // the library's is the full name
    return open_extracted(d, path, entry, folder, name);
}

namespace {

// Splits a finding of the helper's test, "MEMBER: reason" or ": reason" for the container itself,
// at the ": " that ends a member of the tree (a name may hold ": " itself).
FSTestFinding split_finding(const FSEntryTree* tree, const std::string& failure) {
    for (size_t at = failure.find(": "); at != std::string::npos; at = failure.find(": ", at + 1)) {
        const std::string member = failure.substr(0, at);
        if (member.empty() || (tree && tree->lookup(member) >= 0)) return {member, EIO, failure.substr(at + 2)};
    }
    const size_t at = failure.find(": ");
    if (at == std::string::npos) return {"", EIO, failure};
    return {failure.substr(0, at), EIO, failure.substr(at + 2)};
}

} // namespace

int library_test(FSDriver* d, FSTestReport* report) {
    LibraryState* st = state_of<LibraryState>(d);
    const std::string shown = full_path(d, "", '/');
    FSTestReport own;
    // Without a report of the caller's the findings go out as diagnostics.
    const bool tell = report == nullptr;
    if (tell) report = &own;
    if (report->cancelled()) return -1;
    if (!ensure_helper(st)) { // said why as a diagnostic
        report->add_damaged("", errno ? errno : EIO);
        return report->answer();
    }
    HelperFields reply;
    const int status = st->helper->call(HelperMessage(HelperOp::Test), &reply);
    if (status != 0) {
        if (status < 0) {
            if (tell) report_lost(st, shown, "testing this file");
            report->add_damaged("", EIO, lost_text(st, "testing this file"));
        } else {
            report->add_damaged("", status);
        }
        return report->answer();
    }
    const uint32_t n = reply.u32();
    for (uint32_t i = 0; i < n && reply.ok(); ++i) {
        const std::string failure = reply.text();
        if (tell)
            container_diagnostic(container_callbacks(st), st->kind->name,
                                 shown + (failure.rfind(": ", 0) == 0 ? "" : "/") + failure);
        FSTestFinding f = split_finding(st->tree.get(), failure);
        report->add_damaged(std::move(f.path), f.error, std::move(f.detail));
    }
    if (!reply.ok()) report->add_damaged("", EPROTO);
    return report->answer();
}

bool library_read_at(FSFile* f, int64_t offset, void* buf, size_t n) {
    if (f->ops->seek(f, offset, kSeekSet) != 0) return false;
    size_t got = 0;
    while (got < n) {
        const int64_t r = f->ops->read(f, static_cast<char*>(buf) + got, n - got);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

} // namespace tp::fs
