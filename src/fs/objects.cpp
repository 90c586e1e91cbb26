// Records shared by every class: drivers, file objects, enumerators, locations, entry conversion,
// test reports, the stream record over a file object and the library root.
#include "fs/classes.h"

namespace tp::fs {

// Returns e unchanged when it is already in the wanted layout. Otherwise only size, times, name
// and the folder-link flag carry over, and the kind and read-only state are mapped; all other
// attribute or mode bits are lost.
FSEntry convert_entry(const FSEntry& e, bool to_unix_layout) {
    if (e.unix_layout == to_unix_layout) return e;
    FSEntry out;
    out.unix_layout = to_unix_layout;
    out.size = e.size;
    out.ctime = e.ctime;
    out.atime = e.atime;
    out.mtime = e.mtime;
    out.name = e.name;
    out.link_to_folder = e.link_to_folder;
    if (to_unix_layout) {
        uint32_t attrs = e.attributes & ~(kAttrTemporary | kAttrSparse);
        bool dir = (attrs & kAttrDirectory) != 0;
        // A read-only file gets 0644 with its write bits cleared, which is 0444. A reparse point
        // that is not a folder becomes a symlink with 0777, whether read-only or not.
        out.mode = dir ? uint32_t{kModeDirectory | 0755} : uint32_t{kModeRegular | 0644};
        if (attrs & kAttrReadOnly) out.mode &= ~0222u;
        if (!dir && (attrs & kAttrReparsePoint)) out.mode = kModeSymlink | 0777;
        out.link_count = 1;
    } else {
        // Back to the Windows layout, a folder gets the directory bit, a symlink the reparse point
        // bit, and anything else no bits. Read-only is added except on symlinks.
        out.attributes = e.is_directory() ? uint32_t{kAttrDirectory} : e.is_symlink() ? uint32_t{kAttrReparsePoint} : 0u;
        if (e.is_read_only() && !e.is_symlink()) out.attributes |= kAttrReadOnly;
    }
    return out;
}

void FSTestReport::add_damaged(std::string path, int error, std::string detail) {
    damaged.push_back({std::move(path), error, std::move(detail)});
}

void FSTestReport::add_untested(std::string path, int error, std::string detail) {
    untested.push_back({std::move(path), error, std::move(detail)});
}

int FSTestReport::answer() const {
    // Damage outranks untested items, and with both lists empty the test is sound.
    return !damaged.empty() ? kTestDamaged : !untested.empty() ? kTestUntested : kTestSound;
}

bool FSTestReport::cancelled() const {
    // errno is set only when the callback reports a cancel, so the caller can return -1 at once.
    if (!cancel || cancel(user) == 0) return false;
    errno = ECANCELED;
    return true;
}

int test_driver(FSDriver* d, FSTestReport* report) {
    // A class without a test answers sound.
    return d->cls->test ? d->cls->test(d, report) : kTestSound;
}

FSDriver* driver_new(FSRoot* root, const FSDriverClass* cls, FSDriver* parent, const std::string& path) {
    auto* d = new FSDriver;
    d->root = root;
    d->cls = cls;
    d->parent = parent;
    d->path = path;
    d->unix_mode = cls->unix_mode;
    // A driver mounted inside another keeps its parent alive; driver_free releases that reference
    // after deleting the child.
    if (parent) driver_add_ref(parent);
    return d;
}

void driver_free(FSDriver* d) {
    FSDriver* parent = d->parent;
    delete d;
    driver_release(&parent);
}

void driver_add_ref(FSDriver* d) {
    if (d) ++d->refs;
}

void driver_release(FSDriver** slot) {
    // Clears the slot first, then lets the class's release decide by its reference count whether
    // to free the driver.
    FSDriver* d = *slot;
    *slot = nullptr;
    if (d) d->cls->release(&d);
}

void driver_notify_change(FSDriver* d, const std::string& path) {
    if (d && d->change_hook) d->change_hook(d, path, d->hook_user);
}

const FSCallbacks& driver_callbacks(const FSDriver* d) {
    static const FSCallbacks kNone;
    // Without a driver or a root, the shared empty record answers, so callers need no null check.
    return d && d->root ? d->root->callbacks : kNone;
}

FSFile* file_new(FSDriver* driver, const FSFileOps* ops, const std::string& path) {
    auto* f = new FSFile;
    f->driver = driver;
    f->ops = ops;
    f->path = path;
    // Every file object and enumerator holds a driver reference, which file_free or dir_free
    // releases after deleting the object.
    driver_add_ref(driver);
    return f;
}

void file_free(FSFile* f) {
    FSDriver* d = f->driver;
    delete f;
    driver_release(&d);
}

void file_add_ref(FSFile* f) {
    if (f) ++f->refs;
}

int file_close(FSFile** slot) {
    FSFile* f = *slot;
    *slot = nullptr;
    // The slot is cleared even for a null file; the close's own answer is returned.
    return f ? f->ops->close(f) : 0;
}

FSDir* dir_new(FSDriver* driver, const FSDirOps* ops, const std::string& path) {
    auto* d = new FSDir;
    d->driver = driver;
    d->ops = ops;
    d->path = path;
    driver_add_ref(driver);
    return d;
}

void dir_free(FSDir* d) {
    FSDriver* driver = d->driver;
    delete d;
    driver_release(&driver);
}

void dir_close(FSDir** slot) {
    FSDir* d = *slot;
    *slot = nullptr;
    if (d) d->ops->close(d);
}

void location_copy(FSLocation* to, const FSLocation& from) {
    if (to == &from) return;
    FSDriver* old = to->driver;
    // The new driver is referenced before the old one is released, so copying between locations on
    // the same driver never frees it in between.
    driver_add_ref(from.driver);
    to->driver = from.driver;
    to->folder = from.folder;
    driver_release(&old);
}

void location_release(FSLocation* loc) {
    driver_release(&loc->driver);
    loc->folder.clear();
}

namespace {

FSFile* as_file(void* handle) {
    return static_cast<FSFile*>(handle);
}

// The name and mode are ignored: the stream's handle is the file object itself, carried in opaque.
void* io_open(void* opaque, const char*, int) {
    return opaque;
}

size_t io_read(void*, void* handle, void* buf, size_t count) {
    int64_t n = as_file(handle)->ops->read(as_file(handle), buf, count);
    // Failures and end of file both show up as 0 bytes.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t io_write(void*, void* handle, const void* buf, size_t count) {
    int64_t n = as_file(handle)->ops->write(as_file(handle), buf, count);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

int64_t io_tell(void*, void* handle) {
    return as_file(handle)->ops->tell(as_file(handle));
}

int io_seek(void*, void* handle, int64_t offset, int origin) {
    return as_file(handle)->ops->seek(as_file(handle), offset, origin);
}

// Closing the stream leaves the file open, and its owner still has to close it.
int io_close(void*, void*) {
    return 0;
}

int io_error(void*, void* handle) {
    FSFile* f = as_file(handle);
    return f->ops->error ? f->ops->error(f) : 0;
}

} // namespace

FSIoFuncs io_over_file(FSFile* file) {
    FSIoFuncs io;
    io.open = io_open;
    io.read = io_read;
    io.write = io_write;
    io.tell = io_tell;
    io.seek = io_seek;
    io.close = io_close;
    io.error = io_error;
    io.opaque = file;
    return io;
}

int root_init(FSRoot* root) {
    // The library root starts with the host file system mounted at "/", and answers -1 when that
    // mount fails.
    root->host = kHostClass.mount_path(root, nullptr, "/", kOpenProbe, {});
    return root->host ? 0 : -1;
}

void root_release(FSRoot* root) {
    driver_release(&root->host);
}

} // namespace tp::fs
