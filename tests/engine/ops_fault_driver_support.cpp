/*
 * Wraps a mounted driver in a new driver whose class passes each call through to the wrapped one,
 * except where a shared FaultPlan says to fail. Reads and writes are counted across every file
 * opened through the wrapper and fail with EIO or ENOSPC from the planned count on. Renames fail
 * with EACCES and removes with EPERM when refused. fault_wrap builds a WrapState holding the
 * wrapped driver, the plan and a per-wrapper copy of the class, and each opened file gets a
 * WrapFile with the wrapped file and the same plan. Releasing the last reference frees the wrapper
 * and drops the one reference it took on the wrapped driver.
 */
#include "engine/ops_fault_driver_support.h"
#include "fs/driver_calls.h"

namespace tp::test {

using namespace tp::fs;

namespace {

struct WrapState {
    FSDriver* inner;
    FaultPlan* plan;
    // Kept inside the state so the driver record's class pointer stays valid until w_release
    // deletes the state, and so fault_wrap can change it without touching the shared template.
    FSDriverClass cls; // the wrapper's class, with the wrapped class's capabilities
};

struct WrapFile {
    FSFile* inner;
    FaultPlan* plan;
};

WrapState* ws(FSDriver* d) {
    return static_cast<WrapState*>(d->state);
}
FSDriver* in(FSDriver* d) {
    return ws(d)->inner;
}
WrapFile* wf(FSFile* f) {
    return static_cast<WrapFile*>(f->state);
}
FSFile* fin(FSFile* f) {
    return wf(f)->inner;
}

int w_close(FSFile* f) {
    // A shared handle only drops a reference. The last close shuts the wrapped file first, then
    // frees the wrapper state and record, and returns the wrapped close's result.
    if (--f->refs > 0) return 0;
    int rc = file_close(&wf(f)->inner);
    delete wf(f);
    f->state = nullptr;
    file_free(f);
    return rc;
}
int64_t w_read(FSFile* f, void* buf, size_t n) {
    FaultPlan* p = wf(f)->plan;
    // The counter only advances while a failure point is set. With fail_read_at 3, the first two
    // reads pass through, and the third and every later read fail because the count keeps rising
    // past the point. The plan is shared by all files, so the count spans them.
    if (p->fail_read_at > 0 && ++p->reads >= p->fail_read_at) {
        errno = EIO;
        return -1;
    }
    return fin(f)->ops->read(fin(f), buf, n);
}
int64_t w_write(FSFile* f, const void* buf, size_t n) {
    FaultPlan* p = wf(f)->plan;
    if (p->fail_write_at > 0 && ++p->writes >= p->fail_write_at) {
        errno = ENOSPC;
        return -1;
    }
    int64_t w = fin(f)->ops->write(fin(f), buf, n);
    // Only a write that moved bytes marks the wrapper file as written; injected failures return
    // before this.
    if (w > 0) f->written = true;
    return w;
}
int w_seek(FSFile* f, int64_t offset, int origin) {
    return fin(f)->ops->seek(fin(f), offset, origin);
}
int64_t w_tell(FSFile* f) {
    return fin(f)->ops->tell(fin(f));
}
int w_stat(FSFile* f, FSEntry* out) {
    return fin(f)->ops->stat(fin(f), out);
}
int64_t w_length(FSFile* f) {
    return fin(f)->ops->length(fin(f));
}
int w_path(FSFile* f, std::string* out) {
    return fin(f)->ops->path(fin(f), out);
}
int w_eof(FSFile* f) {
    // Optional inner entries: a missing eof or error reads as 0, and a missing truncate fails with
    // ENOTSUP.
    return fin(f)->ops->eof ? fin(f)->ops->eof(fin(f)) : 0;
}
int w_error(FSFile* f) {
    return fin(f)->ops->error ? fin(f)->ops->error(fin(f)) : 0;
}
int w_truncate(FSFile* f) {
    return fin(f)->ops->truncate ? fin(f)->ops->truncate(fin(f)) : (errno = ENOTSUP, -1);
}

const FSFileOps kWrapFileOps = {
    .close = w_close,
    .read = w_read,
    .write = w_write,
    .seek = w_seek,
    .read_line = nullptr,
    .tell = w_tell,
    .truncate = w_truncate,
    .stat = w_stat,
    .length = w_length,
    .set_length = nullptr,
    .path = w_path,
    .eof = w_eof,
    .copy_from = nullptr,
    .error = w_error,
    .set_time = nullptr,
};

void w_release(FSDriver** slot) {
    FSDriver* d = *slot;
    *slot = nullptr;
    // The caller's slot is cleared first, so it never holds a freed driver. A null slot or a
    // driver still referenced elsewhere stops here.
    if (!d || --d->refs > 0) return;
    WrapState* st = ws(d);
    // Drops the reference fault_wrap took on the wrapped driver.
    driver_release(&st->inner);
    d->state = nullptr;
    driver_free(d);
    delete st; // holds the class the record pointed to
}
int w_type_name(FSDriver* d, std::string* out) {
    return driver_type_name(in(d), out);
}
int w_is_read_only(FSDriver* d) {
    return driver_is_read_only(in(d));
}
int w_make_dir(FSDriver* d, const std::string& path, int64_t time) {
    return driver_make_dir(in(d), path, time);
}
int w_rename(FSDriver* d, const std::string& from, const std::string& to) {
    // The refusal is checked before the wrapped driver is called, so nothing is renamed.
    if (ws(d)->plan->refuse_rename) {
        errno = EACCES;
        return -1;
    }
    return driver_rename(in(d), from, to);
}
int w_remove(FSDriver* d, const std::string& path) {
    if (ws(d)->plan->refuse_remove) {
        errno = EPERM;
        return -1;
    }
    return driver_remove(in(d), path);
}
int w_stat_path(FSDriver* d, const std::string& path, FSEntry* out) {
    return driver_stat(in(d), path, out);
}
int w_set_attr(FSDriver* d, const std::string& path, uint32_t value) {
    return driver_set_attr(in(d), path, value);
}
int w_set_time(FSDriver* d, const std::string& path, int64_t time) {
    return driver_set_time(in(d), path, time);
}
FSDir* w_open_dir(FSDriver* d, const std::string& path) {
    return driver_open_dir(in(d), path);
}
FSFile* w_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* entry) {
    FSFile* inner = driver_open_file(in(d), path, mode, entry);
    if (!inner) return nullptr;
    // The record belongs to the wrapper driver, so its reads and writes come back through w_read
    // and w_write. A failed inner open returns null before any wrapper state is made.
    FSFile* f = file_new(d, &kWrapFileOps, path);
    f->state = new WrapFile{inner, ws(d)->plan};
    return f;
}

// Template copied into each WrapState; fault_wrap replaces its capabilities.
const FSDriverClass kWrapClass = {
    .capabilities = kCapFolders | kCapReserved20 | kCapReserved40,
    .name = "faulty",
    .extension = nullptr,
    .separator = '/',
    .unix_mode = false,
    .mount_path = nullptr,
    .release = w_release,
    .mount_file = nullptr,
    .unmount = nullptr,
    .type_name = w_type_name,
    .is_read_only = w_is_read_only,
    .test = kStubOne,
    .make_dir = w_make_dir,
    .rename = w_rename,
    .remove = w_remove,
    .stat = w_stat_path,
    .set_attr = w_set_attr,
    .info_lines = nullptr,
    .set_time = w_set_time,
    .open_dir = w_open_dir,
    .volume_label = nullptr,
    .free_space = nullptr,
    .extract_all = nullptr,
    .pack = nullptr,
    .list_items = nullptr,
    .open_file = w_open_file,
};

} // namespace

FSDriver* fault_wrap(FSDriver* inner, FaultPlan* plan) {
    auto* st = new WrapState{inner, plan, kWrapClass};
    st->cls.capabilities = inner->cls->capabilities;
    // The wrapper shares the wrapped driver's root and is given its full path.
    FSDriver* d = driver_new(inner->root, &st->cls, nullptr, full_path(inner, "", '/'));
    d->unix_mode = inner->unix_mode;
    // This is the one reference w_release later drops.
    driver_add_ref(inner);
    d->state = st;
    return d;
}

} // namespace tp::test
