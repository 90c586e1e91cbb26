// The zip class: zip archives as folders (read-only), and new archives (write-only), through the
// minizip library over zlib. minizip reads and writes the container file through a stream record
// with 64-bit offsets, so zip64 archives and archives inside other containers need no local copy.
//
// Entry names are decoded by this rule: general-purpose bit 11 or an Info-ZIP Unicode path field
// (0x7075) means UTF-8; an archive made on NTFS (host 11) holds Windows-1252; one made on Unix
// (host 3) or macOS (19) holds UTF-8 when the bytes are valid UTF-8 (Info-ZIP on Linux stores
// UTF-8 names without bit 11) and CP437 otherwise; every other host holds CP437. Hosts other than
// Unix and macOS use '\' as a separator where old tools stored one. New entries are written in
// UTF-8 with bit 11 set, as made on Unix (host 3) with the Unix mode in the external attributes.
#include "fs/containers/zip.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/path_rules.h"
#include "platform/codepage.h"

namespace tp::fs {

namespace {

std::string g_preset_password;
std::string g_compression_password;
ZipPasswordHook g_hook = nullptr;
void* g_hook_user = nullptr;

constexpr size_t kMaxIdleReaders = 4;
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
    unz64_file_pos pos{};
    std::string name; // decoded, '/' separated
    uint64_t size = 0;
    uint64_t packed = 0;
    uint32_t crc = 0;
    uint32_t dos_date = 0;
    uint16_t flag = 0;
    uint16_t method = 0;
    bool folder = false;
};

struct ZipState : ContainerState {
    using ContainerState::ContainerState;
    ~ZipState() override {
        for (unzFile u : idle) unzClose(u);
        if (zf) zipClose(zf, nullptr);
    }
    int build_tree() override;
    int finish() override;

    unzFile take_reader();
    void give_back(unzFile u);

    std::vector<ZipEntry> entries;
    std::vector<unzFile> idle; // readers not in use, kept so that opening an entry is cheap

    zipFile zf = nullptr; // writing
    int level = 9;
    FSFile* open_member = nullptr;
};

unzFile ZipState::take_reader() {
    if (!idle.empty()) {
        unzFile u = idle.back();
        idle.pop_back();
        return u;
    }
    zlib_filefunc64_def f = file_funcs(&channel);
    return unzOpen2_64("", &f);
}

void ZipState::give_back(unzFile u) {
    if (idle.size() < kMaxIdleReaders)
        idle.push_back(u);
    else
        unzClose(u);
}

// ---------------------------------------------------------------------------------------------
// Names, times and attributes

// Calls fn(id, data, size) for each field of an extra-field block.
template <class Fn> void for_each_extra(const unsigned char* p, size_t n, Fn fn) {
    size_t i = 0;
    while (i + 4 <= n) {
        const unsigned id = p[i] | p[i + 1] << 8;
        const size_t len = p[i + 2] | p[i + 3] << 8;
        if (i + 4 + len > n) break;
        fn(id, p + i + 4, len);
        i += 4 + len;
    }
}

std::string decode_name(const std::string& raw, const unz_file_info64& info, const unsigned char* extra, size_t extra_len) {
    const int host = static_cast<int>(info.version >> 8);
    std::string name;
    bool decoded = false;
    if (info.flag & kFlagUtf8) {
        name = raw;
        decoded = true;
    }
    if (!decoded) {
        for_each_extra(extra, extra_len, [&](unsigned id, const unsigned char* d, size_t len) {
            if (decoded || id != 0x7075 || len < 5 || d[0] != 1) return;
            const uint32_t crc = d[1] | d[2] << 8 | d[3] << 16 | uint32_t(d[4]) << 24;
            const auto raw_crc = static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size())));
            if (crc != raw_crc) return;
            name.assign(reinterpret_cast<const char*>(d + 5), len - 5);
            decoded = true;
        });
    }
    const bool unix_like = host == kHostUnix || host == kHostMac;
    if (!decoded) {
        if (host == kHostNtfs)
            name = platform::cp1252_to_utf8(raw);
        else if (unix_like && platform::is_valid_utf8(raw))
            name = raw;
        else
            name = platform::cp437_to_utf8(raw);
    }
    if (!unix_like) std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Seconds since 1970 from the extended timestamp field (0x5455), or 0.
int64_t extended_mtime(const unsigned char* extra, size_t extra_len) {
    int64_t t = 0;
    for_each_extra(extra, extra_len, [&](unsigned id, const unsigned char* d, size_t len) {
        if (id == 0x5455 && len >= 5 && (d[0] & 1))
            t = static_cast<int32_t>(d[1] | d[2] << 8 | d[3] << 16 | uint32_t(d[4]) << 24);
    });
    return t;
}

FSEntry entry_record(const ZipEntry& z, const unz_file_info64& info, int64_t mtime) {
    FSEntry e;
    e.unix_layout = false;
    const int host = static_cast<int>(info.version >> 8);
    uint32_t attrs = info.external_fa & 0xFF & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive);
    if (host == kHostUnix || host == kHostMac) {
        const uint32_t mode = static_cast<uint32_t>(info.external_fa >> 16);
        if ((mode & kModeTypeMask) == kModeDirectory) attrs |= kAttrDirectory;
        if (mode != 0 && !(mode & kModeOwnerWrite)) attrs |= kAttrReadOnly;
    }
    if (z.folder) attrs |= kAttrDirectory;
    e.attributes = attrs;
    e.size = (attrs & kAttrDirectory) ? 0 : static_cast<int64_t>(z.size);
    e.mtime = mtime;
    e.name = z.name;
    return e;
}

int ZipState::build_tree() {
    tree = std::make_unique<FSEntryTree>(false);
    unzFile u = take_reader();
    if (!u) {
        errno = EINVAL;
        return -1;
    }
    std::vector<char> raw(65536);
    std::vector<unsigned char> extra(65536);
    int r = unzGoToFirstFile(u);
    while (r == UNZ_OK) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(u, &info, raw.data(), static_cast<uLong>(raw.size()), extra.data(),
                                    static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK)
            break;
        ZipEntry z;
        unzGetFilePos64(u, &z.pos);
        const std::string raw_name(raw.data(), std::min<size_t>(info.size_filename, raw.size()));
        const size_t extra_len = std::min<size_t>(info.size_file_extra, extra.size());
        z.name = decode_name(raw_name, info, extra.data(), extra_len);
        z.folder = !z.name.empty() && z.name.back() == '/';
        z.size = info.uncompressed_size;
        z.packed = info.compressed_size;
        z.crc = static_cast<uint32_t>(info.crc);
        z.dos_date = static_cast<uint32_t>(info.dosDate);
        z.flag = static_cast<uint16_t>(info.flag);
        z.method = static_cast<uint16_t>(info.compression_method);
        int64_t mtime = extended_mtime(extra.data(), extra_len);
        if (mtime == 0) mtime = dos_datetime_to_time(z.dos_date);
        tree->add(entry_record(z, info, mtime), static_cast<int64_t>(entries.size()));
        entries.push_back(std::move(z));
        r = unzGoToNextFile(u);
    }
    give_back(u);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Reading entries

// The traditional zip cipher, enough to test a password against an entry's 12-byte header.
struct ZipKeys {
    uint32_t k[3] = {305419896u, 591751049u, 878082192u};
    const z_crc_t* table = get_crc_table();
    uint32_t crc_byte(uint32_t c, unsigned b) const { return table[(c ^ b) & 0xFF] ^ (c >> 8); }
    void update(unsigned c) {
        k[0] = crc_byte(k[0], c);
        k[1] = (k[1] + (k[0] & 0xFF)) * 134775813u + 1;
        k[2] = crc_byte(k[2], k[1] >> 24);
    }
    unsigned decrypt_byte() const {
        const unsigned t = (k[2] & 0xFFFF) | 2;
        return ((t * (t ^ 1)) >> 8) & 0xFF;
    }
};

bool password_fits(const std::string& password, const unsigned char* header, const ZipEntry& z) {
    ZipKeys keys;
    for (unsigned char c : password) keys.update(c);
    unsigned c = 0;
    for (int i = 0; i < 12; ++i) {
        c = header[i] ^ keys.decrypt_byte();
        keys.update(c);
    }
    const unsigned check = (z.flag & 0x08) ? (z.dos_date >> 8) & 0xFF : z.crc >> 24;
    return c == check;
}

// The password for an encrypted entry: the preset one, else the hook's answer. The header decides
// whether it fits; a password that does not fit fails this entry only.
bool find_password(ZipState* st, unzFile u, const ZipEntry& z, std::string* password) {
    if (!g_preset_password.empty())
        *password = g_preset_password;
    else if (!g_hook || !g_hook(kZipPasswordRead, z.name, password, g_hook_user))
        return false;
    // Without a password minizip leaves the 12 header bytes in front of the data.
    if (unzOpenCurrentFile3(u, nullptr, nullptr, 1, nullptr) != UNZ_OK) return false;
    const auto at = static_cast<int64_t>(unzGetCurrentFileZStreamPos64(u));
    unzCloseCurrentFile(u);
    unsigned char header[12];
    return st->channel.read_at(at, header, sizeof header) == sizeof header && password_fits(*password, header, z);
}

class ZipStream final : public MemberStream {
  public:
    ZipStream(ZipState* st, unzFile u, std::string password) : st_(st), u_(u), password_(std::move(password)) {}
    ~ZipStream() override {
        if (open_) unzCloseCurrentFile(u_);
        st_->give_back(u_);
    }
    bool open() {
        open_ = unzOpenCurrentFilePassword(u_, password_.empty() ? nullptr : password_.c_str()) == UNZ_OK;
        if (!open_) errno = EIO;
        return open_;
    }
    int64_t read(void* buf, size_t n) override {
        if (!open_) return 0;
        const int r = unzReadCurrentFile(u_, buf, static_cast<unsigned>(std::min<size_t>(n, 1u << 30)));
        if (r > 0) return r;
        open_ = false;
        // At the end minizip compares the CRC; a damaged entry or a wrong password shows here.
        const int closed = unzCloseCurrentFile(u_);
        if (r < 0 || closed != UNZ_OK) {
            errno = EIO;
            return -1;
        }
        return 0;
    }
    bool rewind() override {
        if (open_) unzCloseCurrentFile(u_);
        return open();
    }

  private:
    ZipState* st_;
    unzFile u_;
    std::string password_;
    bool open_ = false;
};

// Opens the stream of an entry, asking for a password when it is encrypted.
std::unique_ptr<ZipStream> open_entry(ZipState* st, const ZipEntry& z) {
    unzFile u = st->take_reader();
    if (!u) {
        errno = EIO;
        return nullptr;
    }
    if (unzGoToFilePos64(u, &z.pos) != UNZ_OK) {
        st->give_back(u);
        errno = EIO;
        return nullptr;
    }
    std::string password;
    if ((z.flag & 1) && !find_password(st, u, z, &password)) {
        st->give_back(u);
        errno = EACCES;
        return nullptr;
    }
    auto s = std::make_unique<ZipStream>(st, u, std::move(password));
    if (!s->open()) return nullptr;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Writing entries

struct EntryWriter {
    ZipState* st;
    std::string name;
    FSEntry entry;          // Windows layout
    int64_t declared = -1;  // known size, or -1
    bool opened = false;    // the entry has been opened in the archive
    bool failed = false;
    int64_t written = 0;
    bool encrypt = false;
    std::string spool; // encrypted data written without copy_from: held until the CRC is known
};

EntryWriter* ew(FSFile* f) {
    return static_cast<EntryWriter*>(f->state);
}

// Extended timestamp: the modification time in UTC, which the DOS time cannot carry.
std::string ut_field(int64_t mtime) {
    const auto t = static_cast<uint32_t>(mtime);
    const char f[9] = {0x55, 0x54, 5, 0, 1, char(t & 0xFF), char(t >> 8 & 0xFF), char(t >> 16 & 0xFF), char(t >> 24)};
    return std::string(f, 9);
}

bool open_in_archive(ZipState* st, const std::string& name, const FSEntry& e, int64_t size, bool stored,
                     const char* password, uLong crc) {
    zip_fileinfo zi{};
    zi.dosDate = time_to_dos_datetime(e.mtime);
    const bool folder = e.is_directory();
    uint32_t mode = folder ? kModeDirectory | 0755 : kModeRegular | 0644;
    if (!folder && e.is_read_only()) mode &= ~0222u;
    zi.external_fa = (static_cast<uLong>(mode) << 16) | (e.attributes & 0xFF) | (folder ? kAttrDirectory : 0);
    const std::string extra = ut_field(e.mtime);
    const int zip64 = size < 0 || size >= 0xFFFFFFFFLL ? 1 : 0;
    return zipOpenNewFileInZip4_64(st->zf, name.c_str(), &zi, extra.data(), static_cast<uInt>(extra.size()),
                                   extra.data(), static_cast<uInt>(extra.size()), nullptr, stored ? 0 : Z_DEFLATED,
                                   stored ? 0 : st->level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                   password, crc, kMadeByUnix, kFlagUtf8, zip64) == ZIP_OK;
}

bool write_in_archive(ZipState* st, const void* buf, size_t n) {
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        const unsigned k = static_cast<unsigned>(std::min<size_t>(n, 1u << 30));
        if (zipWriteInFileInZip(st->zf, p, k) != ZIP_OK) return false;
        p += k;
        n -= k;
    }
    return true;
}

bool ensure_open(EntryWriter* w, const char* password, uLong crc) {
    if (w->opened) return true;
    w->opened = open_in_archive(w->st, w->name, w->entry, w->declared, false, password, crc);
    if (!w->opened) w->failed = true;
    return w->opened;
}

int64_t writer_write(FSFile* f, const void* buf, size_t n) {
    EntryWriter* w = ew(f);
    if (w->failed) {
        errno = EIO;
        return -1;
    }
    f->written = true;
    if (w->encrypt && !w->opened) {
        w->spool.append(static_cast<const char*>(buf), n);
        return static_cast<int64_t>(n);
    }
    if (!ensure_open(w, nullptr, 0) || !write_in_archive(w->st, buf, n)) {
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
    const std::string& password = zip_compression_password();
    if (!ensure_open(w, w->encrypt ? password.c_str() : nullptr, crc)) {
        errno = EIO;
        return -1;
    }
    f->written = true;
    int64_t done = 0;
    for (int64_t r; (r = source->ops->read(source, buf, size)) != 0;) {
        if (r < 0 || !write_in_archive(w->st, buf, static_cast<size_t>(r))) {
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

int writer_close(FSFile* f) {
    if (--f->refs > 0) return 0;
    EntryWriter* w = ew(f);
    bool ok = !w->failed;
    if (ok && w->encrypt && !w->opened) {
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(w->spool.data()), static_cast<uInt>(w->spool.size()));
        w->declared = static_cast<int64_t>(w->spool.size());
        ok = ensure_open(w, zip_compression_password().c_str(), crc) && write_in_archive(w->st, w->spool.data(), w->spool.size());
    } else if (ok) {
        ok = ensure_open(w, nullptr, 0);
    }
    if (w->opened && zipCloseFileInZip(w->st->zf) != ZIP_OK) ok = false;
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

int64_t writer_read(FSFile*, void*, size_t) {
    errno = EBADF;
    return -1;
}

int64_t writer_tell(FSFile* f) {
    EntryWriter* w = ew(f);
    return w->opened ? w->written : static_cast<int64_t>(w->spool.size());
}

int writer_seek(FSFile* f, int64_t offset, int origin) {
    const int64_t here = writer_tell(f);
    if ((origin == kSeekSet ? offset : here + offset) == here) return 0;
    errno = ESPIPE;
    return -1;
}

int writer_stat(FSFile* f, FSEntry* out) {
    *out = ew(f)->entry;
    out->size = writer_tell(f);
    return 0;
}

int writer_path(FSFile* f, std::string* out) {
    *out = f->path;
    return 0;
}

int writer_error(FSFile* f) {
    return ew(f)->failed ? EIO : 0;
}

const FSFileOps kWriterOps = {.close = writer_close,
                              .read = writer_read,
                              .write = writer_write,
                              .seek = writer_seek,
                              .tell = writer_tell,
                              .stat = writer_stat,
                              .set_length = writer_set_length,
                              .path = writer_path,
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

// A path as an entry name: '/' separated, no empty components, no trailing separator.
std::string clean_name(const std::string& path) {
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

// ---------------------------------------------------------------------------------------------
// Class operations

FSDriver* zip_mount_file(FSFile* file) {
    auto st = std::make_unique<ZipState>(file);
    unzFile u = st->take_reader();
    if (!u) {
        container_abandon(st.get());
        errno = EINVAL;
        return nullptr;
    }
    st->give_back(u);
    return container_new(&kZipClass, file, st.release());
}

FSDriver* zip_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode, const std::string& argument) {
    const bool existing = (mode & kOpenExisting) != 0;
    FSFile* f = container_open_file(parent, path, existing ? kOpenRead : kOpenNew);
    if (!f) return nullptr;
    if (existing) {
        FSDriver* d = zip_mount_file(f);
        if (!d) file_close(&f);
        return d;
    }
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

int zip_is_read_only(FSDriver* d) {
    return state_of<ZipState>(d)->writing ? 0 : 1;
}

int zip_stat(FSDriver* d, const std::string& path, FSEntry* out) {
    auto* st = state_of<ZipState>(d);
    if (!st->writing) return container_tree_stat(d, path, out);
    const std::string name = clean_name(path);
    if (name.empty()) {
        if (out) *out = FSEntryTree::implicit_folder(false);
        return 0;
    }
    // Of an archive being written only the entry in progress can be looked at.
    if (st->open_member && clean_name(st->open_member->path) == name) {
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
    const std::string name = clean_name(path);
    if (!st->writing || name.empty() || st->open_member) {
        errno = !st->writing ? EROFS : name.empty() ? EINVAL : EBUSY;
        return -1;
    }
    FSEntry e = FSEntryTree::implicit_folder(false);
    e.mtime = time == kTimeAllOnes ? std::time(nullptr) : time;
    if (!open_in_archive(st, name + "/", e, 0, true, nullptr, 0) || zipCloseFileInZip(st->zf) != ZIP_OK) {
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
        if (write) {
            errno = EROFS;
            return nullptr;
        }
        const FSEntryTree* t = container_tree(d);
        if (!t) return nullptr;
        const int32_t n = t->lookup(path);
        if (n < 0) {
            errno = n == FSEntryTree::kRoot ? EISDIR : ENOENT;
            return nullptr;
        }
        const FSEntry& e = t->node(n).entry;
        if (e.is_directory()) {
            errno = EISDIR;
            return nullptr;
        }
        const ZipEntry& z = st->entries[static_cast<size_t>(t->tag(n))];
        std::unique_ptr<ZipStream> s = open_entry(st, z);
        if (!s) return nullptr;
        return member_file_new(d, path, e, std::move(s), static_cast<int64_t>(z.size));
    }
    const std::string name = clean_name(path);
    if (!write || name.empty() || st->open_member) {
        errno = !write ? EACCES : name.empty() ? EINVAL : EBUSY;
        return nullptr;
    }
    auto* w = new EntryWriter;
    w->st = st;
    w->name = name;
    w->encrypt = !zip_compression_password().empty();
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
        FSArchiveItem item;
        item.name = z.name;
        item.size = z.size;
        item.packed_size = z.packed;
        item.time = dos_datetime_to_time(z.dos_date);
        item.crc = z.crc;
        if (z.method == 0) {
            item.method = "Stored";
        } else if (z.method == Z_DEFLATED) {
            static const char* const kDeflate[] = {"Defl:N", "Defl:X", "Defl:F", "Defl:F"};
            item.method = kDeflate[(z.flag >> 1) & 3];
        }
        out->push_back(std::move(item));
    }
    return 0;
}

// Reads an entry through to its end: the CRC is checked there.
bool entry_reads_whole(ZipState* st, const ZipEntry& z) {
    std::unique_ptr<ZipStream> s = open_entry(st, z);
    if (!s) return false;
    std::vector<char> buf(256 * 1024);
    for (int64_t r; (r = s->read(buf.data(), buf.size())) != 0;)
        if (r < 0) return false;
    return true;
}

int zip_test(FSDriver* d) {
    auto* st = state_of<ZipState>(d);
    if (st->writing) return 1;
    const FSEntryTree* t = container_tree(d);
    if (!t) return 0;
    for (const ZipEntry& z : st->entries)
        if (!z.folder && !entry_reads_whole(st, z)) return 0;
    return 1;
}

// Makes every missing folder of `path` in the target.
int make_folders(FSDriver* target, const std::string& path, int64_t time) {
    FSEntry e;
    if (target->cls->stat(target, path, &e) == 0) return e.is_directory() ? 0 : (errno = ENOTDIR, -1);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && make_folders(target, path.substr(0, slash), kTimeAllOnes) != 0) return -1;
    return target->cls->make_dir(target, path, time);
}

int extract_one(ZipState* st, const ZipEntry& z, const FSEntry& e, FSDriver* target,
                const std::string& to, FSCopyParams* params) {
    std::unique_ptr<ZipStream> s = open_entry(st, z);
    if (!s) return -1;
    const FSEntry rec = convert_entry(e, target->unix_mode);
    FSFile* out = target->cls->open_file(target, to, kOpenNew, &rec);
    if (!out) return -1;
    std::vector<char> own;
    char* buf = params->buffer;
    size_t size = params->buffer_size;
    if (!buf || size == 0) {
        own.resize(512 * 1024);
        buf = own.data();
        size = own.size();
    }
    int64_t done = 0;
    int result = 0;
    for (int64_t r; result == 0 && (r = s->read(buf, size)) != 0;) {
        if (r < 0 || out->ops->write(out, buf, static_cast<size_t>(r)) != r) {
            result = -1;
            break;
        }
        done += r;
        if (params->progress && params->progress(r, done, static_cast<int64_t>(z.size), params->user) == 0) {
            errno = ECANCELED;
            result = -1;
        }
    }
    const int saved = errno;
    if (file_close(&out) != 0 && result == 0) result = -1;
    if (result != 0) {
        target->cls->remove(target, to); // no partial file is left behind
        errno = saved;
    }
    return result;
}

int zip_extract_all(FSDriver* d, FSDriver* target, const std::string& target_path, FSCopyParams* params) {
    auto* st = state_of<ZipState>(d);
    FSCopyParams none;
    if (!params) params = &none;
    const FSEntryTree* t = st->writing ? nullptr : container_tree(d);
    if (!t) {
        if (st->writing) errno = EACCES;
        return -1;
    }
    // Entries whose names could reach outside the target never entered the tree: report each.
    int result = 0;
    for (const std::string& name : t->refused()) {
        errno = EPERM;
        if (params->failure) params->failure(d, name, params);
        result = -1;
    }
    std::string last_folder;
    for (int32_t n = 0; n < static_cast<int32_t>(t->size()); ++n) {
        const FSEntry& e = t->node(n).entry;
        const std::string rel = t->path_of(n);
        const std::string to = join_path(target_path, rel, '/');
        if (e.is_directory()) {
            if (t->tag(n) < 0) continue; // implicit: made with its first file
            if (make_folders(target, to, e.mtime) != 0) return -1;
            last_folder = to;
            continue;
        }
        const size_t slash = to.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : to.substr(0, slash);
        if (!folder.empty() && folder != last_folder) {
            if (make_folders(target, folder, kTimeAllOnes) != 0) return -1;
            last_folder = folder;
        }
        if (params->overwrite) {
            const int answer = params->overwrite(target, d, to, rel, e.size, params->user);
            if (answer == 0) return -1;
            if (answer != 1) continue;
        }
        if (extract_one(st, st->entries[static_cast<size_t>(t->tag(n))], e, target, to, params) != 0) {
            if (params->failure) params->failure(d, rel, params);
            return -1;
        }
    }
    return result;
}

} // namespace

void zip_set_preset_password(const std::string& password) {
    g_preset_password = password;
}
void zip_set_compression_password(const std::string& password) {
    g_compression_password = password;
}
const std::string& zip_compression_password() {
    return g_compression_password;
}
void zip_set_password_hook(ZipPasswordHook hook, void* user) {
    g_hook = hook;
    g_hook_user = user;
}

const FSDriverClass kZipClass = {
    .capabilities = 0x15,
    .name = "zip",
    .extension = "zip",
    .separator = '/',
    .unix_mode = false,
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
    .extract_all = zip_extract_all,
    .pack = nullptr,
    .list_items = zip_list_items,
    .open_file = zip_open_file,
};

} // namespace tp::fs
