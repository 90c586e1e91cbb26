/*
 * Presents ISO 9660 images as read-only folder drivers and writes new images through pack. Each
 * driver carries an IsoState on top of the container state: a reading driver holds the opened
 * image, and a writing driver holds only the settings parsed from mount_path's argument. Every
 * tree query goes through image_of, which builds the tree before answering. Opened files get an
 * IsoFile whose reader is bound to one tree node. iso_pack turns the copy parameters into the
 * writer's callbacks through a PackContext. iso_pack_argument and iso_parse_pack_argument carry
 * the settings through the argument text.
 */
#include "fs/iso/iso.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/iso/iso_image.h"
#include "fs/iso/iso_writer.h"

namespace tp::fs {

namespace {

// Passed to IsoImage::open when an image is mounted, so changing it does not affect drivers that
// are already mounted.
bool g_prefer_joliet = true;

// A driver reads an image, or (created by mount_path without kOpenExisting) writes one by pack.
struct IsoState : ContainerState {
    using ContainerState::ContainerState;
    // Stays null for a writing driver, which image_of reports as ENOTSUP.
    std::unique_ptr<iso::IsoImage> image; // reading
    // Set by the first pack call, so any later pack on the same driver fails with EINVAL.
    bool packed = false;
    IsoPackSettings settings; // writing
};

IsoState* iso_state(FSDriver* d) {
    return state_of<IsoState>(d);
}

// The image with its tree built, or nullptr (errno set) for a driver that has none.
iso::IsoImage* image_of(FSDriver* d) {
    IsoState* s = iso_state(d);
    if (!s || !s->image) {
        // A writing driver never has an image, so it gets ENOTSUP. A reading driver without one,
        // or a missing state, gets EIO.
        errno = s && s->writing ? ENOTSUP : EIO;
        return nullptr;
    }
    // A tree that could only be read in part still answers for what it holds.
    s->image->build_tree(true);
    return s->image.get();
}

// ----- files

struct IsoFile {
    // Bound to the image and to one node of its tree. It keeps its own position, size and
    // end-of-file state for this open file.
    iso::IsoImage::Reader reader;
    // A copy of the node's entry taken at open, so file_stat answers without looking up the tree
    // again.
    FSEntry entry;
};

IsoFile* iso_file(FSFile* f) {
    return static_cast<IsoFile*>(f->state);
}

int file_close_op(FSFile* f) {
    // The FSFile may be shared. Only the last close deletes the IsoFile and then frees the FSFile.
    if (--f->refs > 0) return 0;
    delete iso_file(f);
    file_free(f);
    return 0;
}

int64_t file_read(FSFile* f, void* buf, size_t n) {
    return iso_file(f)->reader.read(buf, n);
}

int64_t file_write(FSFile*, const void*, size_t) {
    // Images are opened for reading only, so every write fails.
    errno = EROFS;
    return -1;
}

int file_seek(FSFile* f, int64_t offset, int origin) {
    return iso_file(f)->reader.seek(offset, origin);
}

// Reads 256-byte blocks until a newline appears, then seeks the reader to just past that newline
// so the next read starts on the next line. For example, at position 100 with the newline at
// buf[9], the line gets 9 bytes and the reader moves to 110. Answers -1 only when the file is
// already at its end or a read fails with nothing collected. A last line without a newline still
// answers 0.
int file_read_line(FSFile* f, std::string* line) {
    iso::IsoImage::Reader& r = iso_file(f)->reader;
    line->clear();
    if (r.eof()) return -1;
    char buf[256];
    for (;;) {
        int64_t start = r.tell();
        int64_t n = r.read(buf, sizeof buf);
        // A failing read after some text has been gathered answers 0 and keeps that partial line.
        if (n <= 0) return line->empty() && n < 0 ? -1 : 0;
        const char* nl = static_cast<const char*>(std::memchr(buf, '\n', size_t(n)));
        if (nl) {
            line->append(buf, size_t(nl - buf));
            r.seek(start + (nl - buf) + 1, kSeekSet);
            break;
        }
        line->append(buf, size_t(n));
    }
    // A CRLF line ending loses its CR as well as its LF.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return 0;
}

int64_t file_tell(FSFile* f) {
    return iso_file(f)->reader.tell();
}

int file_stat(FSFile* f, FSEntry* out) {
    *out = iso_file(f)->entry;
    return 0;
}

int64_t file_length(FSFile* f) {
    return iso_file(f)->reader.size();
}

int file_path(FSFile* f, std::string* out) {
    *out = f->path;
    return 0;
}

int file_eof(FSFile* f) {
    return iso_file(f)->reader.eof() ? 1 : 0;
}

// Write, truncate and set_time always fail, and set_length and copy_from are left empty, because
// image files are read-only.
const FSFileOps kIsoFileOps = {
    .close = file_close_op,
    .read = file_read,
    .write = file_write,
    .seek = file_seek,
    .read_line = file_read_line,
    .tell = file_tell,
    .truncate = kStubFail,
    .stat = file_stat,
    .length = file_length,
    .set_length = nullptr,
    .path = file_path,
    .eof = file_eof,
    .copy_from = nullptr,
    .error = kStubZero,
    .set_time = kStubFail,
    .unused = nullptr,
};

// ----- class operations

FSDriver* iso_mount_file(FSFile* file) {
    // The IsoState constructor supplies io and handle, which IsoImage::open reads through.
    auto* s = new IsoState(file);
    s->image = iso::IsoImage::open(s->io, s->handle, g_prefer_joliet);
    if (!s->image) {
        int err = errno;
        // The FSFile is not closed here; when this runs through iso_mount_path, that caller closes
        // it after a null answer. errno is saved across the cleanup so the caller sees why the
        // open failed.
        container_abandon(s);
        delete s;
        errno = err;
        return nullptr;
    }
    return container_new(&kIsoClass, file, s);
}

FSDriver* iso_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode, const std::string& argument) {
    IsoPackSettings settings;
    // The settings are parsed before the target is created, so a bad argument leaves no empty file
    // behind.
    if (!(mode & kOpenExisting) && !iso_parse_pack_argument(argument, &settings)) return nullptr;
    // An existing image is only probed; otherwise a new file is created in the parent.
    FSFile* f = container_open_file(parent, path, (mode & kOpenExisting) ? kOpenProbe : kOpenNew);
    if (!f) return nullptr;
    if (mode & kOpenExisting) {
        FSDriver* d = iso_mount_file(f);
        if (!d) {
            int err = errno;
            file_close(&f);
            errno = err;
        }
        return d;
    }
    // This driver has no image, so every query fails through image_of with ENOTSUP. Only pack and
    // the volume label answer.
    auto* s = new IsoState(f);
    s->writing = true;
    s->settings = std::move(settings);
    return container_new(&kIsoClass, f, s);
}

int iso_is_read_only(FSDriver* d) {
    IsoState* s = iso_state(d);
    // Only a driver created for writing answers 0; every reading driver is read-only.
    return s && s->writing ? 0 : 1;
}

// Sound when the whole tree reads and the last byte of every file lies inside the image (the
// format carries no checksums).
int iso_test(FSDriver* d, FSTestReport* report) {
    IsoState* s = iso_state(d);
    FSTestReport own;
    if (!report) report = &own;
    if (!s || !s->image) {
        // A driver waiting for pack has nothing to check yet, so it counts as sound.
        if (s && s->writing) return kTestSound;
        report->add_damaged("", EIO);
        return kTestDamaged;
    }
    if (s->image->build_tree(true) != 0) {
        report->add_damaged("", errno ? errno : EIO, "a directory cannot be read");
        return kTestDamaged;
    }
    const FSEntryTree& tree = s->image->tree();
    // Reads the last byte of each nonempty file. For a file of 5000 bytes, that is a seek to 4999
    // and a read of 1 byte. Folders and empty files are skipped, and a cancel answers -1 at once.
    for (int32_t i = 0; i < int32_t(tree.size()); ++i) {
        if (tree.node(i).entry.is_directory() || tree.node(i).entry.size == 0) continue;
        if (report->cancelled()) return -1;
        iso::IsoImage::Reader r(s->image.get(), i);
        char last;
        if (r.seek(r.size() - 1, kSeekSet) != 0 || r.read(&last, 1) != 1)
            report->add_damaged(tree.path_of(i), EIO, "data beyond the end of the image");
    }
    return report->answer();
}

int iso_stat(FSDriver* d, const std::string& path, FSEntry* out) {
    iso::IsoImage* image = image_of(d);
    if (!image) return -1;
    FSEntry e;
    if (image->tree().stat(path, &e) != 0) return -1;
    // The result is moved into `out` only on success, and a null `out` only checks that the path
    // exists.
    if (out) *out = std::move(e);
    return 0;
}

int iso_info_lines(FSDriver* d, std::vector<std::string>* lines) {
    iso::IsoImage* image = image_of(d);
    if (!image) return -1;
    for (std::string& line : image->info_lines()) lines->push_back(std::move(line));
    return 0;
}

FSDir* iso_open_dir(FSDriver* d, const std::string& path) {
    iso::IsoImage* image = image_of(d);
    return image ? image->tree().open_dir(d, path) : nullptr;
}

int iso_volume_label(FSDriver* d, std::string* out) {
    IsoState* s = iso_state(d);
    // A writing driver answers an empty label with success instead of failing as the other queries
    // do.
    if (!s || !s->image) {
        out->clear();
        return 0;
    }
    *out = s->image->volume_label();
    return 0;
}

int iso_free_space(FSDriver* d, uint64_t* total, uint64_t* free, uint64_t* folders, uint64_t* files) {
    iso::IsoImage* image = image_of(d);
    if (!image) return -1;
    FSTreeStats stats = image->tree().stats();
    if (total) *total = image->volume_bytes();
    // A read-only image has no free space. The total is the image's volume size, the counts come
    // from the tree, and any pointer may be null.
    if (free) *free = 0;
    if (folders) *folders = uint64_t(stats.folders);
    if (files) *files = uint64_t(stats.files);
    return 0;
}

FSFile* iso_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry*) {
    // Write and create modes are refused before the tree is built.
    if (mode & (kOpenWrite | kOpenCreate)) {
        errno = EROFS;
        return nullptr;
    }
    iso::IsoImage* image = image_of(d);
    if (!image) return nullptr;
    int32_t node = image->tree().lookup(path);
    if (node == FSEntryTree::kNotFound) {
        errno = ENOENT;
        return nullptr;
    }
    // The root and every folder refuse to open as files.
    if (node == FSEntryTree::kRoot || image->tree().node(node).entry.is_directory()) {
        errno = EISDIR;
        return nullptr;
    }
    FSFile* f = file_new(d, &kIsoFileOps, path);
    // file_close_op deletes this IsoFile when the last reference closes.
    f->state = new IsoFile{iso::IsoImage::Reader(image, node), image->tree().node(node).entry};
    return f;
}

// ----- pack

struct PackContext {
    // Given as the context to every writer callback below, which map it onto the copy parameters
    // and their user pointer.
    FSDriver* image;
    FSDriver* source;
    FSCopyParams* params;
};

void pack_file_begin(const std::string& image_path, const std::string& source_path, int64_t size, void* c) {
    auto* pc = static_cast<PackContext*>(c);
    if (pc->params->file_begin) pc->params->file_begin(source_path, image_path, size, pc->params->user);
}

int pack_progress(int64_t chunk, int64_t done, int64_t total, void* c) {
    auto* pc = static_cast<PackContext*>(c);
    // With no progress callback, 1 is answered so the writer keeps going.
    return pc->params->progress ? pc->params->progress(chunk, done, total, pc->params->user) : 1;
}

void pack_file_done(const std::string& image_path, void* c) {
    auto* pc = static_cast<PackContext*>(c);
    if (pc->params->copied_target) pc->params->copied_target(pc->image, image_path, pc->params->user);
}

int pack_cancel(void* c) {
    auto* pc = static_cast<PackContext*>(c);
    // With no cancel callback, 0 is answered and the writer is never cancelled.
    return pc->params->cancel ? pc->params->cancel(pc->params->user) : 0;
}

int pack_per_file(const std::string& image_path, const std::string& source_path, int64_t size, void* c) {
    auto* pc = static_cast<PackContext*>(c);
    // With no overwrite callback, 1 is answered for every file.
    if (!pc->params->overwrite) return 1;
    return pc->params->overwrite(pc->image, pc->source, image_path, source_path, size, pc->params->user);
}

void pack_error(int, const std::string& source_path, void* c) {
    auto* pc = static_cast<PackContext*>(c);
    // errno is kept across the failure callback so the writer still sees the original error. The
    // int argument is ignored.
    int err = errno;
    if (pc->params->failure) pc->params->failure(pc->source, source_path, pc->params);
    errno = err;
}

int iso_pack(FSDriver* d, FSDriver* source, const std::string& source_path, const FSTreeList* list,
             FSCopyParams* params) {
    IsoState* s = iso_state(d);
    // Only a writing driver may pack, only once, and only with a source. A reading driver gets
    // EROFS; a missing state, a second pack or a null source gets EINVAL.
    if (!s || !s->writing || s->packed || !source) {
        errno = s && !s->writing ? EROFS : EINVAL;
        return -1;
    }
    // Set before writing, so a failed or cancelled pack cannot be retried on the same driver.
    s->packed = true;
    FSCopyParams no_params;
    // An empty FSCopyParams stands in when none is given, so every callback finds its function
    // pointer empty.
    PackContext pc{d, source, params ? params : &no_params};
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    FSEntry root_entry;

    iso::ISOWriteOptions o;
    o.volume_label = s->settings.label;
    o.application_id = s->settings.application;
    o.preparer_id = s->settings.preparer;
    o.creation_time = now;
    // The root folder takes the source root's mtime when the source can stat it and that time is
    // nonzero; otherwise it takes the creation time.
    o.root_time = source->cls->stat && source->cls->stat(source, source_path, &root_entry) == 0 && root_entry.mtime
                      ? root_entry.mtime
                      : now;
    o.source_root = source_path;
    FSTreeList empty;
    // A null list packs an image with an empty tree.
    o.tree = list ? list : &empty;
    o.text_block = s->settings.text;
    o.trans_tbl = s->settings.trans_tbl;
    o.iso_tree = true;
    // A Joliet tree is written unless the settings ask for ISO 9660 names only.
    o.joliet_tree = !s->settings.iso_only;
    o.file_begin = pack_file_begin;
    o.progress = pack_progress;
    o.file_done = pack_file_done;
    o.cancel = pack_cancel;
    o.context = &pc;
    o.per_file = pack_per_file;
    o.error = pack_error;
    o.user = &pc;
    if (iso::write_iso_image(s->io, s->handle, source, o) == 0) return 0;
    // Nothing of a failed image may pass for an image: the target is emptied.
    int err = errno;
    // The target is truncated only when the seek to 0 succeeds and the file has a truncate
    // operation. errno is put back afterwards.
    if (s->file->ops->seek(s->file, 0, kSeekSet) == 0 && s->file->ops->truncate) s->file->ops->truncate(s->file);
    errno = err;
    return -1;
}

} // namespace

void iso_set_prefer_joliet(bool prefer) {
    g_prefer_joliet = prefer;
}

bool iso_prefer_joliet() {
    return g_prefer_joliet;
}

// Writes six key=value lines. Backslashes are doubled and newlines become a backslash and n, so
// every value stays on one line. For example, a label "a" newline "b" is written as label=a\nb,
// and iso_parse_pack_argument turns it back into the same text.
std::string iso_pack_argument(const IsoPackSettings& s) {
    auto escaped = [](const std::string& v) {
        std::string out;
        for (char c : v) {
            if (c == '\\')
                out += "\\\\";
            else if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        return out;
    };
    std::string a;
    a += "label=" + escaped(s.label) + "\n";
    a += "preparer=" + escaped(s.preparer) + "\n";
    a += "application=" + escaped(s.application) + "\n";
    a += "text=" + escaped(s.text) + "\n";
    a += std::string("iso_only=") + (s.iso_only ? "1" : "0") + "\n";
    a += std::string("trans_tbl=") + (s.trans_tbl ? "1" : "0") + "\n";
    return a;
}

// Splits the text on newlines; each line needs an '=' and a known key, otherwise the answer is
// EINVAL and `out` is left as it was. A backslash before n gives a newline, a backslash before any
// other character gives that character, and a lone backslash at the end is kept. Only "1" sets a
// flag. A repeated key keeps its last value, one trailing newline is ignored, but an empty line in
// the middle fails.
bool iso_parse_pack_argument(const std::string& argument, IsoPackSettings* out) {
    IsoPackSettings s;
    size_t pos = 0;
    while (pos < argument.size()) {
        size_t end = argument.find('\n', pos);
        if (end == std::string::npos) end = argument.size();
        std::string line = argument.substr(pos, end - pos);
        pos = end + 1;
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            errno = EINVAL;
            return false;
        }
        std::string key = line.substr(0, eq), value;
        for (size_t i = eq + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[i + 1] == 'n' ? '\n' : line[i + 1];
                ++i;
            } else {
                value += line[i];
            }
        }
        if (key == "label")
            s.label = value;
        else if (key == "preparer")
            s.preparer = value;
        else if (key == "application")
            s.application = value;
        else if (key == "text")
            s.text = value;
        else if (key == "iso_only")
            s.iso_only = value == "1";
        else if (key == "trans_tbl")
            s.trans_tbl = value == "1";
        else {
            errno = EINVAL;
            return false;
        }
    }
    *out = std::move(s);
    return true;
}

// Folder creation, rename, remove and set_time fail through the container's read-only functions.
const FSDriverClass kIsoClass = {
    .capabilities = kCapContainer | kCapFolders | kCapReserved20 | kCapReserved40,
    .name = "iso",
    .extension = "iso",
    .separator = '/',
    .unix_mode = false,
    .container_state = true,
    .mount_path = iso_mount_path,
    .release = container_release,
    .mount_file = iso_mount_file,
    .unmount = container_unmount,
    .type_name = container_type_name,
    .is_read_only = iso_is_read_only,
    .test = iso_test,
    .make_dir = container_read_only_fail,
    .rename = container_rename_fail,
    .remove = container_remove_fail,
    .stat = iso_stat,
    .set_attr = nullptr,
    .info_lines = iso_info_lines,
    .set_time = container_read_only_fail,
    .open_dir = iso_open_dir,
    .volume_label = iso_volume_label,
    .free_space = iso_free_space,
    .extract_all = nullptr,
    .pack = iso_pack,
    .list_items = nullptr,
    .open_file = iso_open_file,
};

namespace {
constexpr FSSignature kIsoSignatures[] = {{0x8001, "CD001"}};
constexpr FSType kIsoTypes[] = {kTypeIso};
} // namespace

const FSFormat kIsoFormat = {
    .cls = &kIsoClass,
    .setting_key = "iso",
    .enabled_by_default = true,
    .signatures = kIsoSignatures,
    .types = kIsoTypes,
};

} // namespace tp::fs
