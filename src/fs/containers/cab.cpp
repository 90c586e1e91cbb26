// "cab": Microsoft cabinet files through libmspack.
//
// Mounting opens the cabinet from its local copy and lists its files; opening a member extracts
// it into a scratch file under the temporary subfolder "cab" and reads it from there. Names are
// UTF-8 when the file's attributes say so, else code page 437; '\' between folders becomes '/'.
// Times are DOS times in local time. A member that continues in another cabinet of a set cannot
// be extracted (only the one cabinet is opened).
#include <mspack.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "fs/classes.h"
#include "fs/containers/library_container.h"
#include "platform/codepage.h"

namespace tp::fs {

namespace {

struct CabState final : LibraryState {
    using LibraryState::LibraryState;
    ~CabState() override {
        if (cab) decompressor->close(decompressor, cab);
        if (decompressor) mspack_destroy_cab_decompressor(decompressor);
    }
    mscab_decompressor* decompressor = nullptr;
    std::string cab_path; // libmspack keeps this pointer to reopen the cabinet for extraction
    mscabd_cabinet* cab = nullptr;
    std::vector<mscabd_file*> files; // by tree tag
};

CabState* cab_of(FSDriver* d) {
    return state_of<CabState>(d);
}

int64_t cab_time(const mscabd_file* f) {
    std::tm tm{};
    tm.tm_year = f->date_y - 1900;
    tm.tm_mon = f->date_m - 1;
    tm.tm_mday = f->date_d;
    tm.tm_hour = f->time_h;
    tm.tm_min = f->time_m;
    tm.tm_sec = f->time_s;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

std::string cab_name(const mscabd_file* f) {
    std::string name = (f->attribs & MSCAB_ATTRIB_UTF_NAME) ? std::string(f->filename)
                                                            : platform::cp437_to_utf8(f->filename);
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

LibraryState* cab_open(FSFile* file, const std::string& local_path) {
    auto st = std::make_unique<CabState>(file);
    st->decompressor = mspack_create_cab_decompressor(nullptr);
    if (!st->decompressor) {
        errno = ENOMEM;
        return nullptr;
    }
    st->cab_path = local_path;
    st->cab = st->decompressor->open(st->decompressor, st->cab_path.data());
    if (!st->cab) {
        errno = EINVAL;
        return nullptr;
    }
    st->tree = std::make_unique<FSEntryTree>(false);
    for (mscabd_file* f = st->cab->files; f; f = f->next) {
        FSEntry e;
        e.name = cab_name(f);
        // The attribute bits a cabinet shares with Windows; 0x40 (run after extraction) and 0x80
        // (UTF-8 name) are the format's own.
        e.attributes =
            static_cast<uint32_t>(f->attribs) & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
        e.size = f->length;
        e.ctime = e.atime = e.mtime = cab_time(f);
        st->tree->add(std::move(e), static_cast<int64_t>(st->files.size()));
        st->files.push_back(f);
    }
    return st.release();
}

FSDriver* cab_mount_file(FSFile* file) {
    return library_mount(&kCabClass, file, "cab", cab_open);
}

FSDriver* cab_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                         const std::string& argument) {
    return container_mount_path(parent, path, mode, argument, cab_mount_file, nullptr);
}

FSFile* cab_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry*) {
    const FSEntryTree* tree = nullptr;
    const int32_t node = container_tree_file(d, path, mode, &tree);
    if (node < 0) return nullptr;
    const FSTreeNode* n = &tree->node(node);
    CabState* st = cab_of(d);
    mscabd_file* f = st->files[static_cast<size_t>(st->tree->tag(node))];
    const std::string folder = library_scratch_folder(d, "cab");
    if (folder.empty()) return nullptr;
    const std::string name = library_base_name(path);
    const std::string target = folder + "/" + name;
    if (st->decompressor->extract(st->decompressor, f, const_cast<char*>(target.c_str())) != MSPACK_ERR_OK) {
        std::remove(target.c_str());
        std::remove(folder.c_str());
        errno = EIO;
        return nullptr;
    }
    return library_open_extracted(d, path, n->entry, folder, name);
}

} // namespace

const FSDriverClass kCabClass = library_class("cab", 0x15, cab_mount_path, cab_mount_file, cab_open_file);

} // namespace tp::fs
