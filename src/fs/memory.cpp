// The class "memory": a file system held in memory, in the Windows layout. Never registered: code
// mounts it directly (a scratch image, tests). Each mount starts empty and lives until its last
// reference goes.
#include <algorithm>
#include <ctime>
#include <map>
#include <memory>

#include "fs/classes.h"

namespace tp::fs {

namespace {

// A node is a file or a folder by `dir`: only files use `data` and only folders use `children`.
// The std::map keeps names in byte order, so listings come out sorted and name lookup is
// case-sensitive. Nodes are shared pointers, so an open file and a folder can hold the same node.
struct MemNode {
    bool dir = false;
    uint32_t attributes = 0;
    int64_t ctime = 0, atime = 0, mtime = 0;
    std::string data;                                         // a file's content
    std::map<std::string, std::shared_ptr<MemNode>> children; // a folder's entries
};
using NodePtr = std::shared_ptr<MemNode>;

// The per-mount record behind FSDriver::state. mem_mount_path creates its root folder node, and
// mem_release deletes the record when the last reference goes.
struct MemState {
    NodePtr root;
};

// An open file keeps its node alive, so a reader still sees the content after the name is
// removed or replaced by a new file.
struct MemFile {
    NodePtr node;
    int64_t pos = 0;
    // at_end is set only when a read or read_line finds the position at or past the end, and a
    // seek clears it. eof therefore reports what the last read met, not where the position is.
    bool at_end = false;
};

// A snapshot of a folder's entries taken by mem_open_dir: later changes to the folder are not
// seen. `next` indexes the entry to hand out.
struct MemDir {
    std::vector<FSEntry> entries;
    size_t next = 0;
};

// Whole seconds since 1970, stamped on new nodes and on each write.
int64_t now() {
    return static_cast<int64_t>(time(nullptr));
}

NodePtr root_of(FSDriver* d) {
    return static_cast<MemState*>(d->state)->root;
}

// Splits on '/' and drops empty and "." parts, so "/a//./b/" gives {"a", "b"}, and "" or "/" gives
// none, which means the root. ".." stays as an ordinary name.
std::vector<std::string> parts_of(const std::string& path) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (!part.empty() && part != ".") out.push_back(part);
        i = j + 1;
    }
    return out;
}

// Walks from the root one part at a time. It answers ENOTDIR when a file is met before the last
// part and ENOENT when a name is missing; an empty path answers the root itself.
NodePtr find(FSDriver* d, const std::string& path) {
    NodePtr n = root_of(d);
    for (const auto& part : parts_of(path)) {
        if (!n->dir) {
            errno = ENOTDIR;
            return nullptr;
        }
        auto it = n->children.find(part);
        if (it == n->children.end()) {
            errno = ENOENT;
            return nullptr;
        }
        n = it->second;
    }
    return n;
}

// The folder that holds `path` and the last name of it; fails when there is no such folder or
// the path names the root.
NodePtr find_parent(FSDriver* d, const std::string& path, std::string* name) {
    std::vector<std::string> parts = parts_of(path);
    // The root has no holder, so an empty or "/" path answers EBUSY.
    if (parts.empty()) {
        errno = EBUSY;
        return nullptr;
    }
    *name = parts.back();
    NodePtr n = root_of(d);
    // Only the parts before the last are walked. A file met on the way has no children, so the
    // walk ends in ENOENT there; only the final holder is checked for being a folder.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = n->children.find(parts[i]);
        if (it == n->children.end()) {
            errno = ENOENT;
            return nullptr;
        }
        n = it->second;
    }
    if (!n->dir) {
        errno = ENOTDIR;
        return nullptr;
    }
    return n;
}

// Starts from a blank FSEntry so nothing from an earlier use survives. The directory bit follows
// `dir` whatever the stored attributes say, and folders report size 0.
void fill_entry(const MemNode& n, const std::string& name, FSEntry* e) {
    *e = FSEntry{};
    e->attributes = n.dir ? (n.attributes | kAttrDirectory) : (n.attributes & ~kAttrDirectory);
    e->size = n.dir ? 0 : static_cast<int64_t>(n.data.size());
    e->ctime = n.ctime;
    e->atime = n.atime;
    e->mtime = n.mtime;
    e->name = name;
}

// All three times start at the current second; callers that are given a time overwrite them
// afterwards.
NodePtr new_node(bool dir) {
    auto n = std::make_shared<MemNode>();
    n->dir = dir;
    n->ctime = n->atime = n->mtime = now();
    return n;
}

// ----- file objects

MemFile* mem_file(FSFile* f) {
    return static_cast<MemFile*>(f->state);
}

int mem_file_close(FSFile* f) {
    // Only the last close of a shared file object finishes it; earlier closes just drop a
    // reference.
    if (--f->refs > 0) return 0;
    MemFile* mf = mem_file(f);
    // Once the file was opened for writing or changed, the entry given at open is applied here,
    // after all writes, so mem_file_write's now() does not overwrite its mtime. Its attributes,
    // converted to the Windows layout, replace the node's; zero times keep the node's own.
    if (f->written) {
        MemNode& n = *mf->node;
        if (f->has_pending) {
            FSEntry e = convert_entry(f->pending, false);
            n.attributes = e.attributes & ~kAttrDirectory;
            if (e.mtime > 0) n.mtime = e.mtime;
            if (e.atime > 0) n.atime = e.atime;
            if (e.ctime > 0) n.ctime = e.ctime;
        }
        driver_notify_change(f->driver, f->path);
    }
    // The MemFile goes first, then file_free drops the file's driver reference. The node lives on
    // while a folder or another open file still holds it.
    delete mf;
    file_free(f);
    return 0;
}

int64_t mem_file_read(FSFile* f, void* buf, size_t count) {
    MemFile* mf = mem_file(f);
    const std::string& data = mf->node->data;
    // Reading at or past the end, including after a seek beyond it, answers 0 and marks end of
    // file.
    if (mf->pos >= static_cast<int64_t>(data.size())) {
        mf->at_end = true;
        return 0;
    }
    // For 10 bytes at pos 8 with count 4, n is 2 and pos becomes 10.
    size_t n = std::min(count, data.size() - static_cast<size_t>(mf->pos));
    std::copy_n(data.data() + mf->pos, n, static_cast<char*>(buf));
    mf->pos += static_cast<int64_t>(n);
    return static_cast<int64_t>(n);
}

int64_t mem_file_write(FSFile* f, const void* buf, size_t count) {
    MemFile* mf = mem_file(f);
    std::string& data = mf->node->data;
    // Writing past the end grows the string, and resize fills any gap left by a seek beyond the
    // end with zero bytes. For size 4, pos 6 and count 2, the size becomes 8 with bytes 4 and 5
    // zero.
    size_t end = static_cast<size_t>(mf->pos) + count;
    if (data.size() < end) data.resize(end);
    std::copy_n(static_cast<const char*>(buf), count, data.data() + mf->pos);
    mf->pos = static_cast<int64_t>(end);
    // Each write stamps mtime and reports a change, so watchers hear of every chunk, not only the
    // close.
    mf->node->mtime = now();
    f->written = true;
    driver_notify_change(f->driver, f->path);
    return static_cast<int64_t>(count);
}

int mem_file_seek(FSFile* f, int64_t offset, int origin) {
    MemFile* mf = mem_file(f);
    // An unknown origin gives base -1 and so EINVAL, as does any target before 0. A target past
    // the end is allowed.
    int64_t base = origin == kSeekSet   ? 0
                   : origin == kSeekCur ? mf->pos
                   : origin == kSeekEnd ? static_cast<int64_t>(mf->node->data.size())
                                        : -1;
    if (base < 0 || base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    mf->pos = base + offset;
    mf->at_end = false;
    return 0;
}

int mem_file_read_line(FSFile* f, std::string* line) {
    MemFile* mf = mem_file(f);
    const std::string& data = mf->node->data;
    line->clear();
    if (mf->pos >= static_cast<int64_t>(data.size())) {
        mf->at_end = true;
        return -1;
    }
    size_t start = static_cast<size_t>(mf->pos);
    // Lines end at '\n' and a '\r' just before it is dropped, so "ab\r\ncd" reads "ab" and then
    // "cd". A last line without '\n' is still returned; -1 comes only once nothing is left.
    size_t nl = data.find('\n', start);
    size_t end = nl == std::string::npos ? data.size() : nl;
    line->assign(data, start, end - start);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    mf->pos = static_cast<int64_t>(nl == std::string::npos ? data.size() : nl + 1);
    return 0;
}

int64_t mem_file_tell(FSFile* f) {
    return mem_file(f)->pos;
}

int mem_file_truncate(FSFile* f) {
    MemFile* mf = mem_file(f);
    // Cuts the content at the current position; a position past the end grows it with zero bytes
    // instead.
    mf->node->data.resize(static_cast<size_t>(mf->pos));
    f->written = true;
    return 0;
}

int mem_file_stat(FSFile* f, FSEntry* out) {
    // The node has no name of its own, so the name is the cleaned path after its last '/', or all
    // of it for a top-level file.
    fill_entry(*mem_file(f)->node, f->path.substr(f->path.find_last_of('/') + 1), out);
    return 0;
}

int64_t mem_file_length(FSFile* f) {
    return static_cast<int64_t>(mem_file(f)->node->data.size());
}

int mem_file_set_length(FSFile* f, int64_t length) {
    if (length < 0) {
        errno = EINVAL;
        return -1;
    }
    mem_file(f)->node->data.resize(static_cast<size_t>(length));
    f->written = true;
    return 0;
}

int mem_file_path(FSFile* f, std::string* out) {
    *out = f->path;
    return 0;
}

int mem_file_eof(FSFile* f) {
    return mem_file(f)->at_end ? 1 : 0;
}

int mem_file_set_time(FSFile* f, int64_t time) {
    MemNode& n = *mem_file(f)->node;
    // kTimeAllOnes means the current time. ctime is left as it was.
    n.mtime = n.atime = time == kTimeAllOnes ? now() : time;
    return 0;
}

const FSFileOps kMemFileOps = {
    .close = mem_file_close,
    .read = mem_file_read,
    .write = mem_file_write,
    .seek = mem_file_seek,
    .read_line = mem_file_read_line,
    .tell = mem_file_tell,
    .truncate = mem_file_truncate,
    .stat = mem_file_stat,
    .length = mem_file_length,
    .set_length = mem_file_set_length,
    .path = mem_file_path,
    .eof = mem_file_eof,
    .copy_from = nullptr,
    .error = kStubZero,
    .set_time = mem_file_set_time,
    .unused = nullptr,
};

// ----- directory enumerators

int mem_dir_next(FSDir* d, FSEntry* out) {
    auto* md = static_cast<MemDir*>(d->state);
    // 1 marks the end of the listing; 0 means an entry was copied to out.
    if (md->next >= md->entries.size()) return 1;
    *out = md->entries[md->next++];
    return 0;
}

void mem_dir_close(FSDir* d) {
    delete static_cast<MemDir*>(d->state);
    dir_free(d);
}

const FSDirOps kMemDirOps = {.next = mem_dir_next, .close = mem_dir_close};

// ----- class operations

FSDriver* mem_mount_path(FSRoot* root, FSDriver* parent, const std::string& path, int, const std::string&) {
    FSDriver* d = driver_new(root, &kMemoryClass, parent, path);
    // Every mount begins with its own empty root folder, so mounts share nothing.
    d->state = new MemState{new_node(true)};
    return d;
}

void mem_release(FSDriver** slot) {
    // The slot is cleared first, so the caller's pointer never dangles. The state is freed only
    // when the count reaches zero, and driver_free then drops the parent.
    FSDriver* d = *slot;
    *slot = nullptr;
    if (!d || --d->refs > 0) return;
    delete static_cast<MemState*>(d->state);
    driver_free(d);
}

int mem_type_name(FSDriver*, std::string* out) {
    *out = kMemoryClass.name;
    // Answers the length of the name written.
    return static_cast<int>(out->size());
}

int mem_make_dir(FSDriver* d, const std::string& path, int64_t time) {
    std::string name;
    NodePtr parent = find_parent(d, path, &name);
    if (!parent) return -1;
    if (parent->children.count(name)) {
        errno = EEXIST;
        return -1;
    }
    NodePtr n = new_node(true);
    // With kTimeAllOnes the node keeps now() from new_node; any other value sets all three times.
    if (time != kTimeAllOnes) n->ctime = n->atime = n->mtime = time;
    parent->children[name] = n;
    driver_notify_change(d, path);
    return 0;
}

// True when `node` is the folder itself or lies anywhere below it; only child folders are
// searched.
bool contains(const NodePtr& folder, const MemNode* node) {
    if (folder.get() == node) return true;
    for (const auto& [name, child] : folder->children)
        if (child->dir && contains(child, node)) return true;
    return false;
}

int mem_rename(FSDriver* d, const std::string& from, const std::string& to) {
    std::string from_name, to_name;
    NodePtr from_parent = find_parent(d, from, &from_name);
    // The target's holder is looked up only when the source's was found, so errno reports the
    // first failure.
    NodePtr to_parent = from_parent ? find_parent(d, to, &to_name) : nullptr;
    if (!to_parent) return -1;
    auto it = from_parent->children.find(from_name);
    if (it == from_parent->children.end()) {
        errno = ENOENT;
        return -1;
    }
    NodePtr node = it->second;
    // An existing target, file or folder, is never replaced.
    if (to_parent->children.count(to_name)) {
        errno = EEXIST;
        return -1;
    }
    // A folder moved into itself or below it would leave the root's tree. For "a" to "a/b/c", the
    // target holder a/b lies within a, so the answer is EINVAL.
    if (node->dir && contains(node, to_parent.get())) {
        errno = EINVAL;
        return -1;
    }
    // The node itself is moved, so files open on it keep working with the same content.
    from_parent->children.erase(it);
    to_parent->children[to_name] = node;
    driver_notify_change(d, from);
    driver_notify_change(d, to);
    return 0;
}

int mem_remove(FSDriver* d, const std::string& path) {
    std::string name;
    NodePtr parent = find_parent(d, path, &name);
    if (!parent) return -1;
    auto it = parent->children.find(name);
    if (it == parent->children.end()) {
        errno = ENOENT;
        return -1;
    }
    // Only empty folders may be removed. A removed file stays readable through files still open on
    // it.
    if (it->second->dir && !it->second->children.empty()) {
        errno = ENOTEMPTY;
        return -1;
    }
    parent->children.erase(it);
    driver_notify_change(d, path);
    return 0;
}

int mem_stat(FSDriver* d, const std::string& path, FSEntry* out) {
    NodePtr n = find(d, path);
    if (!n) return -1;
    if (out) {
        std::vector<std::string> parts = parts_of(path);
        // The root has no name part, so it reports the driver's mount path as its name.
        fill_entry(*n, parts.empty() ? d->path : parts.back(), out);
    }
    return 0;
}

int mem_set_attr(FSDriver* d, const std::string& path, uint32_t value) {
    NodePtr n = find(d, path);
    if (!n) return -1;
    // The directory bit is never stored; fill_entry derives it from the node kind.
    n->attributes = value & ~kAttrDirectory;
    driver_notify_change(d, path);
    return 0;
}

int mem_set_time(FSDriver* d, const std::string& path, int64_t time) {
    NodePtr n = find(d, path);
    if (!n) return -1;
    n->mtime = n->atime = time == kTimeAllOnes ? now() : time;
    driver_notify_change(d, path);
    return 0;
}

FSDir* mem_open_dir(FSDriver* d, const std::string& path) {
    NodePtr n = find(d, path);
    if (!n) return nullptr;
    if (!n->dir) {
        errno = ENOTDIR;
        return nullptr;
    }
    auto* md = new MemDir;
    // Entries are copied now, in the map's name order, so the enumerator never touches live nodes.
    for (const auto& [name, child] : n->children) {
        md->entries.emplace_back();
        fill_entry(*child, name, &md->entries.back());
    }
    FSDir* out = dir_new(d, &kMemDirOps, path);
    out->state = md;
    return out;
}

// Volumes of this class have no label: always an empty string and 0.
int mem_volume_label(FSDriver*, std::string* out) {
    out->clear();
    return 0;
}

FSFile* mem_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* entry) {
    // A read-only mode, or any mode with kOpenExisting, needs an existing file node. Every other
    // mode makes a fresh empty node under the name and replaces any file there; readers still open
    // on the old node keep its content.
    bool read_only = (mode & kOpenRead) && !(mode & kOpenWrite);
    NodePtr node;
    if (read_only || (mode & kOpenExisting)) {
        node = find(d, path);
        if (!node) return nullptr;
        if (node->dir) {
            errno = EISDIR;
            return nullptr;
        }
    } else {
        std::string name;
        NodePtr parent = find_parent(d, path, &name);
        if (!parent) return nullptr;
        auto it = parent->children.find(name);
        // A folder is never replaced by a file.
        if (it != parent->children.end() && it->second->dir) {
            errno = EISDIR;
            return nullptr;
        }
        node = new_node(false);
        parent->children[name] = node;
    }
    // The stored path is rebuilt from the parts, so "/a//b" is kept as "a/b". mem_file_stat and
    // the change notices use this form.
    std::vector<std::string> parts = parts_of(path);
    std::string clean;
    for (const auto& p : parts)
        clean = clean.empty() ? p : clean + "/" + p;
    FSFile* f = file_new(d, &kMemFileOps, clean);
    f->state = new MemFile{node};
    // Opening for writing counts as a change at once, so the close applies a pending entry and
    // reports the change even if nothing is written.
    f->written = !read_only;
    if (entry) {
        f->has_pending = true;
        f->pending = *entry;
    }
    if (f->written) driver_notify_change(d, clean);
    return f;
}

} // namespace

// The operations set to nullptr here (mounting a file, unmount, free space, extracting, packing,
// listing items) are not offered by this class.
const FSDriverClass kMemoryClass = {
    .capabilities = kCapFolders | kCapReserved20 | kCapReserved40,
    .name = "memory",
    .extension = nullptr,
    .separator = '/',
    .unix_mode = false,
    .mount_path = mem_mount_path,
    .release = mem_release,
    .mount_file = nullptr,
    .unmount = nullptr,
    .type_name = mem_type_name,
    .is_read_only = kStubZero,
    .test = kStubOne,
    .make_dir = mem_make_dir,
    .rename = mem_rename,
    .remove = mem_remove,
    .stat = mem_stat,
    .set_attr = mem_set_attr,
    .info_lines = kStubZero,
    .set_time = mem_set_time,
    .open_dir = mem_open_dir,
    .volume_label = mem_volume_label,
    .free_space = nullptr,
    .extract_all = nullptr,
    .pack = nullptr,
    .list_items = nullptr,
    .open_file = mem_open_file,
};

} // namespace tp::fs
