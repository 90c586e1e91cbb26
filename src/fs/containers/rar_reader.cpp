// The helper's reader of RAR 4 and RAR 5 archives: libarchive.
//
// The archive is listed with libarchive's two RAR readers. Names in the archive's Unicode form
// (all of RAR 5) are UTF-8; other RAR 4 names are UTF-8 from a Unix host when they are valid UTF-8
// and code page 437 otherwise. The host system and the stored attributes come from the file
// headers themselves (rar_headers.h): a member stored on a Windows host (RAR 4 hosts 0 to 2) is
// listed in the Windows layout with its stored attribute bits, one from a Unix host (RAR 4 host
// 3) in the unix layout with its stored mode; a member from any other host ends the listing, as
// does a header libarchive cannot read. A creation time that is missing takes the modification
// time.
//
// Member n (listing order) is read straight from libarchive: a reader of its own passes over the
// members before it and streams the data; going back starts it again. A symbolic link's data is
// its target text, as the archive stores it (given with the listing).
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fs/containers/library_reader.h"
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

std::string error_text(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "damaged";
}

// Header reads that gave a warning (a name that needed a conversion) still gave the header.
bool next_header(archive* a, archive_entry** ae) {
    const int r = archive_read_next_header(a, ae);
    return r == ARCHIVE_OK || r == ARCHIVE_WARN;
}

ArchivePtr open_archive(const std::string& path) {
    ArchivePtr a(archive_read_new());
    if (!a) return nullptr;
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) return nullptr;
    return a;
}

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
        // The reparse-point bit marks a link in this layout: only what the library reads as one.
        e.attributes = (h.attributes & ~kAttrReparsePoint) | (link ? uint32_t{kAttrReparsePoint} : 0u);
        if (type == AE_IFDIR) {
            e.attributes |= kAttrDirectory;
            e.size = 0;
        }
    }
    return e;
}

// The data of member n, from a reader of its own.
class RarStream final : public MemberStream {
  public:
    RarStream(std::string path, int64_t member) : path_(std::move(path)), member_(member) {}
    bool open() {
        Utf8Names utf8;
        a_ = open_archive(path_);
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

class RarReader final : public LibraryReader {
  public:
    explicit RarReader(std::string path) : path_(std::move(path)) {}

    std::unique_ptr<MemberStream> open_member(int64_t n) override {
        if (n < 0 || n >= count) {
            errno = ENOENT;
            return nullptr;
        }
        auto stream = std::make_unique<RarStream>(path_, n);
        if (!stream->open()) {
            errno = EIO;
            return nullptr;
        }
        return stream;
    }

    // One pass over the listed members, each read through (libarchive checks the CRCs).
    void test(const std::vector<LibraryMember>& members, std::vector<std::string>* failures) override {
        Utf8Names utf8;
        ArchivePtr a = open_archive(path_);
        archive_entry* ae = nullptr;
        std::vector<char> buf(1 << 16);
        for (const LibraryMember& m : members) {
            if (!a || !next_header(a.get(), &ae)) {
                failures->push_back(m.entry.name + ": cannot be read");
                a.reset();
                continue;
            }
            if (m.entry.is_directory() || !m.link.empty()) continue;
            la_ssize_t r;
            while ((r = archive_read_data(a.get(), buf.data(), buf.size())) > 0) {
            }
            if (r < 0) failures->push_back(m.entry.name + ": " + error_text(a.get()));
        }
        // The listing ends at a header libarchive cannot read: damage, unless the archive ends there.
        if (a && archive_read_next_header(a.get(), &ae) < ARCHIVE_WARN)
            failures->push_back(": damaged after the last member listed (" + error_text(a.get()) + ")");
    }

    int64_t count = 0;

  private:
    std::string path_;
};

} // namespace

std::unique_ptr<LibraryReader> open_rar_reader(const std::string& path, std::vector<LibraryMember>* members) {
    Utf8Names utf8;
    ArchivePtr a = open_archive(path);
    if (!a) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

    auto reader = std::make_unique<RarReader>(path);
    archive_entry* ae = nullptr;
    while (next_header(a.get(), &ae)) {
        const int64_t at = archive_read_header_position(a.get());
        const auto h = std::lower_bound(headers.begin(), headers.end(), at,
                                        [](const RarFileHeader& x, int64_t pos) { return x.offset < pos; });
        if (h == headers.end() || h->host == RarHost::Other) break;
        LibraryMember m;
        m.entry = member_entry(ae, *h);
        const char* link = archive_entry_filetype(ae) == AE_IFLNK ? archive_entry_symlink(ae) : nullptr;
        m.link = link ? link : "";
        members->push_back(std::move(m));
        ++reader->count;
    }
    return reader;
}

} // namespace tp::fs
