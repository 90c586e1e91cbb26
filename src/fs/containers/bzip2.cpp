// The bzip2 class: a bzip2 file as a folder holding its one member, and new bzip2 files.
//
// The member is named by the container's name without its last extension and takes the
// container's time (bzip2 stores neither). Streams that follow one another in one file (as
// pbzip2 and lbzip2 write them) read as one, as bzip2 -d reads them. New members are written with
// block size 9 (900 kB) and work factor 30.
#include <bzlib.h>

#include <cerrno>
#include <cstring>

#include "fs/classes.h"
#include "fs/containers/single_member.h"
#include "fs/path_rules.h"

namespace tp::fs {

namespace {

// Reads and writes the one member of a bzip2 container. Bzip2Stream decompresses from the
// container's channel through a 64 KiB input buffer, and starts a fresh decompressor when one
// stream ends and the next input begins with the magic, so streams written one after another read
// as one. Bzip2Compressor feeds written data to libbzip2 and passes each output chunk to the
// cursor; the output ends its stream only after finish. Bzip2State hands both to the single-member
// container code, which bzip2_mount_file (after a magic check) and bzip2_create start under
// kBzipClass.
class Bzip2Stream final : public MemberStream {
  public:
    explicit Bzip2Stream(IoChannel* channel) : in_(channel), buf_(64 * 1024) { start(); }
    ~Bzip2Stream() override {
        if (init_) BZ2_bzDecompressEnd(&s_);
    }
    int64_t read(void* out, size_t n) override {
        if (done_) return failure_ ? fail() : 0;
        if (!init_) return fail("out of memory");
        // avail_out is an unsigned int, so one call fills at most 1 GiB: asked for 3 GiB, it
        // returns at most 1 GiB and the caller reads again.
        const auto want = static_cast<unsigned>(std::min<size_t>(n, 1u << 30));
        s_.next_out = static_cast<char*>(out);
        s_.avail_out = want;
        while (s_.avail_out > 0 && !done_) {
            if (stream_ended_) {
                // Another stream follows only when it begins with the bzip2 magic.
                if (!top_up(3)) {
                    done_ = true;
                    break;
                }
                if (std::memcmp(s_.next_in, "BZh", 3) != 0) {
                    done_ = true;
                    break;
                }
                // A new decompressor needs a cleared bz_stream, so the unread input and the
                // unfilled part of the caller's buffer are saved first and put back, and the next
                // stream goes on filling the same buffer.
                const bz_stream keep = s_;
                BZ2_bzDecompressEnd(&s_);
                s_ = bz_stream{};
                init_ = BZ2_bzDecompressInit(&s_, 0, 0) == BZ_OK;
                if (!init_) return fail("out of memory");
                s_.next_in = keep.next_in;
                s_.avail_in = keep.avail_in;
                s_.next_out = keep.next_out;
                s_.avail_out = keep.avail_out;
                stream_ended_ = false;
            }
            // An ended stream is handled above, so here a stream is in progress: no more input
            // means the file was cut short.
            if (s_.avail_in == 0 && !top_up(1)) {
                if (in_.error() || !stream_ended_) return fail("unexpected end of file");
                done_ = true;
                break;
            }
            const int r = BZ2_bzDecompress(&s_);
            // After the end of a stream the loop goes on only while output room is left, and then
            // looks for a following stream.
            if (r == BZ_STREAM_END)
                stream_ended_ = true;
            else if (r != BZ_OK)
                return fail(r == BZ_DATA_ERROR ? "data integrity (CRC) error" : "bad compressed data");
        }
        return static_cast<int64_t>(want - s_.avail_out);
    }
    // start clears avail_in, so bytes left in buf_ from the old position are never fed again after
    // the seek.
    bool rewind() override {
        if (init_) BZ2_bzDecompressEnd(&s_);
        in_.seek(0);
        start();
        if (!init_) errno = ENOMEM;
        return init_;
    }
    const char* failure() const override { return failure_; }

  private:
    void start() {
        s_ = bz_stream{};
        init_ = BZ2_bzDecompressInit(&s_, 0, 0) == BZ_OK;
        done_ = stream_ended_ = false;
        failure_ = nullptr;
    }
    // Makes at least `need` unused input bytes available (fewer only at the end of the file).
    bool top_up(size_t need) {
        const size_t left = s_.avail_in;
        if (left >= need) return true;
        if (left > 0) std::memmove(buf_.data(), s_.next_in, left);
        const size_t got = in_.read(buf_.data() + left, buf_.size() - left);
        s_.next_in = reinterpret_cast<char*>(buf_.data());
        s_.avail_in = static_cast<unsigned>(left + got);
        return s_.avail_in >= need;
    }
    // fail without a reason keeps the first one, so each later read returns -1 with the same
    // failure text.
    int64_t fail(const char* why = nullptr) {
        if (why) failure_ = why;
        done_ = true;
        errno = EIO;
        return -1;
    }

    IoCursor in_;
    std::vector<unsigned char> buf_;
    bz_stream s_{};
    bool init_ = false, done_ = false, stream_ended_ = false;
    const char* failure_ = nullptr;
};

class Bzip2Compressor final : public Compressor {
  public:
    explicit Bzip2Compressor(IoCursor* out) : out_(out) {
        // Block size 9, verbosity 0, work factor 30; when init fails ok_ stays false and write and
        // finish fail at once.
        ok_ = init_ = BZ2_bzCompressInit(&s_, 9, 0, 30) == BZ_OK;
    }
    ~Bzip2Compressor() override {
        if (init_) BZ2_bzCompressEnd(&s_);
    }
    bool write(const void* data, size_t n) override {
        // libbzip2 moves next_in forward as it takes input, so each slice of up to 1 GiB starts
        // where the last one stopped.
        s_.next_in = const_cast<char*>(static_cast<const char*>(data));
        while (n > 0 && ok_) {
            const size_t k = std::min<size_t>(n, 1u << 30);
            s_.avail_in = static_cast<unsigned>(k);
            n -= k;
            ok_ = pump(BZ_RUN);
        }
        return ok_;
    }
    bool finish() override { return ok_ && pump(BZ_FINISH); }

  private:
    // Each round fills a 64 KiB chunk and writes what was made; a short write fails. BZ_RUN stops
    // once all input is taken, BZ_FINISH only at BZ_STREAM_END.
    bool pump(int action) {
        char chunk[64 * 1024];
        for (;;) {
            s_.next_out = chunk;
            s_.avail_out = sizeof chunk;
            const int r = BZ2_bzCompress(&s_, action);
            if (r < 0) return false;
            const size_t have = sizeof chunk - s_.avail_out;
            if (have > 0 && out_->write(chunk, have) != have) return false;
            if (action == BZ_FINISH ? r == BZ_STREAM_END : s_.avail_in == 0) return true;
        }
    }

    IoCursor* out_;
    bz_stream s_{};
    bool init_ = false, ok_ = false;
};

struct Bzip2State final : SingleMemberState {
    explicit Bzip2State(FSFile* f) : SingleMemberState(f, "bz2") {}
    std::unique_ptr<MemberStream> open_stream() override { return std::make_unique<Bzip2Stream>(&channel); }
    std::unique_ptr<Compressor> open_compressor(IoCursor* out, const std::string&, int64_t) override {
        return std::make_unique<Bzip2Compressor>(out);
    }
};

FSDriver* bzip2_mount_file(FSFile* file) {
    auto st = std::make_unique<Bzip2State>(file);
    char magic[3];
    // Without the magic the channel's handle is closed through container_abandon before the state
    // is freed, and EINVAL tells the caller the file is not bzip2.
    if (st->channel.read_at(0, magic, 3) != 3 || std::memcmp(magic, "BZh", 3) != 0) {
        container_abandon(st.get());
        errno = EINVAL;
        return nullptr;
    }
    const PathParts p = split_path(container_file_name(file));
    // The name without its last extension; when that is empty, the extension stands for the name.
    st->member_name = p.base.empty() ? p.ext : p.base;
    single_member_set_time(st.get(), 0);
    return single_member_create(&kBzipClass, st.release());
}

FSDriver* bzip2_create(FSFile* f, const std::string&) {
    // Ownership of the raw state goes to single_member_create; writing marks a new container whose
    // member comes through open_compressor.
    auto* st = new Bzip2State(f);
    st->writing = true;
    return single_member_create(&kBzipClass, st);
}

FSDriver* bzip2_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                           const std::string& argument) {
    // An existing file is mounted with bzip2_mount_file, a new one is made with bzip2_create.
    return container_mount_path(parent, path, mode, argument, bzip2_mount_file, bzip2_create);
}

} // namespace

// Folder making, renaming and removal fail with EROFS: the one member can only be read or, in a
// new container, written.
const FSDriverClass kBzipClass = {
    .capabilities = kCapContainer | kCapStreamWriter | kCapSingleStream,
    .name = "bzip",
    .extension = "bz2",
    .separator = '/',
    .unix_mode = false,
    .container_state = true,
    .mount_path = bzip2_mount_path,
    .release = container_release,
    .mount_file = bzip2_mount_file,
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
// The same three bytes bzip2_mount_file checks at offset 0.
constexpr FSSignature kBzipSignatures[] = {{0, "BZh"}};
constexpr FSType kBzipTypes[] = {kTypeBzip2};
} // namespace

const FSFormat kBzipFormat = {
    .cls = &kBzipClass,
    .setting_key = "bz2",
    .enabled_by_default = true,
    .signatures = kBzipSignatures,
    .types = kBzipTypes,
};

} // namespace tp::fs
