// "rar": RAR 4 and RAR 5 archives through libarchive.
//
// Mounting opens the archive from its local copy with libarchive's two RAR readers and lists the
// members. Names in the archive's Unicode form (all of RAR 5) are UTF-8; other RAR 4 names are
// UTF-8 from a Unix host when they are valid UTF-8 and code page 437 otherwise. The host
// system and the stored attributes come from the file headers themselves (rar_headers.h): a
// member stored on a Windows host (RAR 4 hosts 0 to 2) is listed in the Windows layout with its
// stored attribute bits, one from a Unix host (RAR 4 host 3) in the unix layout with its stored
// mode; a member from any other host ends the listing, as does a header libarchive cannot read.
// A creation time that is missing takes the modification time.
//
// Member n (listing order) is read straight from libarchive: a reader of its own passes over the
// members before it and streams the data; going back starts it again. A symbolic link's data is
// its target text, as the archive stores it.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fs/classes.h"
#include "fs/containers/library_container.h"
#include "fs/containers/rar_headers.h"
#include "platform/codepage.h"

namespace tp::fs {

namespace {

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

// libarchive converts names into the character set of the calling thread's locale, fixed per
// reader when it first converts one. Readers are opened and used under a UTF-8 locale, so that
// names read the same whatever locale the program runs in.
class Utf8Names {
  public:
    Utf8Names() {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        if (utf8) previous_ = uselocale(utf8);
    }
    ~Utf8Names() {
        if (previous_) uselocale(previous_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

  private:
    locale_t previous_ = locale_t(0);
};

// Header reads that gave a warning (a name that needed a conversion) still gave the header.
bool next_header(archive* a, archive_entry** ae) {
    const int r = archive_read_next_header(a, ae);
    return r == ARCHIVE_OK || r == ARCHIVE_WARN;
}

ArchivePtr open_reader(const std::string& path) {
    ArchivePtr a(archive_read_new());
    if (!a) return nullptr;
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) return nullptr;
    return a;
}

struct RarState final : LibraryState {
    using LibraryState::LibraryState;
    std::vector<std::string> links; // link targets by member number ("" for other members)
};

FSEntry member_entry(archive_entry* ae, const RarFileHeader& h) {
    FSEntry e;
    // Under the UTF-8 locale libarchive gives the Unicode forms as UTF-8 and other names as stored.
    const char* stored = archive_entry_pathname(ae);
    e.name = stored ? stored : "";
    const bool utf8 =
        h.rar5 || h.unicode_name || (h.host == RarHost::Unix && platform::is_valid_utf8(e.name));
    if (!utf8) e.name = platform::cp437_to_utf8(e.name);
    const unsigned type = archive_entry_filetype(ae);
    const char* link = type == AE_IFLNK ? archive_entry_symlink(ae) : nullptr;
    e.size = link ? static_cast<int64_t>(std::string(link).size()) : archive_entry_size(ae);
    e.mtime = archive_entry_mtime(ae);
    e.ctime =
        archive_entry_ctime_is_set(ae) && archive_entry_ctime(ae) != 0 ? archive_entry_ctime(ae) : e.mtime;
    e.atime = archive_entry_atime_is_set(ae) ? archive_entry_atime(ae) : 0;
    if (h.host == RarHost::Unix) {
        e.unix_layout = true;
        e.mode = (h.attributes & 07777) | type;
        if (type == AE_IFDIR) e.size = 0;
    } else {
        e.attributes = h.attributes;
        if (type == AE_IFDIR) {
            e.attributes |= kAttrDirectory;
            e.size = 0;
        }
    }
    return e;
}

LibraryState* rar_open(FSFile* file, const std::string& local_path) {
    Utf8Names utf8;
    ArchivePtr a = open_reader(local_path);
    if (!a) {
        errno = EINVAL;
        return nullptr;
    }
    auto st = std::make_unique<RarState>(file);
    const int fd = ::open(local_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const std::vector<RarFileHeader> headers =
        rar_scan_headers([fd](int64_t pos, void* buf, size_t n) -> size_t {
            size_t got = 0;
            while (got < n) {
                const ssize_t r =
                    pread(fd, static_cast<char*>(buf) + got, n - got, pos + static_cast<int64_t>(got));
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) break;
                got += static_cast<size_t>(r);
            }
            return got;
        });
    ::close(fd);

    st->tree = std::make_unique<FSEntryTree>(false);
    archive_entry* ae = nullptr;
    while (next_header(a.get(), &ae)) {
        const int64_t at = archive_read_header_position(a.get());
        const auto h = std::lower_bound(headers.begin(), headers.end(), at,
                                        [](const RarFileHeader& x, int64_t pos) { return x.offset < pos; });
        if (h == headers.end() || h->host == RarHost::Other) break;
        FSEntry e = member_entry(ae, *h);
        const char* link = archive_entry_filetype(ae) == AE_IFLNK ? archive_entry_symlink(ae) : nullptr;
        st->tree->add(std::move(e), static_cast<int64_t>(st->links.size()));
        st->links.emplace_back(link ? link : "");
    }
    return st.release();
}

// The data of member n, from a reader of its own.
class RarStream final : public MemberStream {
  public:
    RarStream(std::string path, int64_t member) : path_(std::move(path)), member_(member) {}
    bool open() {
        Utf8Names utf8;
        a_ = open_reader(path_);
        if (!a_) return false;
        archive_entry* ae = nullptr;
        for (int64_t i = 0; i <= member_; ++i)
            if (!next_header(a_.get(), &ae)) return false;
        return true;
    }
    int64_t read(void* buf, size_t n) override {
        const la_ssize_t r = archive_read_data(a_.get(), buf, n);
        if (r < 0) errno = EIO;
        return r;
    }
    bool rewind() override { return open(); }

  private:
    std::string path_;
    int64_t member_;
    ArchivePtr a_;
};

// A link's target text.
class TextStream final : public MemberStream {
  public:
    explicit TextStream(std::string text) : text_(std::move(text)) {}
    int64_t read(void* buf, size_t n) override {
        const size_t k = std::min(n, text_.size() - pos_);
        std::copy_n(text_.data() + pos_, k, static_cast<char*>(buf));
        pos_ += k;
        return static_cast<int64_t>(k);
    }
    bool rewind() override { return seek(0); }
    bool seek(int64_t pos) override {
        pos_ = static_cast<size_t>(std::min<int64_t>(pos, static_cast<int64_t>(text_.size())));
        return true;
    }

  private:
    std::string text_;
    size_t pos_ = 0;
};

FSDriver* rar_mount_file(FSFile* file) {
    return library_mount(&kRarClass, file, "rar", rar_open);
}

FSDriver* rar_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                         const std::string& argument) {
    return container_mount_path(parent, path, mode, argument, rar_mount_file, nullptr);
}

FSFile* rar_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry*) {
    const FSEntryTree* tree = nullptr;
    const int32_t node = container_tree_file(d, path, mode, &tree);
    if (node < 0) return nullptr;
    const FSTreeNode* n = &tree->node(node);
    RarState* st = state_of<RarState>(d);
    const int64_t member = st->tree->tag(node);
    const std::string& link = st->links[static_cast<size_t>(member)];
    if (!link.empty())
        return member_file_new(d, path, n->entry, std::make_unique<TextStream>(link), n->entry.size);
    auto stream = std::make_unique<RarStream>(st->local_path, member);
    if (!stream->open()) {
        errno = EIO;
        return nullptr;
    }
    return member_file_new(d, path, n->entry, std::move(stream), n->entry.size);
}

} // namespace

const FSDriverClass kRarClass = library_class("rar", 0x15, rar_mount_path, rar_mount_file, rar_open_file);

} // namespace tp::fs
