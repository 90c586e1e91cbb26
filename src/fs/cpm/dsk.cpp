/*
 * Plugs the CP/M file system into the driver framework as a container class for DSK images. load
 * reads the whole container file into a DskImage and builds a CpmFs over it, and every operation
 * then works on that in-memory state inside DskState; changed marks the listing stale and notifies
 * watchers. Open files are DskFile objects of three kinds: a streaming reader, a sequential writer
 * for new files, or a whole-file buffer for an existing file that is rewritten at close. The image
 * reaches the container file only through write_back, called by dsk_save or at release through
 * save_on_release.
 */
#include "fs/cpm/dsk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/containers/entry_tree.h"
#include "fs/cpm/cpm_fs.h"

namespace tp::fs {

namespace {

using cpm::CpmFile;
using cpm::CpmFs;
using cpm::CpmReader;
using cpm::CpmWriter;
using cpm::DskImage;

// Passed to save_extended as the creator text stored in the saved image.
constexpr const char* kCreator = "wxTwinpane";

// Declared ahead because DskState::finish calls it before its definition.
int save_on_release(FSDriver* d);

// The container file is held as every container holds it; finishing the container (at its last
// release, or container_finish) writes the image back.
struct DskState : ContainerState {
    explicit DskState(FSFile* container_file) : ContainerState(container_file) {}
    // The container code calls this at its last release or container_finish; the save's answer
    // becomes the finish answer.
    int finish() override { return save_on_release(driver); }

    // Set by mounted right after container_new, since the state is made before the driver exists.
    FSDriver* driver = nullptr;
    std::unique_ptr<CpmFs> fs;
    bool created = false; // made by mount_path: written at release whatever happened
    int64_t time = 0;     // of the container file: every entry's times
    // Listings: a new tree after every change. Earlier trees stay until release, as an open
    // enumerator may still walk one.
    std::vector<std::unique_ptr<FSEntryTree>> trees;
    // Starts true, so the first listing builds a tree.
    bool tree_stale = true;
};

DskState* dsk_state(FSDriver* d) {
    return state_of<DskState>(d);
}

int fail(int error) {
    errno = error;
    return -1;
}

FSEntry folder_entry(const DskState& s, const std::string& name) {
    FSEntry e;
    e.attributes = kAttrDirectory;
    e.ctime = e.atime = e.mtime = s.time;
    e.name = name;
    return e;
}

FSEntry file_entry(const DskState& s, const CpmFile& f, const std::string& name) {
    FSEntry e;
    e.attributes = f.attributes;
    e.size = f.size;
    e.ctime = e.atime = e.mtime = s.time;
    e.name = name;
    return e;
}

void changed(FSDriver* d, const std::string& path) {
    dsk_state(d)->tree_stale = true;
    driver_notify_change(d, path);
}

// A tree is built only after a change marked the listing stale; files get their index in files()
// as entry id, folders -1, and folders are named by their bare user number.
const FSEntryTree& tree_of(DskState& s) {
    if (s.tree_stale || s.trees.empty()) {
        auto tree = std::make_unique<FSEntryTree>(false);
        int64_t index = 0;
        // The index matches files() only as the list stood now, which is why each change builds a
        // new tree.
        for (auto& f : s.fs->files()) tree->add(file_entry(s, *f, f->listed_name()), index++);
        for (int user : s.fs->user_folders()) tree->add(folder_entry(s, std::to_string(user)), -1);
        s.trees.push_back(std::move(tree));
        s.tree_stale = false;
    }
    return *s.trees.back();
}

// ----- saving

// The image goes into a file "CPM" of a memory driver, is copied from there to a new file beside
// the container and then renamed over it, so that a failed save never costs the old image.
int write_back(FSDriver* d) {
    DskState& s = *dsk_state(d);
    FSDriver* parent = d->parent;
    // Without a parent that can open files there is nowhere to write the image, so the save
    // answers EROFS.
    if (!parent || !parent->cls->open_file) return fail(EROFS);
    std::vector<uint8_t> bytes = s.fs->image().save_extended(kCreator);

    // The serialized image is staged in a memory driver so that copy_file can move it between
    // drivers.
    FSDriver* memory = kMemoryClass.mount_path(d->root, nullptr, "CPM", kOpenNew, {});
    if (!memory) return -1;
    FSFile* out = memory->cls->open_file(memory, "CPM", kOpenNew, nullptr);
    bool ok = out && out->ops->write(out, bytes.data(), bytes.size()) == int64_t(bytes.size());
    // The file is closed even after a failed write, and a failed close also fails the save.
    ok = file_close(&out) == 0 && ok;

    // The copy keeps the container's own record (its permissions), with the new size and time.
    FSEntry rec;
    // Without the container's own record a blank one is used, and the layout and mode then come
    // from the parent.
    if (!ok || parent->cls->stat(parent, d->path, &rec) != 0) rec = FSEntry{};
    rec.unix_layout = parent->unix_mode;
    // A Unix-layout parent with no mode on record gets a regular file with mode 0644.
    if (rec.unix_layout && rec.mode == 0) rec.mode = kModeRegular | 0644;
    rec.size = int64_t(bytes.size());
    rec.ctime = rec.atime = rec.mtime = int64_t(::time(nullptr));

    std::string temp;
    // Picks the first free name from "<path>.save0~" to "<path>.save99~"; if all 100 exist, temp
    // stays empty and the save fails with EEXIST.
    for (int i = 0; ok && i < 100 && temp.empty(); ++i) {
        std::string candidate = d->path + ".save" + std::to_string(i) + "~";
        if (parent->cls->stat(parent, candidate, nullptr) != 0) temp = candidate;
    }
    int result = -1;
    // copy_file answers 1 on a complete copy; only then is the temporary file moved over the
    // container.
    if (ok && !temp.empty() && copy_file(parent, memory, temp, "CPM", &rec, nullptr) == 1) {
        if (parent->cls->rename && parent->cls->rename(parent, temp, d->path) == 0) {
            result = 0;
        } else {
            // A file system that cannot rename over a file: overwrite the container in place.
            result = copy_file(parent, memory, d->path, "CPM", &rec, nullptr) == 1 ? 0 : -1;
            // errno is kept across the cleanup, so the caller sees the copy's error and not the
            // removal's.
            int saved = errno;
            parent->cls->remove(parent, temp);
            errno = saved;
        }
    } else if (ok && temp.empty()) {
        errno = EEXIST;
    }
    int saved = errno;
    // The memory driver is released on every path, with errno kept as it was.
    driver_release(&memory);
    errno = saved;
    // Only a successful save clears the flags, so after a failed one the image still counts as
    // unsaved.
    if (result == 0) {
        s.fs->clear_modified();
        s.created = false;
    }
    return result;
}

// At release: a new image is always written; a changed one after the hook agreed.
int save_on_release(FSDriver* d) {
    DskState& s = *dsk_state(d);
    // Nothing is written for a read-only image or for an existing image that has not changed.
    if (s.fs->read_only() || !(s.created || s.fs->modified())) return 0;
    const FSCallbacks& cb = container_callbacks(&s);
    // A newly made image skips the hook and is always written.
    if (!s.created && cb.save_image) {
        std::string name = full_path(d->parent, d->path, '/');
        // A hook that declines answers 0 here: declining the save is no error.
        if (!cb.save_image(name, cb.user)) return 0;
    }
    return write_back(d);
}

// ----- file objects

struct DskFile {
    // kRead streams through a CpmReader, kCreate appends through a CpmWriter, and kUpdate loads
    // the whole file into content, edits it freely and rewrites the file at close.
    enum Kind { kRead, kCreate, kUpdate } kind = kRead;
    std::unique_ptr<CpmReader> reader; // kRead
    std::unique_ptr<CpmWriter> writer; // kCreate
    CpmFile* target = nullptr;         // kCreate, kUpdate
    std::string content;               // kUpdate: the whole file, written back at close
    int64_t pos = 0;
    // Set by a failed read or write; close then answers EIO and file_error reports it.
    bool failed = false;
    FSEntry entry;
};

DskFile* dsk_file(FSFile* f) {
    return static_cast<DskFile*>(f->state);
}

// The length as the open file sees it: the reader's size, the bytes written so far, or the
// buffer's size.
int64_t file_length(FSFile* f) {
    DskFile* df = dsk_file(f);
    switch (df->kind) {
    case DskFile::kRead:
        return df->reader->size();
    case DskFile::kCreate:
        return df->writer->position();
    case DskFile::kUpdate:
        return int64_t(df->content.size());
    }
    return -1;
}

int file_close_op(FSFile* f) {
    // Handles are shared, so only the last close finishes the file.
    if (--f->refs > 0) return 0;
    DskFile* df = dsk_file(f);
    int result = df->failed ? fail(EIO) : 0;
    DskState* s = dsk_state(f->driver);
    if (df->kind == DskFile::kCreate) {
        // finish writes the last partial block; if it fails, close fails even when earlier writes
        // worked.
        if (df->writer->finish() != 0) result = -1;
        df->writer.reset();
    } else if (df->kind == DskFile::kUpdate) {
        // The flag is cleared first, so the file can be opened again even when the rewrite below
        // fails.
        df->target->writing = false;
        // Only a changed update is rewritten: truncate empties the file, then a fresh CpmWriter
        // writes the whole buffer from the start.
        if (f->written && s) {
            CpmFile& target = *df->target;
            if (s->fs->truncate(target) != 0) {
                result = -1;
            } else {
                CpmWriter w(*s->fs, target);
                if (w.write(reinterpret_cast<const uint8_t*>(df->content.data()), df->content.size()) < 0 ||
                    w.finish() != 0)
                    result = -1;
            }
        }
    }
    // A created file is marked written at open, so closing it refreshes the listing even when
    // nothing was written.
    if (f->written) changed(f->driver, f->path);
    // errno from the failing step is kept across freeing the handle.
    int saved = errno;
    delete df;
    file_free(f);
    errno = saved;
    return result;
}

int64_t file_read(FSFile* f, void* buf, size_t count) {
    DskFile* df = dsk_file(f);
    int64_t n = 0;
    if (df->kind == DskFile::kRead) {
        n = df->reader->read(df->pos, static_cast<uint8_t*>(buf), count);
        // A failed read marks the handle and leaves the position where it was.
        if (n < 0) df->failed = true;
    } else if (df->kind == DskFile::kUpdate) {
        if (df->pos < int64_t(df->content.size())) {
            // With 100 bytes of content, pos 90 and count 50, n is 10.
            n = std::min<int64_t>(int64_t(count), int64_t(df->content.size()) - df->pos);
            std::memcpy(buf, df->content.data() + df->pos, size_t(n));
        }
    } else {
        // A file being created cannot be read.
        return fail(EBADF);
    }
    if (n > 0) df->pos += n;
    return n;
}

int64_t file_write(FSFile* f, const void* buf, size_t n) {
    DskFile* df = dsk_file(f);
    if (df->kind == DskFile::kRead) return fail(EBADF);
    if (df->kind == DskFile::kCreate) {
        // A new file accepts bytes only at its current end; anywhere else answers ESPIPE.
        if (df->pos != df->writer->position()) return fail(ESPIPE);
        int64_t w = df->writer->write(static_cast<const uint8_t*>(buf), n);
        if (w < 0) {
            df->failed = true;
            return -1;
        }
        df->pos += w;
    } else {
        // Writing past the end grows the buffer and fills the gap with zeros: 10 bytes, pos 20 and
        // n 5 give 25 bytes with zeros from 10 to 19.
        if (int64_t(df->content.size()) < df->pos + int64_t(n)) df->content.resize(size_t(df->pos) + n, '\0');
        std::memcpy(df->content.data() + df->pos, buf, n);
        df->pos += int64_t(n);
    }
    // Marks the handle, so close rewrites an update and refreshes the listing.
    f->written = true;
    return int64_t(n);
}

int file_seek(FSFile* f, int64_t offset, int origin) {
    DskFile* df = dsk_file(f);
    // Any origin other than set or current is based on the length, and an unknown origin is then
    // refused below.
    int64_t base = origin == kSeekSet ? 0 : origin == kSeekCur ? df->pos : file_length(f);
    int64_t to = base + offset;
    if (to < 0 || origin < kSeekSet || origin > kSeekEnd) return fail(EINVAL);
    // Files being created are written in order; only the current position is a place to be.
    if (df->kind == DskFile::kCreate && to != df->writer->position()) return fail(ESPIPE);
    df->pos = to;
    return 0;
}

int file_read_line(FSFile* f, std::string* line) {
    line->clear();
    char c;
    int64_t n = 0;
    while ((n = file_read(f, &c, 1)) == 1 && c != '\n') *line += c;
    if (n < 0) return -1;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    // Answers 1 only at the end with nothing read, so a last line without a newline still comes
    // back with 0.
    return n == 0 && line->empty() ? 1 : 0;
}

int64_t file_tell(FSFile* f) {
    return dsk_file(f)->pos;
}

int file_truncate(FSFile* f) {
    DskFile* df = dsk_file(f);
    // Only an update buffer can be cut: a reader gets EBADF, a new file ESPIPE.
    if (df->kind != DskFile::kUpdate) return fail(df->kind == DskFile::kRead ? EBADF : ESPIPE);
    // Cuts at the position and never grows the buffer; a position past the end leaves the content
    // as it is.
    df->content.resize(std::min(df->content.size(), size_t(df->pos)));
    f->written = true;
    return 0;
}

int file_stat(FSFile* f, FSEntry* out) {
    *out = dsk_file(f)->entry;
    // The stored entry dates from the open; the size is the live one.
    out->size = file_length(f);
    return 0;
}

int file_path(FSFile* f, std::string* out) {
    *out = f->path;
    return 0;
}

int file_eof(FSFile* f) {
    return dsk_file(f)->pos >= file_length(f) ? 1 : 0;
}

int file_error(FSFile* f) {
    return dsk_file(f)->failed ? EIO : 0;
}

const FSFileOps kDskFileOps = {
    .close = file_close_op,
    .read = file_read,
    .write = file_write,
    .seek = file_seek,
    .read_line = file_read_line,
    .tell = file_tell,
    .truncate = file_truncate,
    .stat = file_stat,
    .length = file_length,
    .path = file_path,
    .eof = file_eof,
    .error = file_error,
};

// ----- class operations

// Reads the image behind an open container file into a new state. Opened `for_viewing`, or when
// the container file or the file system holding it cannot be written, nothing may be changed.
// On failure the caller keeps the file.
DskState* load(FSFile* file, bool for_viewing) {
    auto s = std::make_unique<DskState>(file);
    // Only sizes within the image limits are read; a short read empties the buffer, so both cases
    // end as EINVAL below.
    const int64_t size = s->channel.size();
    std::vector<uint8_t> bytes;
    if (size >= int64_t(cpm::kDskMinImageSize) && size <= int64_t(cpm::kDskMaxImageSize)) {
        bytes.resize(size_t(size));
        if (s->channel.read_at(0, bytes.data(), bytes.size()) != bytes.size()) bytes.clear();
    }
    auto image = bytes.empty() ? nullptr : DskImage::load(std::move(bytes));
    if (!image) {
        // The state is given up without closing the file, since the caller keeps it on failure.
        container_abandon(s.get());
        errno = EINVAL;
        return nullptr;
    }
    FSEntry rec;
    const bool have_rec = file->ops->stat(file, &rec) == 0;
    FSDriver* parent = file->driver;
    // Read-only when opened for viewing, when the container's record says so, or when its file
    // system cannot be written.
    const bool read_only = for_viewing || (have_rec && rec.is_read_only()) ||
                           (parent->cls->is_read_only && parent->cls->is_read_only(parent));
    s->fs = std::make_unique<CpmFs>(std::move(image), read_only);
    // The container's mtime becomes every entry's time, or 0 when it has no record.
    s->time = have_rec ? rec.mtime : 0;
    return s.release();
}

FSDriver* mounted(FSFile* file, DskState* s) {
    FSDriver* d = container_new(&kDskClass, file, s);
    // The state needs its driver for save_on_release, which finish calls.
    s->driver = d;
    return d;
}

FSDriver* dsk_mount_file(FSFile* file) {
    DskState* s = load(file, false);
    return s ? mounted(file, s) : nullptr;
}

FSDriver* dsk_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                         const std::string& argument) {
    // An existing image mounted by path is loaded for viewing, and is therefore read-only.
    if (mode & kOpenExisting) {
        FSFile* file = container_open_file(parent, path, kOpenProbe);
        if (!file) return nullptr;
        DskState* s = load(file, true);
        if (!s) {
            int saved = errno;
            // The file was opened here, so it is closed here, keeping load's errno.
            file_close(&file);
            errno = saved;
            return nullptr;
        }
        return mounted(file, s);
    }
    // A new image: the container file is made now, so that a target that cannot be written
    // fails here rather than when the image is saved.
    if (parent && parent->cls->is_read_only && parent->cls->is_read_only(parent)) return fail(EROFS), nullptr;
    FSFile* file = container_open_file(parent, path, kOpenNew);
    if (!file) return nullptr;
    auto* s = new DskState(file);
    // The argument text picks the blank format through atoi; a text that is no number gives 0.
    s->fs = std::make_unique<CpmFs>(DskImage::create_blank(std::atoi(argument.c_str())), false);
    s->created = true;
    // A new image takes the current time for all its entries.
    s->time = int64_t(::time(nullptr));
    return mounted(file, s);
}

// Detection mounts and unmounts at once; an image changed meanwhile is saved first.
FSFile* dsk_unmount(FSDriver* d) {
    // Without a state there is nothing to save or to hand back.
    if (!dsk_state(d)) return nullptr;
    // The save's answer is not checked: the unmount goes on whether or not the image was written.
    save_on_release(d);
    return container_unmount(d);
}

int dsk_type_name(FSDriver* d, std::string* out) {
    *out = "CP/M (" + dsk_state(d)->fs->format_text() + ")";
    return int(out->size());
}

int dsk_is_read_only(FSDriver* d) {
    return dsk_state(d)->fs->read_only() ? 1 : 0;
}

// Every file is read through: a missing sector or a block beyond the end of the disk damages it.
// The integrity warnings (uneven tracks, names other systems cannot take, large files) make the
// image fail the test as well, with their text.
int dsk_test(FSDriver* d, FSTestReport* report) {
    DskState& s = *dsk_state(d);
    FSTestReport own;
    if (!report) report = &own;
    std::vector<uint8_t> buf(16384);
    for (auto& f : s.fs->files()) {
        if (report->cancelled()) return -1;
        // A file open for writing is skipped, as its blocks may be changing.
        if (f->writing) continue;
        CpmReader reader(*s.fs, *f);
        // A read answering 0 before the size is reached counts as damage too, just like -1.
        for (int64_t pos = 0, n; pos < reader.size(); pos += n) {
            n = reader.read(pos, buf.data(), buf.size());
            if (n > 0) continue;
            report->add_damaged(f->listed_name(), EIO, reader.failure() ? reader.failure() : "");
            break;
        }
    }
    // The integrity warnings form one extra damaged item with no name and no error number.
    if (const int flags = s.fs->test()) report->add_damaged("", 0, cpm::CpmFs::warning_text(flags));
    return report->answer();
}

int dsk_make_dir(FSDriver* d, const std::string& path, int64_t) {
    if (dsk_state(d)->fs->make_dir(path) != 0) return -1;
    changed(d, path);
    return 0;
}

int dsk_rename(FSDriver* d, const std::string& from, const std::string& to) {
    if (dsk_state(d)->fs->rename(from, to) != 0) return -1;
    // Both paths are notified, as the file leaves one place and appears in another.
    changed(d, from);
    changed(d, to);
    return 0;
}

int dsk_remove(FSDriver* d, const std::string& path) {
    if (dsk_state(d)->fs->remove(path) != 0) return -1;
    changed(d, path);
    return 0;
}

int dsk_stat(FSDriver* d, const std::string& path, FSEntry* out) {
    DskState& s = *dsk_state(d);
    // An empty path or one of slashes only is the root.
    if (path.find_first_not_of('/') == std::string::npos) {
        if (out) *out = folder_entry(s, "");
        return 0;
    }
    if (CpmFile* f = s.fs->find(path)) {
        // Files report their name without the user prefix; folders report their user number.
        if (out) *out = file_entry(s, *f, f->name);
        return 0;
    }
    if (s.fs->is_folder(path)) {
        if (out) *out = folder_entry(s, std::to_string(CpmFs::folder_user(path)));
        return 0;
    }
    return fail(ENOENT);
}

int dsk_set_attr(FSDriver* d, const std::string& path, uint32_t value) {
    if (dsk_state(d)->fs->set_attr(path, value) != 0) return -1;
    changed(d, path);
    return 0;
}

int dsk_info_lines(FSDriver* d, std::vector<std::string>* lines) {
    CpmFs& fs = *dsk_state(d)->fs;
    // Details come first, then the list of files.
    for (auto& l : fs.info_lines(true, false)) lines->push_back(l);
    for (auto& l : fs.info_lines(false, true)) lines->push_back(l);
    return 0;
}

FSDir* dsk_open_dir(FSDriver* d, const std::string& path) {
    // Listings open on the newest tree; older trees stay alive in trees for enumerators still
    // walking them.
    return tree_of(*dsk_state(d)).open_dir(d, path);
}

int dsk_free_space(FSDriver* d, uint64_t* total, uint64_t* free, uint64_t* folders, uint64_t* files) {
    CpmFs& fs = *dsk_state(d)->fs;
    if (total) *total = fs.capacity();
    if (free) *free = fs.free_bytes();
    if (folders) *folders = fs.user_folders().size();
    if (files) *files = fs.files().size();
    return 0;
}

FSFile* dsk_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* entry) {
    DskState& s = *dsk_state(d);
    auto df = std::make_unique<DskFile>();
    if (!(mode & kOpenWrite)) {
        CpmFile* f = s.fs->find(path);
        if (!f) {
            // EISDIR tells a user folder apart from a missing name.
            errno = s.fs->is_folder(path) ? EISDIR : ENOENT;
            return nullptr;
        }
        df->reader = std::make_unique<CpmReader>(*s.fs, *f);
        df->entry = file_entry(s, *f, f->name);
    } else if (mode & kOpenExisting) {
        // Opening an existing file for writing copies it whole into content; readers already open
        // keep their own block snapshot.
        if (s.fs->read_only()) return fail(EROFS), nullptr;
        CpmFile* f = s.fs->find(path);
        // find has already set errno to ENOENT.
        if (!f) return nullptr;
        // Only one writer per file: the flag stays set until the handle closes.
        if (f->writing) return fail(EBUSY), nullptr;
        CpmReader reader(*s.fs, *f);
        df->content.resize(size_t(reader.size()));
        int64_t n = reader.read(0, reinterpret_cast<uint8_t*>(df->content.data()), df->content.size());
        // A failed read leaves the reader's errno; otherwise the buffer is cut to what was read.
        if (n < 0) return nullptr;
        df->content.resize(size_t(n));
        df->kind = DskFile::kUpdate;
        df->target = f;
        f->writing = true;
        df->entry = file_entry(s, *f, f->name);
    } else {
        // A new file takes its attributes from the given entry, else keeps those of the file it
        // replaces, else none.
        uint32_t attributes = 0;
        if (entry) {
            attributes = convert_entry(*entry, false).attributes;
        } else if (CpmFile* existing = s.fs->find(path)) {
            attributes = existing->attributes;
        }
        CpmFile* f = s.fs->create(path, attributes);
        if (!f) return nullptr;
        df->kind = DskFile::kCreate;
        df->target = f;
        df->writer = std::make_unique<CpmWriter>(*s.fs, *f);
        df->entry = file_entry(s, *f, f->name);
        // The created file appears in listings at once, before any byte is written.
        s.tree_stale = true;
    }
    FSFile* file = file_new(d, &kDskFileOps, path);
    file->state = df.release();
    // A new file counts as written from the start; an update only once it is changed.
    file->written = (mode & kOpenWrite) && !(mode & kOpenExisting);
    return file;
}

} // namespace

// Saves on demand: no state gives EINVAL, a read-only image EROFS, and an unchanged existing image
// needs nothing.
int dsk_save(FSDriver* driver) {
    DskState* s = dsk_state(driver);
    if (!s) return fail(EINVAL);
    if (s->fs->read_only()) return fail(EROFS);
    if (!s->created && !s->fs->modified()) return 0;
    return write_back(driver);
}

// The framework reaches every operation above through this table; release goes through the
// container code, which ends in DskState::finish.
const FSDriverClass kDskClass = {
    .capabilities = kCapContainer,
    .name = "dsk",
    .extension = "dsk",
    .separator = '/',
    .unix_mode = false,
    .container_state = true,
    .mount_path = dsk_mount_path,
    .release = container_release,
    .mount_file = dsk_mount_file,
    .unmount = dsk_unmount,
    .type_name = dsk_type_name,
    .is_read_only = dsk_is_read_only,
    .test = dsk_test,
    .make_dir = dsk_make_dir,
    .rename = dsk_rename,
    .remove = dsk_remove,
    .stat = dsk_stat,
    .set_attr = dsk_set_attr,
    .info_lines = dsk_info_lines,
    .set_time = kStubFail,
    .open_dir = dsk_open_dir,
    .volume_label = kStubFail,
    .free_space = dsk_free_space,
    .open_file = dsk_open_file,
};

namespace {
// An image is recognised by either of these two texts at offset 0.
constexpr FSSignature kDskSignatures[] = {{0, "MV - CPC"}, {0, "EXTENDED"}};
constexpr FSType kDskTypes[] = {kTypeDsk};
} // namespace

// Enabled by default, under the setting key "dsk".
const FSFormat kDskFormat = {
    .cls = &kDskClass,
    .setting_key = "dsk",
    .enabled_by_default = true,
    .signatures = kDskSignatures,
    .types = kDskTypes,
};

} // namespace tp::fs
