/*
 * Builds two test driver classes out of the memory class. The box class mounts a file that begins
 * with "BOX1\n". It reads the file once and copies its listing into a private memory file system,
 * which then answers every stat, listing and read; writes are refused. The faulty class is the
 * memory class with its file operations swapped for wrappers. These wrappers fail writes,
 * set_length or the last close as the shared Faults record asks. The replacement table is copied
 * from the first file opened, and every faulty file then shares it.
 */
#include "fs/fs_test_support.h"

#include <sstream>

#include "fs/classes.h"

namespace tp::test {

using namespace tp::fs;

namespace {

// Counts live box drivers: it rises at each mount and falls when the last reference goes.
int g_boxes = 0;

// A box keeps the file it was mounted on and a memory file system with its content.
struct Box {
    FSFile* file = nullptr;
    FSDriver* content = nullptr;
};
Box* box_of(FSDriver* d) {
    return static_cast<Box*>(d->state);
}

FSDriver* box_mount_file(FSFile* file) {
    std::string data(4096, '\0');
    // One read of at most 4096 bytes, so any content beyond that is never seen.
    int64_t n = file->ops->read(file, data.data(), data.size());
    // With fewer than 5 bytes or no header the answer is nullptr, and the file is not kept by a
    // box.
    if (n < 5) return nullptr;
    data.resize(static_cast<size_t>(n));
    if (data.compare(0, 5, "BOX1\n") != 0) return nullptr;
    auto* box = new Box;
    box->file = file;
    box->content = kMemoryClass.mount_path(file->driver->root, nullptr, "box", 0, {});
    std::istringstream lines(data.substr(5));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line.back() == '/') {
            kMemoryClass.make_dir(box->content, line.substr(0, line.size() - 1), 1000);
        } else {
            // Each file holds its own name as content: the line "b.txt" gives a 5-byte file.
            FSFile* f = kMemoryClass.open_file(box->content, line, kOpenNew, nullptr);
            f->ops->write(f, line.data(), line.size());
            file_close(&f);
        }
    }
    // The box driver hangs under the driver of the mounted file, at that file's path.
    FSDriver* d = driver_new(file->driver->root, &kBoxClass, file->driver, file->path);
    d->state = box;
    ++g_boxes;
    return d;
}

void box_release(FSDriver** slot) {
    FSDriver* d = *slot;
    *slot = nullptr;
    // Only the last reference frees anything: it closes the mounted file, releases the memory
    // content and lowers the count.
    if (!d || --d->refs > 0) return;
    Box* box = box_of(d);
    file_close(&box->file);
    driver_release(&box->content);
    delete box;
    --g_boxes;
    driver_free(d);
}

int box_stat(FSDriver* d, const std::string& path, FSEntry* out) {
    return kMemoryClass.stat(box_of(d)->content, path, out);
}
FSDir* box_open_dir(FSDriver* d, const std::string& path) {
    return kMemoryClass.open_dir(box_of(d)->content, path);
}
FSFile* box_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* e) {
    // Any write or create mode fails with EROFS before it reaches the content.
    if (mode & (kOpenWrite | kOpenCreate)) {
        errno = EROFS;
        return nullptr;
    }
    return kMemoryClass.open_file(box_of(d)->content, path, mode, e);
}

Faults g_faults;
const FSFileOps* g_memory_ops = nullptr; // the table the memory class gives its files
FSFileOps g_faulty_ops;

int64_t faulty_write(FSFile* f, const void* buf, size_t n) {
    // A negative fail_after_writes never fails. With 2, two writes pass and the third fails; a
    // failed write is not counted.
    if (g_faults.fail_after_writes >= 0 && g_faults.writes >= g_faults.fail_after_writes) {
        errno = ENOSPC;
        return -1;
    }
    ++g_faults.writes;
    return g_memory_ops->write(f, buf, n);
}

int faulty_set_length(FSFile* f, int64_t length) {
    if (g_faults.fail_set_length) {
        errno = ENOSPC;
        return -1;
    }
    return g_memory_ops->set_length(f, length);
}

int faulty_close(FSFile* f) {
    // Read before the close, because the close may free the file on its last reference.
    bool last = f->refs == 1;
    int rc = g_memory_ops->close(f);
    if (last && g_faults.fail_close) {
        errno = EIO;
        return -1;
    }
    return rc;
}

FSFile* faulty_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* e) {
    FSFile* f = kMemoryClass.open_file(d, path, mode, e);
    if (!f) return nullptr;
    // The memory ops table is known only once a file is open, so the replacement table is built
    // from the first file.
    if (!g_memory_ops) {
        g_memory_ops = f->ops;
        g_faulty_ops = *f->ops;
        g_faulty_ops.write = faulty_write;
        g_faulty_ops.set_length = faulty_set_length;
        g_faulty_ops.close = faulty_close;
    }
    f->ops = &g_faulty_ops;
    return f;
}

FSDriver* faulty_mount_path(FSRoot* root, FSDriver* parent, const std::string& path, int mode,
                            const std::string& arg) {
    FSDriver* d = kMemoryClass.mount_path(root, parent, path, mode, arg);
    // Relabelled so that this driver's calls go through the faulty class and its open_file.
    if (d) d->cls = &kFaultyClass;
    return d;
}

FSDriverClass make_faulty() {
    FSDriverClass c = kMemoryClass;
    c.name = "faulty";
    c.mount_path = faulty_mount_path;
    c.open_file = faulty_open_file;
    return c;
}

} // namespace

const FSDriverClass kBoxClass = {
    .capabilities = kCapContainer | kCapStreamWriter | kCapFolders,
    .name = "box",
    .extension = "box",
    .separator = '/',
    .unix_mode = false,
    .release = box_release,
    .mount_file = box_mount_file,
    .stat = box_stat,
    .open_dir = box_open_dir,
    .open_file = box_open_file,
};

int box_drivers_alive() {
    return g_boxes;
}

const FSDriverClass kFaultyClass = make_faulty();

Faults& faults() {
    return g_faults;
}

FSRegistry registry_with(std::initializer_list<const FSDriverClass*> classes) {
    FSRegistry reg;
    reg.classes.push_back(&kHostClass);
    for (const FSDriverClass* c : classes)
        reg.classes.push_back(c);
    return reg;
}

} // namespace tp::test
