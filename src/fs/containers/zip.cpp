// The zip class: zip archives as folders (read-only), and new archives (write-only). Archives are
// read by the program's own reader over zlib (zip_format.h says why) and written by the minizip
// library over zlib; both go through the container file's stream record with 64-bit offsets, so
// zip64 archives and archives inside other containers need no local copy.
//
// Entry names are decoded by this rule: general-purpose bit 11 or an Info-ZIP Unicode path field
// (0x7075) means UTF-8; an archive made on NTFS (host 11) holds Windows-1252; one made on Unix
// (host 3) or macOS (19) holds UTF-8 when the bytes are valid UTF-8 (Info-ZIP on Linux stores
// UTF-8 names without bit 11) and CP437 otherwise; every other host holds CP437. Hosts other than
// Unix and macOS use '\' as a separator where old tools stored one. New entries are written as
// made on Unix (host 3) with the Unix mode in the external attributes; bit 11 is set only for
// names that are valid UTF-8 (a Linux name may be any bytes, and readers that trust the bit reject
// a name it mislabels): other names are stored as their bytes without it, as Info-ZIP's zip does.
//
// Symbolic links are entries whose Unix mode says so (as `zip -y` stores them) and whose data is
// the link's text: they list as links (the reparse-point attribute) and are written from a file
// opened with a link's record.
//
// A name stored twice reads as the last one stored (unzip, bsdtar and 7-Zip extract both in order,
// so the last wins); testing reads every stored entry.
#include "fs/containers/zip.h"

#include <libdeflate.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/containers/deflater.h"
#include "fs/containers/zip_format.h"
#include "fs/path_rules.h"
#include "platform/codepage.h"

namespace tp::fs {

namespace {

std::string g_preset_password;

constexpr int kHostUnix = 3, kHostNtfs = 11, kHostMac = 19;
constexpr uLong kMadeByUnix = (3u << 8) | 30; // Unix, zip specification 3.0
constexpr uLong kFlagUtf8 = 0x800;

// ---------------------------------------------------------------------------------------------
// minizip's stream functions over the container's channel: each handle minizip opens is a cursor.

voidpf io_open(voidpf opaque, const void*, int) {
    return new IoCursor(static_cast<IoChannel*>(opaque));
}
uLong io_read(voidpf, voidpf stream, void* buf, uLong size) {
    return static_cast<uLong>(static_cast<IoCursor*>(stream)->read(buf, size));
}
uLong io_write(voidpf, voidpf stream, const void* buf, uLong size) {
    return static_cast<uLong>(static_cast<IoCursor*>(stream)->write(buf, size));
}
ZPOS64_T io_tell(voidpf, voidpf stream) {
    return static_cast<ZPOS64_T>(static_cast<IoCursor*>(stream)->tell());
}
long io_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* c = static_cast<IoCursor*>(stream);
    int64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = c->tell();
    if (origin == ZLIB_FILEFUNC_SEEK_END) base = c->size();
    if (base < 0) return -1;
    c->seek(base + static_cast<int64_t>(offset));
    return 0;
}
int io_close(voidpf, voidpf stream) {
    auto* c = static_cast<IoCursor*>(stream);
    const bool ok = c->flush();
    delete c;
    return ok ? 0 : -1;
}
int io_error(voidpf, voidpf stream) {
    return static_cast<IoCursor*>(stream)->error();
}

zlib_filefunc64_def file_funcs(IoChannel* channel) {
    zlib_filefunc64_def f{};
    f.zopen64_file = io_open;
    f.zread_file = io_read;
    f.zwrite_file = io_write;
    f.ztell64_file = io_tell;
    f.zseek64_file = io_seek;
    f.zclose_file = io_close;
    f.zerror_file = io_error;
    f.opaque = channel;
    return f;
}

// ---------------------------------------------------------------------------------------------
// State

struct ZipEntry {
    zipfmt::CentralEntry central;
    std::string name; // decoded, '/' separated
    bool folder = false;
};

struct ZipState : ContainerState {
    using ContainerState::ContainerState;
    ~ZipState() override {
        if (zf) zipClose(zf, nullptr);
    }
    int build_tree() override;
    int finish() override;

    zipfmt::Directory dir;
    std::vector<ZipEntry> entries;
    // Cursors of entries read before, kept with their blocks: entries read one after the other
    // (a whole archive copied out) mostly find their bytes already read.
    std::vector<std::unique_ptr<IoCursor>> idle_cursors;
    std::unique_ptr<IoCursor> take_cursor() {
        if (idle_cursors.empty()) return std::make_unique<IoCursor>(&channel);
        std::unique_ptr<IoCursor> c = std::move(idle_cursors.back());
        idle_cursors.pop_back();
        return c;
    }
    void give_back(std::unique_ptr<IoCursor> c) {
        if (idle_cursors.size() < 4) idle_cursors.push_back(std::move(c));
    }

    zipFile zf = nullptr; // writing
    int level = 9;
    FSFile* open_member = nullptr;
    // Deflates members held whole (made on the first one).
    struct CompressorFree {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor;
    std::unique_ptr<char[]> packed; // its output, kept for the next member
    size_t packed_size = 0;
};

// ---------------------------------------------------------------------------------------------
// Names, times and attributes

std::string decode_name(const zipfmt::CentralEntry& c) {
    const int host = c.made_by >> 8;
    std::string name;
    bool decoded = false;
    if (c.flag & kFlagUtf8) {
        name = c.name;
        decoded = true;
    }
    if (!decoded) {
        zipfmt::for_each_extra(c.extra, [&](unsigned id, const unsigned char* d, size_t len) {
            if (decoded || id != 0x7075 || len < 5 || d[0] != 1) return;
            const uint32_t crc = d[1] | d[2] << 8 | d[3] << 16 | uint32_t(d[4]) << 24;
            const auto raw_crc = static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(c.name.data()), static_cast<uInt>(c.name.size())));
            if (crc != raw_crc) return;
            name.assign(reinterpret_cast<const char*>(d + 5), len - 5);
            decoded = true;
        });
    }
    const bool unix_like = host == kHostUnix || host == kHostMac;
    if (!decoded) {
        if (host == kHostNtfs)
            name = platform::cp1252_to_utf8(c.name);
        else if (unix_like && platform::is_valid_utf8(c.name))
            name = c.name;
        else
            name = platform::cp437_to_utf8(c.name);
    }
    if (!unix_like) std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Seconds since 1970 from the extended timestamp field (0x5455), or 0.
int64_t extended_mtime(const std::string& extra) {
    int64_t t = 0;
    zipfmt::for_each_extra(extra, [&](unsigned id, const unsigned char* d, size_t len) {
        if (id == 0x5455 && len >= 5 && (d[0] & 1))
            t = static_cast<int32_t>(d[1] | d[2] << 8 | d[3] << 16 | uint32_t(d[4]) << 24);
    });
    return t;
}

FSEntry entry_record(const ZipEntry& z) {
    const zipfmt::CentralEntry& c = z.central;
    FSEntry e;
    e.unix_layout = false;
    const int host = c.made_by >> 8;
    uint32_t attrs =
        c.external_attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive);
    if (host == kHostUnix || host == kHostMac) {
        const uint32_t mode = c.external_attributes >> 16;
        if ((mode & kModeTypeMask) == kModeDirectory) attrs |= kAttrDirectory;
        if ((mode & kModeTypeMask) == kModeSymlink && !z.folder) attrs |= kAttrReparsePoint;
        if (mode != 0 && !(mode & kModeOwnerWrite) && !(attrs & kAttrReparsePoint)) attrs |= kAttrReadOnly;
    }
    if (z.folder) attrs |= kAttrDirectory;
    e.attributes = attrs;
    e.size = (attrs & kAttrDirectory) ? 0 : static_cast<int64_t>(c.size);
    e.mtime = extended_mtime(c.extra);
    if (e.mtime == 0) e.mtime = dos_datetime_to_time(c.dos_date);
    e.name = z.name;
    return e;
}

int ZipState::build_tree() {
    tree = std::make_unique<FSEntryTree>(false, FSEntryTree::kLastOfNameWins);
    IoCursor in(&channel);
    in.seek(dir.offset);
    const int64_t end = dir.offset + dir.size;
    // The count of the end record may have wrapped (some writers keep 16 bits): the directory's
    // extent decides.
    while (in.tell() < end) {
        ZipEntry z;
        if (!zipfmt::read_central(in, &z.central)) {
            tree->set_damage("bad central directory record");
            break;
        }
        z.name = decode_name(z.central);
        z.folder = !z.name.empty() && z.name.back() == '/';
        tree->add(entry_record(z), static_cast<int64_t>(entries.size()));
        entries.push_back(std::move(z));
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Reading entries

// Where a ZipStream was: the inflater with its window, the packed bytes still to come (for an
// encrypted entry, those already decrypted and the cipher's keys) and the CRC so far.
struct ZipMark final : StreamMark {
    ~ZipMark() override {
        if (inflating) inflateEnd(&z);
    }
    mutable z_stream z{}; // inflateCopy takes a non-const source; it only reads it
    bool inflating = false;
    int64_t in_pos = 0;
    uint64_t left = 0;
    uint64_t produced = 0;
    uLong crc = 0;
    std::string taken; // encrypted entries: packed bytes taken and decrypted, not inflated yet
    std::unique_ptr<zipfmt::Cipher> cipher;
};

// An entry's bytes: stored or inflated, decrypted on the way when encrypted, checked against the
// size and CRC of the central directory at the end.
class ZipStream final : public MemberStream {
  public:
    // The input buffer is sized to the entry: opening the many small entries of a big archive
    // must not allocate 64 KiB each.
    ZipStream(ZipState* st, const zipfmt::CentralEntry& e, std::string password)
        : st_(st), cursor_(st->take_cursor()), in_(*cursor_), e_(e), password_(std::move(password)),
          buf_size_(static_cast<size_t>(std::min<uint64_t>(e.packed + 1, 64 * 1024))),
          buf_(new unsigned char[buf_size_]) {}
    ~ZipStream() override {
        if (inflating_) inflateEnd(&z_);
        st_->give_back(std::move(cursor_));
    }
    // Finds the data behind the local header; false (errno set) when the header is not there.
    bool open() {
        data_ = zipfmt::data_offset(in_, st_->dir, e_);
        if (data_ < 0) {
            errno = EIO;
            return false;
        }
        return rewind();
    }
    int64_t read(void* out, size_t n) override {
        if (failed_) return fail();
        if (produced_ == e_.size) return 0;
        n = static_cast<size_t>(std::min<uint64_t>({n, e_.size - produced_, 1u << 30}));
        size_t got = 0;
        if (e_.method == 0) {
            got = take(static_cast<unsigned char*>(out), n);
            if (got == 0) return fail("cut short");
        } else {
            z_.next_out = static_cast<Bytef*>(out);
            z_.avail_out = static_cast<uInt>(n);
            while (z_.avail_out == n) {
                if (z_.avail_in == 0) {
                    z_.avail_in = static_cast<uInt>(take(buf_.get(), buf_size_));
                    z_.next_in = buf_.get();
                }
                const int r = inflate(&z_, Z_NO_FLUSH);
                if (r == Z_STREAM_END && z_.avail_out == n) return fail("shorter than its stated size");
                if (r == Z_STREAM_END) break;
                if (r == Z_BUF_ERROR && z_.avail_in == 0) return fail("cut short");
                if (r != Z_OK) return fail(z_.msg ? z_.msg : "bad compressed data");
            }
            got = n - z_.avail_out;
        }
        crc_ = crc32(crc_, static_cast<const Bytef*>(out), static_cast<uInt>(got));
        produced_ += got;
        // The last bytes are handed out only when the whole entry matches its CRC.
        if (produced_ == e_.size && finish() < 0) return -1;
        return static_cast<int64_t>(got);
    }
    bool rewind() override {
        in_.seek(data_);
        left_ = e_.packed;
        produced_ = 0;
        failed_ = false;
        failure_ = nullptr;
        crc_ = crc32(0, nullptr, 0);
        cipher_.reset();
        if (e_.flag & 1) {
            unsigned char h[12];
            cipher_ = std::make_unique<zipfmt::Cipher>(password_);
            if (take_raw(h, sizeof h) != sizeof h || !cipher_->header(h, zipfmt::check_byte(e_))) {
                errno = EKEYREJECTED; // the password does not fit (no password at all is EACCES)
                return false;
            }
        }
        if (e_.method == Z_DEFLATED) {
            if (inflating_) inflateEnd(&z_);
            z_ = z_stream{};
            inflating_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
            if (!inflating_) {
                errno = ENOMEM;
                return false;
            }
        }
        return true;
    }
    const char* failure() const override { return failure_; }
    std::unique_ptr<StreamMark> mark() override {
        if (failed_) return nullptr;
        auto m = std::make_unique<ZipMark>();
        if (inflating_) {
            if (inflateCopy(&m->z, &z_) != Z_OK) return nullptr;
            m->inflating = true;
            m->z.next_in = nullptr;
            m->z.avail_in = 0;
        }
        const uInt pending = inflating_ ? z_.avail_in : 0;
        m->produced = produced_;
        m->crc = crc_;
        if (cipher_) {
            // The cipher has moved past the bytes taken: keep them as they are, decrypted.
            m->cipher = std::make_unique<zipfmt::Cipher>(*cipher_);
            if (pending > 0) m->taken.assign(reinterpret_cast<const char*>(z_.next_in), pending);
            m->in_pos = in_.tell();
            m->left = left_;
        } else {
            m->in_pos = in_.tell() - pending;
            m->left = left_ + pending;
        }
        return m;
    }
    bool restore(const StreamMark& mark) override {
        const auto& m = static_cast<const ZipMark&>(mark);
        if (inflating_) inflateEnd(&z_);
        inflating_ = false;
        z_ = z_stream{};
        if (m.inflating) {
            if (inflateCopy(&z_, &m.z) != Z_OK) {
                errno = ENOMEM;
                return false;
            }
            inflating_ = true;
            std::memcpy(buf_.get(), m.taken.data(), m.taken.size());
            z_.next_in = buf_.get();
            z_.avail_in = static_cast<uInt>(m.taken.size());
        }
        in_.seek(m.in_pos);
        left_ = m.left;
        produced_ = m.produced;
        crc_ = m.crc;
        cipher_ = m.cipher ? std::make_unique<zipfmt::Cipher>(*m.cipher) : nullptr;
        failed_ = false;
        failure_ = nullptr;
        return true;
    }

  private:
    size_t take_raw(unsigned char* to, size_t n) {
        n = static_cast<size_t>(std::min<uint64_t>(n, left_));
        const size_t got = in_.read(to, n);
        left_ -= got;
        return got;
    }
    // Packed bytes, decrypted.
    size_t take(unsigned char* to, size_t n) {
        const size_t got = take_raw(to, n);
        if (cipher_) cipher_->decrypt(to, got);
        return got;
    }
    int64_t finish() {
        if (static_cast<uint32_t>(crc_) != e_.crc) return fail("CRC error");
        return 0;
    }
    int64_t fail(const char* why = nullptr) {
        if (why) failure_ = why;
        failed_ = true;
        errno = EIO;
        return -1;
    }

    ZipState* st_;
    std::unique_ptr<IoCursor> cursor_;
    IoCursor& in_;
    zipfmt::CentralEntry e_;
    int64_t data_ = -1;
    std::string password_;
    size_t buf_size_;
    std::unique_ptr<unsigned char[]> buf_;
    std::unique_ptr<zipfmt::Cipher> cipher_;
    z_stream z_{};
    bool inflating_ = false;
    bool failed_ = false;
    const char* failure_ = nullptr;
    uint64_t left_ = 0;
    uint64_t produced_ = 0;
    uLong crc_ = 0;
};

// Opens the stream of an entry, asking for a password when it is encrypted (once per open). A
// password that does not fit the entry's header fails this entry only. A probe (resolution
// offering the entry to the container classes) never asks: walking a path must not pop up
// password prompts.
bool ask_password(const FSCallbacks& cb, const std::string& entry_name, std::string* password) {
    return cb.password && cb.password(kZipPasswordRead, entry_name, password, cb.user);
}

std::unique_ptr<ZipStream> open_entry(ZipState* st, const ZipEntry& z, bool probe = false) {
    const zipfmt::CentralEntry& c = z.central;
    if ((c.method != 0 && c.method != Z_DEFLATED) || (c.flag & 0x40)) {
        errno = ENOTSUP; // another method, or strong encryption
        return nullptr;
    }
    std::string password;
    if (c.flag & 1) {
        if (!g_preset_password.empty())
            password = g_preset_password;
        else if (probe || !ask_password(container_callbacks(st), z.name, &password)) {
            errno = EACCES;
            return nullptr;
        }
    }
    auto s = std::make_unique<ZipStream>(st, c, std::move(password));
    if (!s->open()) return nullptr;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Writing entries

// Deflates and encrypts one entry's data, handing minizip the finished bytes (a raw entry).
class Encryptor {
  public:
    Encryptor(ZipState* st, const std::string& password, uint32_t crc)
        : cipher_(password), deflater_(st->level, [this, st](unsigned char* data, size_t n) {
              cipher_.encrypt(data, n);
              return zipWriteInFileInZip(st->zf, data, static_cast<unsigned>(n)) == ZIP_OK;
          }) {
        unsigned char h[12];
        cipher_.make_header(h, crc);
        header_ok_ = zipWriteInFileInZip(st->zf, h, sizeof h) == ZIP_OK;
    }
    bool write(const void* data, size_t n) { return header_ok_ && deflater_.write(data, n); }
    bool finish() { return header_ok_ && deflater_.finish(); }

  private:
    zipfmt::Cipher cipher_;
    RawDeflater deflater_;
    bool header_ok_ = false;
};

struct EntryWriter {
    ZipState* st;
    std::string name;
    FSEntry entry;         // Windows layout
    int64_t declared = -1; // known size, or -1
    bool opened = false;   // the entry has been opened in the archive
    bool failed = false;
    int64_t written = 0;
    bool encrypt = false;
    uLong crc = 0;                        // encrypting: the CRC of the whole data, known before it is written
    std::unique_ptr<Encryptor> encryptor; // encrypting: where the data goes
    // Data held until the entry is closed: encrypted data written without copy_from (until the
    // CRC is known), and a member deflated whole once it has all arrived.
    std::string spool;
    bool packed_raw = false; // deflated whole: the data written is the entry's raw data
};

// Members up to this size are held and deflated whole (libdeflate, several times faster than a
// stream at the same level); a larger one goes through the stream from where it got to.
constexpr size_t kWholeMember = size_t{128} << 20;

EntryWriter* ew(FSFile* f) {
    return static_cast<EntryWriter*>(f->state);
}

// Extended timestamp: the modification time in UTC, which the DOS time cannot carry.
std::string ut_field(int64_t mtime) {
    const auto t = static_cast<uint32_t>(mtime);
    const char f[9] = {0x55,         0x54, 5, 0, 1, char(t & 0xFF), char(t >> 8 & 0xFF), char(t >> 16 & 0xFF),
                       char(t >> 24)};
    return std::string(f, 9);
}

// Opens an entry: stored (folders), deflated by minizip, or raw (the caller deflates and
// encrypts; flag bit 0 marks it encrypted).
enum class EntryKind { kStored, kDeflated, kEncrypted, kPacked };

bool open_in_archive(ZipState* st, const std::string& name, const FSEntry& e, int64_t size, EntryKind kind) {
    zip_fileinfo zi{};
    zi.dosDate = time_to_dos_datetime(e.mtime);
    const bool folder = e.is_directory();
    uint32_t mode = folder ? kModeDirectory | 0755 : kModeRegular | 0644;
    if (!folder && e.is_read_only()) mode &= ~0222u;
    if (!folder && e.is_symlink()) mode = kModeSymlink | 0777;
    zi.external_fa =
        (static_cast<uLong>(mode) << 16) | (e.attributes & 0xFF) | (folder ? uint32_t{kAttrDirectory} : 0u);
    const std::string extra = ut_field(e.mtime);
    // Encryption adds its 12-byte header to the packed size.
    const int zip64 = size < 0 || size >= 0xFFFFFFFFLL - 64 ? 1 : 0;
    const bool stored = kind == EntryKind::kStored;
    const uLong flags =
        (platform::is_valid_utf8(name) ? kFlagUtf8 : 0u) | (kind == EntryKind::kEncrypted ? 1u : 0u);
    return zipOpenNewFileInZip4_64(st->zf, name.c_str(), &zi, extra.data(), static_cast<uInt>(extra.size()),
                                   extra.data(), static_cast<uInt>(extra.size()), nullptr,
                                   stored ? 0 : Z_DEFLATED, stored ? 0 : st->level,
                                   kind == EntryKind::kEncrypted || kind == EntryKind::kPacked ? 1 : 0,
                                   -MAX_WBITS, DEF_MEM_LEVEL,
                                   Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, flags, zip64) == ZIP_OK;
}

bool ensure_open(EntryWriter* w) {
    if (w->opened) return true;
    w->opened = open_in_archive(w->st, w->name, w->entry, w->declared,
                                w->encrypt ? EntryKind::kEncrypted : EntryKind::kDeflated);
    if (w->opened && w->encrypt)
        w->encryptor = std::make_unique<Encryptor>(w->st, container_callbacks(w->st).compression_password,
                                                   static_cast<uint32_t>(w->crc));
    if (!w->opened) w->failed = true;
    return w->opened;
}

bool write_in_archive(EntryWriter* w, const void* buf, size_t n) {
    if (w->encryptor) return w->encryptor->write(buf, n);
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        const unsigned k = static_cast<unsigned>(std::min<size_t>(n, 1u << 30));
        if (zipWriteInFileInZip(w->st->zf, p, k) != ZIP_OK) return false;
        p += k;
        n -= k;
    }
    return true;
}

int64_t writer_write(FSFile* f, const void* buf, size_t n) {
    EntryWriter* w = ew(f);
    if (w->failed) {
        errno = EIO;
        return -1;
    }
    f->written = true;
    const bool fits = w->declared <= static_cast<int64_t>(kWholeMember) && w->spool.size() + n <= kWholeMember;
    if (!w->opened && (w->encrypt || fits)) {
        if (w->spool.empty() && w->declared > 0 && static_cast<size_t>(w->declared) <= kWholeMember)
            w->spool.reserve(static_cast<size_t>(w->declared));
        w->spool.append(static_cast<const char*>(buf), n);
        return static_cast<int64_t>(n);
    }
    if (!w->opened && !w->spool.empty()) {
        // Too large to be held: the stream takes what was held, then the rest.
        if (!ensure_open(w) || !write_in_archive(w, w->spool.data(), w->spool.size())) {
            w->failed = true;
            errno = EIO;
            return -1;
        }
        w->written = static_cast<int64_t>(w->spool.size());
        std::string().swap(w->spool);
    }
    if (!ensure_open(w) || !write_in_archive(w, buf, n)) {
        w->failed = true;
        errno = EIO;
        return -1;
    }
    w->written += static_cast<int64_t>(n);
    return static_cast<int64_t>(n);
}

// The copy routine hands the whole source here when the entry is encrypted: the CRC the cipher
// needs is computed in a first pass over the source, then the data is copied in a second.
int writer_copy_from(FSFile* f, FSFile* source, FSCopyParams* params, const FSEntry*) {
    EntryWriter* w = ew(f);
    std::vector<char> own;
    char* buf = params && params->buffer ? params->buffer : nullptr;
    size_t size = params && params->buffer ? params->buffer_size : 0;
    if (!buf) {
        own.resize(512 * 1024);
        buf = own.data();
        size = own.size();
    }
    uLong crc = crc32(0, nullptr, 0);
    int64_t total = 0;
    if (source->ops->seek(source, 0, kSeekSet) != 0) return -1;
    for (int64_t r; (r = source->ops->read(source, buf, size)) != 0;) {
        if (r < 0) return -1;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buf), static_cast<uInt>(r));
        total += r;
    }
    if (source->ops->seek(source, 0, kSeekSet) != 0) return -1;
    w->declared = total;
    w->crc = crc;
    if (!ensure_open(w)) {
        errno = EIO;
        return -1;
    }
    f->written = true;
    int64_t done = 0;
    for (int64_t r; (r = source->ops->read(source, buf, size)) != 0;) {
        if (r < 0 || !write_in_archive(w, buf, static_cast<size_t>(r))) {
            w->failed = true;
            if (r >= 0) errno = EIO;
            return -1;
        }
        done += r;
        if (params && params->progress && params->progress(r, done, total, params->user) == 0) {
            w->failed = true;
            errno = ECANCELED;
            return -1;
        }
    }
    w->written = done;
    return 0;
}

int writer_set_length(FSFile* f, int64_t length) {
    EntryWriter* w = ew(f);
    if (w->opened || length < 0) {
        errno = EINVAL;
        return -1;
    }
    w->declared = length;
    return 0;
}

// Deflates the held member in one call and writes it as the entry's raw data.
bool write_whole(EntryWriter* w) {
    ZipState* st = w->st;
    if (!st->compressor) st->compressor.reset(libdeflate_alloc_compressor(std::clamp(st->level, 0, 12)));
    if (!st->compressor) return false;
    const size_t bound = libdeflate_deflate_compress_bound(st->compressor.get(), w->spool.size());
    if (bound > st->packed_size) {
        st->packed.reset(new char[bound]);
        st->packed_size = bound;
    }
    const size_t n = libdeflate_deflate_compress(st->compressor.get(), w->spool.data(), w->spool.size(),
                                                 st->packed.get(), st->packed_size);
    if (n == 0) return false;
    w->declared = static_cast<int64_t>(w->spool.size());
    w->crc = libdeflate_crc32(0, w->spool.data(), w->spool.size());
    w->written = w->declared;
    w->opened = open_in_archive(st, w->name, w->entry, w->declared, EntryKind::kPacked);
    if (!w->opened) return false;
    for (size_t done = 0; done < n;) {
        const unsigned k = static_cast<unsigned>(std::min<size_t>(n - done, 1u << 30));
        if (zipWriteInFileInZip(st->zf, st->packed.get() + done, k) != ZIP_OK) return false;
        done += k;
    }
    w->packed_raw = true;
    return true;
}

int writer_close(FSFile* f) {
    if (--f->refs > 0) return 0;
    EntryWriter* w = ew(f);
    bool ok = !w->failed;
    if (ok && w->encrypt && !w->opened) {
        w->crc = crc32_z(0, reinterpret_cast<const Bytef*>(w->spool.data()), w->spool.size());
        w->declared = static_cast<int64_t>(w->spool.size());
        ok = ensure_open(w) && write_in_archive(w, w->spool.data(), w->spool.size());
        w->written = w->declared;
    } else if (ok && !w->opened) {
        ok = write_whole(w);
    }
    if (w->opened) {
        const int closed =
            w->encryptor  ? (w->encryptor->finish()
                                 ? zipCloseFileInZipRaw64(w->st->zf, static_cast<ZPOS64_T>(w->written), w->crc)
                                 : ZIP_ERRNO)
            : w->packed_raw ? zipCloseFileInZipRaw64(w->st->zf, static_cast<ZPOS64_T>(w->written), w->crc)
                            : zipCloseFileInZip(w->st->zf);
        if (closed != ZIP_OK) ok = false;
    }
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
    EntryWriter* w = ew(f);
    return w->opened ? w->written : static_cast<int64_t>(w->spool.size());
}

int writer_stat(FSFile* f, FSEntry* out) {
    *out = ew(f)->entry;
    out->size = writer_tell(f);
    return 0;
}

int writer_error(FSFile* f) {
    return ew(f)->failed ? EIO : 0;
}

const FSFileOps kWriterOps = {.close = writer_close,
                              .read = container_write_only_read,
                              .write = writer_write,
                              .seek = container_write_only_seek,
                              .tell = writer_tell,
                              .stat = writer_stat,
                              .set_length = writer_set_length,
                              .path = container_file_path,
                              .error = writer_error};
// With a compression password the copy routine goes through copy_from (CRC first).
const FSFileOps kEncryptingWriterOps = [] {
    FSFileOps ops = kWriterOps;
    ops.copy_from = writer_copy_from;
    return ops;
}();

int ZipState::finish() {
    if (!zf) return 0;
    const int r = zipClose(zf, nullptr);
    zf = nullptr;
    if (r != ZIP_OK) {
        errno = channel.error() ? channel.error() : EIO;
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Class operations

FSDriver* zip_mount_file(FSFile* file) {
    auto st = std::make_unique<ZipState>(file);
    bool ok = false;
    {
        IoCursor in(&st->channel, 4096);
        ok = zipfmt::find_directory(in, &st->dir);
    }
    if (!ok) {
        container_abandon(st.get());
        errno = EINVAL;
        return nullptr;
    }
    return container_new(&kZipClass, file, st.release());
}

FSDriver* zip_create(FSFile* f, const std::string& argument) {
    auto* st = new ZipState(f);
    st->writing = true;
    if (!argument.empty() && argument.find_first_not_of("0123456789") == std::string::npos)
        st->level = std::min(9, std::atoi(argument.c_str()));
    zlib_filefunc64_def funcs = file_funcs(&st->channel);
    st->zf = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &funcs);
    FSDriver* d = container_new(&kZipClass, f, st);
    if (!st->zf) {
        driver_release(&d);
        errno = EIO;
        return nullptr;
    }
    return d;
}

FSDriver* zip_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                         const std::string& argument) {
    return container_mount_path(parent, path, mode, argument, zip_mount_file, zip_create);
}

int zip_is_read_only(FSDriver* d) {
    return state_of<ZipState>(d)->writing ? 0 : 1;
}

int zip_stat(FSDriver* d, const std::string& path, FSEntry* out) {
    auto* st = state_of<ZipState>(d);
    if (!st->writing) return container_tree_stat(d, path, out);
    const std::string name = container_member_name(path);
    if (name.empty()) {
        if (out) *out = FSEntryTree::implicit_folder(false);
        return 0;
    }
    // Of an archive being written only the entry in progress can be looked at.
    if (st->open_member && container_member_name(st->open_member->path) == name) {
        if (out) writer_stat(st->open_member, out);
        return 0;
    }
    errno = ENOENT;
    return -1;
}

FSDir* zip_open_dir(FSDriver* d, const std::string& path) {
    if (state_of<ZipState>(d)->writing) {
        errno = EACCES;
        return nullptr;
    }
    return container_tree_open_dir(d, path);
}

int zip_make_dir(FSDriver* d, const std::string& path, int64_t time) {
    auto* st = state_of<ZipState>(d);
    const std::string name = container_member_name(path);
    if (!st->writing || name.empty() || st->open_member) {
        errno = !st->writing ? EROFS : name.empty() ? EINVAL : EBUSY;
        return -1;
    }
    FSEntry e = FSEntryTree::implicit_folder(false);
    e.mtime = time == kTimeAllOnes ? std::time(nullptr) : time;
    if (!open_in_archive(st, name + "/", e, 0, EntryKind::kStored) || zipCloseFileInZip(st->zf) != ZIP_OK) {
        errno = EIO;
        return -1;
    }
    driver_notify_change(d, path);
    return 0;
}

FSFile* zip_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* entry) {
    auto* st = state_of<ZipState>(d);
    const bool write = (mode & (kOpenWrite | kOpenCreate)) != 0;
    if (!st->writing) {
        const FSEntryTree* t = nullptr;
        const int32_t n = container_tree_file(d, path, mode, &t);
        if (n < 0) return nullptr;
        const FSEntry& e = t->node(n).entry;
        const ZipEntry& z = st->entries[static_cast<size_t>(t->tag(n))];
        std::unique_ptr<ZipStream> s = open_entry(st, z, mode == kOpenProbe);
        if (!s) return nullptr;
        return member_file_new(d, path, e, std::move(s), static_cast<int64_t>(z.central.size));
    }
    const std::string name = container_member_name(path);
    if (!write || name.empty() || st->open_member) {
        errno = !write ? EACCES : name.empty() ? EINVAL : EBUSY;
        return nullptr;
    }
    auto* w = new EntryWriter;
    w->st = st;
    w->name = name;
    w->encrypt = !container_callbacks(st).compression_password.empty();
    w->entry.mtime = std::time(nullptr);
    if (entry) {
        const FSEntry e = convert_entry(*entry, false);
        w->entry.attributes = e.attributes & ~kAttrDirectory;
        if (e.mtime != 0) w->entry.mtime = e.mtime;
        if (e.size > 0) w->declared = e.size;
    }
    w->entry.name = name;
    FSFile* f = file_new(d, w->encrypt ? &kEncryptingWriterOps : &kWriterOps, path);
    f->state = w;
    st->open_member = f;
    driver_notify_change(d, path);
    return f;
}

int zip_list_items(FSDriver* d, std::vector<FSArchiveItem>* out) {
    auto* st = state_of<ZipState>(d);
    if (st->writing || !container_tree(d)) {
        errno = st->writing ? EACCES : errno;
        return -1;
    }
    out->clear();
    out->reserve(st->entries.size());
    for (const ZipEntry& z : st->entries) {
        const zipfmt::CentralEntry& c = z.central;
        FSArchiveItem item;
        item.name = z.name;
        item.size = c.size;
        item.packed_size = c.packed;
        item.time = dos_datetime_to_time(c.dos_date);
        item.crc = c.crc;
        if (c.method == 0) {
            item.method = "Stored";
        } else if (c.method == Z_DEFLATED) {
            static const char* const kDeflate[] = {"Defl:N", "Defl:X", "Defl:F", "Defl:F"};
            item.method = kDeflate[(c.flag >> 1) & 3];
        }
        out->push_back(std::move(item));
    }
    return 0;
}

// Tests one stored entry: its data is read through and checked against its size and CRC. An
// encrypted entry that cannot be decrypted (no password, or one that does not fit) is still
// checked as far as its bytes go: its local header is there and its data lies inside the archive.
void test_entry(ZipState* st, const ZipEntry& z, FSTestReport* report) {
    const zipfmt::CentralEntry& c = z.central;
    std::unique_ptr<IoCursor> in = st->take_cursor();
    const int64_t data = zipfmt::data_offset(*in, st->dir, c);
    st->give_back(std::move(in));
    if (data < 0) {
        report->add_damaged(z.name, EIO, "local header missing");
        return;
    }
    if (c.packed > static_cast<uint64_t>(st->dir.offset - data)) {
        report->add_damaged(z.name, EIO, "data runs into the central directory");
        return;
    }
    std::unique_ptr<ZipStream> stream = open_entry(st, z);
    if (!stream) {
        const int error = errno ? errno : EIO;
        if (untested_error(error))
            report->add_untested(z.name, error);
        else
            report->add_damaged(z.name, error);
        return;
    }
    if (const int error = read_through(*stream))
        report->add_damaged(z.name, error, stream->failure() ? stream->failure() : "");
}

int zip_test(FSDriver* d, FSTestReport* report) {
    auto* st = state_of<ZipState>(d);
    if (st->writing) return kTestSound;
    FSTestReport own;
    if (!report) report = &own;
    const FSEntryTree* t = container_tree(d);
    if (!t) {
        report->add_damaged("", EIO, "the central directory cannot be read");
        return kTestDamaged;
    }
    // Every stored entry, those a later one of the same name hides included.
    for (const ZipEntry& z : st->entries) {
        if (report->cancelled()) return -1;
        if (!z.folder) test_entry(st, z, report);
    }
    if (!t->damage().empty()) report->add_damaged("", EIO, t->damage());
    return report->answer();
}

} // namespace

void zip_set_preset_password(const std::string& password) {
    g_preset_password = password;
}

const FSDriverClass kZipClass = {
    .capabilities = kCapContainer | kCapStreamWriter | kCapFolders,
    .name = "zip",
    .extension = "zip",
    .separator = '/',
    .unix_mode = false,
    .container_state = true,
    .mount_path = zip_mount_path,
    .release = container_release,
    .mount_file = zip_mount_file,
    .unmount = container_unmount,
    .type_name = container_type_name,
    .is_read_only = zip_is_read_only,
    .test = zip_test,
    .make_dir = zip_make_dir,
    .rename = container_rename_fail,
    .remove = container_remove_fail,
    .stat = zip_stat,
    .set_attr = nullptr,
    .info_lines = container_no_lines,
    .set_time = container_read_only_fail,
    .open_dir = zip_open_dir,
    .volume_label = container_no_label,
    .free_space = container_free_space,
    .extract_all = container_extract_all,
    .pack = nullptr,
    .list_items = zip_list_items,
    .open_file = zip_open_file,
};

namespace {
constexpr FSSignature kZipSignatures[] = {{0, "PK"}};
constexpr FSType kZipTypes[] = {kTypeZip, kTypeZipTrial};
} // namespace

const FSFormat kZipFormat = {
    .cls = &kZipClass,
    .setting_key = "zip",
    .enabled_by_default = true,
    .signatures = kZipSignatures,
    // "PK" that zip cannot open is a damaged zip, not some other archive
    .check = FSSignatureCheck::kMountOnly,
    // a zip behind something else (a self-extracting program), after arj and rar
    .probe = FSProbe::kLate,
    .late_rank = 3,
    .types = kZipTypes,
    .late_type = kTypeZipTrial,
};

} // namespace tp::fs
