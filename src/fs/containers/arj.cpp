// The arj class: ARJ archives as folders (read-only), after the published ARJ format.
//
// Names: an archive made on Unix (host 2; the arj program of Linux distributions) stores names
// in the bytes of its locale: UTF-8 when they are valid UTF-8, else CP437. Every other host has
// the top bit of each byte of its names cleared, as the reference reader does. The time stamp is
// seconds since 1970 for host 2 and a DOS date and time otherwise. Each member's data is checked
// against its CRC as it is read. A header that is damaged or cut short ends the listing with a
// damage note: the members behind it cannot be found, and extracting and testing report it.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "fs/classes.h"
#include "fs/containers/arj_format.h"
#include "fs/containers/container.h"
#include "platform/codepage.h"

namespace tp::fs {

namespace {

struct ArjMember {
    arj::Header header;
    int64_t data = 0; // offset of the packed data
};

struct ArjState : ContainerState {
    using ContainerState::ContainerState;
    int build_tree() override;
    std::vector<ArjMember> members;
};

void report(const FSCallbacks& cb, const std::string& text) {
    container_diagnostic(cb, "arj", text);
}

uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

enum class HeaderRead { kOk, kEnd, kBad };

// Reads one header at the cursor: identifier, size, basic header, its CRC and the extended
// headers after it. `first` selects the message for a file that is no ARJ archive at all.
HeaderRead read_header(const FSCallbacks& cb, IoCursor& in, bool first, const std::string& archive_name,
                       std::vector<unsigned char>* basic) {
    unsigned char b[4];
    if (!in.read_exact(b, 4) || (b[0] | b[1] << 8) != arj::kHeaderId) {
        report(cb, first ? archive_name + " is not an ARJ archive" : "Bad header");
        return HeaderRead::kBad;
    }
    const size_t size = b[2] | b[3] << 8;
    if (size == 0) return HeaderRead::kEnd;
    if (size > arj::kHeaderSizeMax) {
        report(cb, "Bad header");
        return HeaderRead::kBad;
    }
    basic->resize(size);
    unsigned char crc[4];
    if (!in.read_exact(basic->data(), size) || !in.read_exact(crc, 4) ||
        crc32(0, basic->data(), static_cast<uInt>(size)) != le32(crc)) {
        report(cb, "Header CRC error!");
        return HeaderRead::kBad;
    }
    for (;;) {
        unsigned char x[2];
        if (!in.read_exact(x, 2)) {
            report(cb, "Bad header");
            return HeaderRead::kBad;
        }
        const size_t ext = x[0] | x[1] << 8;
        if (ext == 0) break;
        in.seek(in.tell() + static_cast<int64_t>(ext) + 4);
    }
    return HeaderRead::kOk;
}

std::string member_name(const arj::Header& h) {
    if (h.host_os != arj::kHostUnix) {
        std::string name = platform::cp437_to_utf8(h.name); // 7-bit here: the bytes as they are
        std::replace(name.begin(), name.end(), '\\', '/');
        return name;
    }
    return platform::is_valid_utf8(h.name) ? h.name : platform::cp437_to_utf8(h.name);
}

FSEntry member_entry(const arj::Header& h) {
    FSEntry e;
    e.unix_layout = false;
    const bool folder = h.file_type == arj::kTypeFolder;
    if (h.host_os == arj::kHostUnix) {
        e.attributes = folder ? uint32_t{kAttrDirectory} : 0u;
        if (!folder && h.file_mode != 0 && !(h.file_mode & kModeOwnerWrite)) e.attributes |= kAttrReadOnly;
        e.mtime = h.time_stamp;
    } else {
        e.attributes = (h.file_mode & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive)) |
                       (folder ? uint32_t{kAttrDirectory} : 0u);
        e.mtime = dos_datetime_to_time(h.time_stamp);
    }
    e.size = folder ? 0 : h.original_size;
    e.name = member_name(h);
    return e;
}

int ArjState::build_tree() {
    tree = std::make_unique<FSEntryTree>(false);
    IoCursor in(&channel);
    std::vector<unsigned char> basic;
    const std::string archive_name = file ? file->path : std::string();
    if (read_header(container_callbacks(this), in, true, archive_name, &basic) != HeaderRead::kOk) {
        errno = EINVAL;
        return -1;
    }
    for (;;) {
        // The end, or damage: what was read so far stays listed.
        const HeaderRead r = read_header(container_callbacks(this), in, false, archive_name, &basic);
        if (r == HeaderRead::kEnd) break;
        if (r == HeaderRead::kBad) {
            tree->set_damage(in.tell() >= channel.size() ? "archive cut short" : "Bad header");
            break;
        }
        ArjMember m;
        if (!arj::parse_header(basic.data(), basic.size(), &m.header)) {
            report(container_callbacks(this), "Header CRC error!");
            tree->set_damage("Header CRC error!");
            break;
        }
        m.data = in.tell();
        in.seek(m.data + m.header.compressed_size);
        const uint8_t type = m.header.file_type;
        if (type != arj::kTypeBinary && type != arj::kTypeText && type != arj::kTypeFolder) continue;
        tree->add(member_entry(m.header), static_cast<int64_t>(members.size()));
        members.push_back(std::move(m));
    }
    return 0;
}

size_t source_read(void* user, unsigned char* buf, size_t n) {
    return static_cast<IoCursor*>(user)->read(buf, n);
}

// The bytes of one member, stored or decoded, checked against the member's CRC at the end.
class ArjStream final : public MemberStream {
  public:
    ArjStream(const FSCallbacks& cb, IoChannel* channel, const ArjMember& m)
        : cb_(cb), in_(channel), m_(m),
          cut_(channel->size() >= 0 && m.header.compressed_size > channel->size() - m.data) {
        rewind();
    }
    int64_t read(void* buf, size_t n) override {
        if (left_ == 0) return failed_ ? fail(EIO) : 0;
        int64_t r = 0;
        if (m_.header.method == 0) {
            r = static_cast<int64_t>(in_.read(buf, static_cast<size_t>(std::min<uint64_t>(n, left_))));
            if (r == 0) return fail(EIO, "cut short");
        } else {
            if (chunk_left_ == 0) {
                const int64_t got = decoder_->next(&chunk_);
                if (got < 0) {
                    report(cb_, decoder_->error());
                    return fail(EIO, "Bad file data");
                }
                if (got == 0) return fail(EIO, "cut short");
                chunk_left_ = static_cast<size_t>(got);
            }
            r = static_cast<int64_t>(std::min(n, chunk_left_));
            std::copy_n(chunk_, r, static_cast<unsigned char*>(buf));
            chunk_ += r;
            chunk_left_ -= static_cast<size_t>(r);
        }
        crc_ = crc32(crc_, static_cast<const Bytef*>(buf), static_cast<uInt>(r));
        left_ -= static_cast<uint64_t>(r);
        // The last bytes are handed out only when the whole member matches its CRC.
        if (left_ == 0 && finish() < 0) return -1;
        return r;
    }
    bool rewind() override {
        in_.seek(m_.data);
        crc_ = crc32(0, nullptr, 0);
        chunk_left_ = 0;
        failed_ = false;
        failure_ = nullptr;
        const int method = m_.header.method; // 0 to 4: others do not open
        left_ = m_.header.original_size;
        if (method >= 1)
            decoder_ = std::make_unique<arj::Decoder>(method, m_.header.compressed_size,
                                                      m_.header.original_size, source_read, &in_);
        return true;
    }

    const char* failure() const override { return failure_; }

  private:
    int64_t finish() {
        if (static_cast<uint32_t>(crc_) != m_.header.file_crc) {
            report(cb_, "CRC error");
            return fail(EIO, "CRC error");
        }
        return 0;
    }
    int64_t fail(int e, const char* why = nullptr) {
        if (why) failure_ = cut_ ? "cut short: the archive ends inside the member" : why;
        left_ = 0;
        failed_ = true;
        errno = e;
        return -1;
    }

    const FSCallbacks& cb_;
    IoCursor in_;
    ArjMember m_;
    std::unique_ptr<arj::Decoder> decoder_;
    const unsigned char* chunk_ = nullptr;
    size_t chunk_left_ = 0;
    uint64_t left_ = 0;
    uLong crc_ = 0;
    bool failed_ = false;
    const bool cut_; // the packed data runs past the end of the archive
    const char* failure_ = nullptr;
};

FSDriver* arj_mount_file(FSFile* file) {
    auto st = std::make_unique<ArjState>(file);
    IoCursor in(&st->channel, 4096);
    std::vector<unsigned char> basic;
    if (read_header(container_callbacks(st.get()), in, true, file->path, &basic) != HeaderRead::kOk) {
        container_abandon(st.get());
        errno = EINVAL;
        return nullptr;
    }
    return container_new(&kArjClass, file, st.release());
}

FSDriver* arj_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                         const std::string& argument) {
    return container_mount_path(parent, path, mode, argument, arj_mount_file, nullptr);
}

FSFile* arj_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry*) {
    auto* st = state_of<ArjState>(d);
    const FSEntryTree* t = nullptr;
    const int32_t n = container_tree_file(d, path, mode, &t);
    if (n < 0) return nullptr;
    const FSEntry& e = t->node(n).entry;
    const ArjMember& m = st->members[static_cast<size_t>(t->tag(n))];
    if (m.header.flags & arj::kFlagGarbled) {
        errno = EACCES; // encrypted with a password this reader does not know
        return nullptr;
    }
    if (m.header.method > 4) {
        errno = ENOTSUP; // no such method: an empty file would pass for the member
        return nullptr;
    }
    try {
        return member_file_new(d, path, e,
                               std::make_unique<ArjStream>(container_callbacks(st), &st->channel, m), e.size);
    } catch (const std::bad_alloc&) {
        report(container_callbacks(st), "Out of memory");
        errno = ENOMEM;
        return nullptr;
    }
}

} // namespace

const FSDriverClass kArjClass = {
    .capabilities = kCapContainer | kCapStreamWriter | kCapFolders,
    .name = "arj",
    .extension = "arj",
    .separator = '/',
    .unix_mode = false,
    .container_state = true,
    .mount_path = arj_mount_path,
    .release = container_release,
    .mount_file = arj_mount_file,
    .unmount = container_unmount,
    .type_name = container_type_name,
    .is_read_only = kStubOne,
    .test = container_test_tree,
    .make_dir = container_read_only_fail,
    .rename = container_rename_fail,
    .remove = container_remove_fail,
    .stat = container_tree_stat,
    .set_attr = nullptr,
    .info_lines = container_no_lines,
    .set_time = container_read_only_fail,
    .open_dir = container_tree_open_dir,
    .volume_label = container_no_label,
    .free_space = container_free_space,
    .extract_all = container_extract_all,
    .pack = nullptr,
    .list_items = nullptr,
    .open_file = arj_open_file,
};

namespace {
constexpr FSSignature kArjSignatures[] = {{0, "\x60\xEA"}};
constexpr FSType kArjTypes[] = {kTypeArj, kTypeArjTrial};
} // namespace

const FSFormat kArjFormat = {
    .cls = &kArjClass,
    .setting_key = "arj",
    .enabled_by_default = true,
    .signatures = kArjSignatures,
    .probe = FSProbe::kLate, // an archive behind something else, such as a self-extracting program
    .late_rank = 1,
    .types = kArjTypes,
    .late_type = kTypeArjTrial,
};

} // namespace tp::fs
