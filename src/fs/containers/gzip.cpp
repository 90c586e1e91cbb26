// The gzip class: a gzip file as a folder holding its one member, and new gzip files.
//
// The member is named by the original name in the gzip header (without any folder part), else by
// the container's name without its extension (".tgz" becomes ".tar"). Members that follow one
// another in one file (as pigz and "cat a.gz b.gz" make them) read as one stream, as gzip -d
// reads them. The member written: the 10-byte header (1F 8B, method 8, flag 8 when a name
// follows, the time as 32-bit seconds, extra flags 0, system 11), the name and its NUL, a raw
// deflate stream at level 9, then the CRC-32 and the length modulo 2^32.
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "fs/classes.h"
#include "fs/containers/deflater.h"
#include "fs/containers/single_member.h"
#include "fs/path_rules.h"

namespace tp::fs {

namespace {

constexpr unsigned kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;
constexpr size_t kMaxName = 65536;

struct GzipHeader {
    int64_t mtime = 0;
    std::string name; // empty when the header holds none
};

// Reads the header of the first member. False when the bytes are not a gzip header.
bool read_header(IoCursor& in, GzipHeader* h) {
    unsigned char b[10];
    if (!in.read_exact(b, sizeof b) || b[0] != 0x1F || b[1] != 0x8B || b[2] != 8 || (b[3] & 0xE0) != 0)
        return false;
    const unsigned flags = b[3];
    h->mtime = b[4] | b[5] << 8 | b[6] << 16 | int64_t(b[7]) << 24;
    if (flags & kFlagExtra) {
        unsigned char x[2];
        if (!in.read_exact(x, 2)) return false;
        in.seek(in.tell() + (x[0] | x[1] << 8));
    }
    auto text = [&](std::string* out) {
        char c;
        while (in.read_exact(&c, 1)) {
            if (c == 0) return true;
            if (out && out->size() < kMaxName) out->push_back(c);
        }
        return false;
    };
    if ((flags & kFlagName) && !text(&h->name)) return false;
    if ((flags & kFlagComment) && !text(nullptr)) return false;
    if (flags & kFlagHeaderCrc) in.seek(in.tell() + 2);
    return true;
}

// Inflates every member of the file in turn; zlib checks each member's CRC and length.
class GzipStream final : public MemberStream {
  public:
    explicit GzipStream(IoChannel* channel) : in_(channel), buf_(64 * 1024) { start(); }
    ~GzipStream() override {
        if (init_) inflateEnd(&z_);
    }
    int64_t read(void* out, size_t n) override {
        if (done_) return failure_ ? fail() : 0;
        if (!init_) return fail("out of memory");
        z_.next_out = static_cast<Bytef*>(out);
        z_.avail_out = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
        while (z_.avail_out > 0 && !done_) {
            if (z_.avail_in == 0 && !refill()) {
                if (in_.error() || !member_ended_) return fail("unexpected end of file");
                done_ = true;
                break;
            }
            if (member_ended_) {
                // Another member follows only when it begins with the gzip magic.
                if (z_.avail_in < 2 && !refill_keep()) {
                    done_ = true;
                    break;
                }
                if (z_.next_in[0] != 0x1F || z_.next_in[1] != 0x8B) {
                    done_ = true; // trailing bytes that are no gzip member: gzip ignores them too
                    break;
                }
                inflateReset(&z_);
                member_ended_ = false;
            }
            const int r = inflate(&z_, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                member_ended_ = true;
            } else if (r != Z_OK && !(r == Z_BUF_ERROR && z_.avail_in == 0)) {
                return fail(z_.msg ? z_.msg : "bad compressed data"); // zlib's words: "incorrect data check"
            }
        }
        return static_cast<int64_t>(std::min<size_t>(n, 1u << 30) - z_.avail_out);
    }
    bool rewind() override {
        if (init_) inflateEnd(&z_);
        in_.seek(0);
        start();
        if (!init_) errno = ENOMEM;
        return init_;
    }
    const char* failure() const override { return failure_; }

  private:
    void start() {
        z_ = z_stream{};
        init_ = inflateInit2(&z_, 15 + 16) == Z_OK;
        done_ = member_ended_ = false;
        failure_ = nullptr;
    }
    bool refill() {
        const size_t got = in_.read(buf_.data(), buf_.size());
        z_.next_in = buf_.data();
        z_.avail_in = static_cast<uInt>(got);
        return got > 0;
    }
    // Tops up the input while keeping the bytes not yet used.
    bool refill_keep() {
        const size_t keep = z_.avail_in;
        if (keep > 0) std::memmove(buf_.data(), z_.next_in, keep);
        const size_t got = in_.read(buf_.data() + keep, buf_.size() - keep);
        z_.next_in = buf_.data();
        z_.avail_in = static_cast<uInt>(keep + got);
        return z_.avail_in >= 2;
    }
    int64_t fail(const char* why = nullptr) {
        if (why) failure_ = why;
        done_ = true;
        errno = EIO;
        return -1;
    }

    IoCursor in_;
    std::vector<unsigned char> buf_;
    z_stream z_{};
    bool init_ = false;
    bool done_ = false;
    bool member_ended_ = false;
    const char* failure_ = nullptr;
};

class GzipCompressor final : public Compressor {
  public:
    GzipCompressor(IoCursor* out, const std::string& name, int64_t mtime)
        : out_(out), name_(name), mtime_(mtime),
          deflater_(9, [out](unsigned char* data, size_t n) { return out->write(data, n) == n; }) {}
    bool write(const void* data, size_t n) override {
        if (!header()) return false;
        crc_ = crc32_z(crc_, static_cast<const Bytef*>(data), n);
        length_ += n;
        return deflater_.write(data, n);
    }
    bool finish() override {
        if (!header() || !deflater_.finish()) return false;
        const auto crc = static_cast<uint32_t>(crc_);
        const auto len = static_cast<uint32_t>(length_);
        const unsigned char t[8] = {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24),
                                    uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), uint8_t(len >> 24)};
        return out_->write(t, sizeof t) == sizeof t;
    }

  private:
    // The header goes out once, before the first data.
    bool header() {
        if (header_done_) return header_ok_;
        header_done_ = true;
        const auto t = static_cast<uint32_t>(mtime_);
        const unsigned char h[10] = {0x1F,
                                     0x8B,
                                     8,
                                     static_cast<unsigned char>(name_.empty() ? 0 : kFlagName),
                                     uint8_t(t),
                                     uint8_t(t >> 8),
                                     uint8_t(t >> 16),
                                     uint8_t(t >> 24),
                                     0,
                                     11};
        header_ok_ = deflater_.ok() && out_->write(h, sizeof h) == sizeof h;
        if (header_ok_ && !name_.empty())
            header_ok_ = out_->write(name_.c_str(), name_.size() + 1) == name_.size() + 1;
        return header_ok_;
    }

    IoCursor* out_;
    std::string name_;
    int64_t mtime_;
    RawDeflater deflater_;
    bool header_done_ = false, header_ok_ = false;
    uLong crc_ = crc32(0, nullptr, 0);
    uint64_t length_ = 0;
};

struct GzipState final : SingleMemberState {
    explicit GzipState(FSFile* f) : SingleMemberState(f, "gz") {}
    std::unique_ptr<MemberStream> open_stream() override { return std::make_unique<GzipStream>(&channel); }
    std::unique_ptr<Compressor> open_compressor(IoCursor* out, const std::string& name,
                                                int64_t mtime) override {
        return std::make_unique<GzipCompressor>(out, name, mtime);
    }
};

// The member's name when the header has none: the container's name without its extension, and
// "x.tar" for "x.tgz".
std::string fallback_name(FSFile* file) {
    const PathParts p = split_path(container_file_name(file));
    if (strcasecmp(p.ext.c_str(), ".tgz") == 0) return p.base + ".tar";
    return p.base.empty() ? p.ext : p.base;
}

// Only the last component of a stored name counts, and it must be a name one can make.
std::string member_name_from_header(const std::string& stored) {
    const size_t slash = stored.rfind('/');
    std::string name = slash == std::string::npos ? stored : stored.substr(slash + 1);
    if (name == "." || name == "..") name.clear();
    return name;
}

FSDriver* gzip_mount_file(FSFile* file) {
    auto st = std::make_unique<GzipState>(file);
    GzipHeader h;
    {
        IoCursor in(&st->channel, 4096);
        if (!read_header(in, &h)) {
            container_abandon(st.get());
            errno = EINVAL;
            return nullptr;
        }
    }
    st->member_name = member_name_from_header(h.name);
    if (st->member_name.empty()) st->member_name = fallback_name(file);
    single_member_set_time(st.get(), h.mtime);
    return single_member_create(&kGzipClass, st.release());
}

FSDriver* gzip_create(FSFile* f, const std::string&) {
    auto* st = new GzipState(f);
    st->writing = true;
    return single_member_create(&kGzipClass, st);
}

FSDriver* gzip_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                          const std::string& argument) {
    return container_mount_path(parent, path, mode, argument, gzip_mount_file, gzip_create);
}

} // namespace

const FSDriverClass kGzipClass = {
    .capabilities = kCapContainer | kCapStreamWriter | kCapSingleStream,
    .name = "gzip",
    .extension = "gz",
    .separator = '/',
    .unix_mode = false,
    .container_state = true,
    .mount_path = gzip_mount_path,
    .release = container_release,
    .mount_file = gzip_mount_file,
    .unmount = container_unmount,
    .type_name = container_type_name,
    .is_read_only = single_member_is_read_only,
    .test = single_member_test,
    .make_dir = container_read_only_fail,
    .rename = container_rename_fail,
    .remove = container_remove_fail,
    .stat = single_member_stat,
    .set_attr = nullptr,
    .info_lines = container_no_lines,
    .set_time = container_read_only_fail,
    .open_dir = single_member_open_dir,
    .volume_label = container_no_label,
    .free_space = container_free_space,
    .extract_all = nullptr,
    .pack = nullptr,
    .list_items = nullptr,
    .open_file = single_member_open_file,
};

namespace {
constexpr FSSignature kGzipSignatures[] = {{0, "\x1F\x8B"}};
constexpr FSType kGzipTypes[] = {kTypeGzip};
} // namespace

const FSFormat kGzipFormat = {
    .cls = &kGzipClass,
    .setting_key = "gz",
    .enabled_by_default = true,
    .signatures = kGzipSignatures,
    .types = kGzipTypes,
};

} // namespace tp::fs
