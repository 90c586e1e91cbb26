// "winss": OLE compound files (structured storage) through libgsf.
//
// Storages are folders and streams are files, named as the storage's enumeration names them
// (libgsf gives UTF-8). A stream is read straight from the library through its own duplicate of
// the stream, so several members can be open at once. Times are the directory entries'
// modification times where the file records one.
#include <gsf/gsf.h>

#include <cerrno>

#include "fs/classes.h"
#include "fs/containers/library_container.h"

namespace tp::fs {

namespace {

const unsigned char kCompoundMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
struct WinssState final : LibraryState {
    using LibraryState::LibraryState;
    ~WinssState() override {
        for (GsfInput* in : streams)
            if (in) g_object_unref(in);
        if (root) g_object_unref(root);
    }
    GsfInfile* root = nullptr;
    std::vector<GsfInput*> streams; // by tree tag (one reference each; nullptr for storages)
};

int64_t modification_time(GsfInput* in) {
    GDateTime* t = gsf_input_get_modtime(in);
    return t ? static_cast<int64_t>(g_date_time_to_unix(t)) : 0;
}

// Adds the children of `storage` under `prefix`; false when the file is damaged.
bool add_children(WinssState* st, GsfInfile* storage, const std::string& prefix, int depth) {
    if (depth > 64) return false; // a directory that loops into itself
    const int n = gsf_infile_num_children(storage);
    for (int i = 0; i < n; ++i) {
        const char* name = gsf_infile_name_by_index(storage, i);
        GsfInput* child = gsf_infile_child_by_index(storage, i);
        if (!name || !child) {
            if (child) g_object_unref(child);
            return false;
        }
        FSEntry e;
        e.name = prefix + name;
        e.ctime = e.atime = e.mtime = modification_time(child);
        const bool folder = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
        e.attributes = folder ? kAttrDirectory : kAttrArchive;
        e.size = folder ? 0 : static_cast<int64_t>(gsf_input_size(child));
        const std::string path = e.name;
        st->tree->add(std::move(e), static_cast<int64_t>(st->streams.size()));
        st->streams.push_back(folder ? nullptr : child);
        if (folder) {
            const bool ok = add_children(st, GSF_INFILE(child), path + "/", depth + 1);
            g_object_unref(child);
            if (!ok) return false;
        }
    }
    return true;
}

LibraryState* winss_open(FSFile* file, const std::string& local_path) {
    if (!library_has_magic(local_path, kCompoundMagic, sizeof kCompoundMagic)) {
        errno = EINVAL;
        return nullptr;
    }
    auto st = std::make_unique<WinssState>(file);
    GError* error = nullptr;
    GsfInput* in = gsf_input_stdio_new(local_path.c_str(), &error);
    g_clear_error(&error);
    if (in) {
        st->root = gsf_infile_msole_new(in, &error);
        g_clear_error(&error);
        g_object_unref(in);
    }
    if (!st->root) {
        errno = EINVAL;
        return nullptr;
    }
    st->tree = std::make_unique<FSEntryTree>(false);
    if (!add_children(st.get(), st->root, "", 0)) {
        errno = EIO;
        return nullptr;
    }
    return st.release();
}

// One stream, read through a duplicate of the library's stream object.
class WinssStream final : public MemberStream {
  public:
    explicit WinssStream(GsfInput* in) : in_(in) {}
    ~WinssStream() override { g_object_unref(in_); }
    int64_t read(void* buf, size_t n) override {
        const gsf_off_t left = gsf_input_remaining(in_);
        const size_t want = static_cast<size_t>(std::min<gsf_off_t>(left, static_cast<gsf_off_t>(n)));
        if (want == 0) return 0;
        if (!gsf_input_read(in_, want, static_cast<guint8*>(buf))) {
            errno = EIO;
            return -1;
        }
        return static_cast<int64_t>(want);
    }
    bool rewind() override { return seek(0); }
    bool seek(int64_t pos) override { return !gsf_input_seek(in_, pos, G_SEEK_SET); }

  private:
    GsfInput* in_;
};

FSDriver* winss_mount_file(FSFile* file) {
    return library_mount(&kWinssClass, file, "winss", winss_open);
}

FSDriver* winss_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                           const std::string& argument) {
    return container_mount_path(parent, path, mode, argument, winss_mount_file, nullptr);
}

FSFile* winss_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry*) {
    const FSEntryTree* tree = nullptr;
    const int32_t node = container_tree_file(d, path, mode, &tree);
    if (node < 0) return nullptr;
    const FSTreeNode* n = &tree->node(node);
    WinssState* st = state_of<WinssState>(d);
    GError* error = nullptr;
    GsfInput* dup = gsf_input_dup(st->streams[static_cast<size_t>(st->tree->tag(node))], &error);
    g_clear_error(&error);
    if (!dup || gsf_input_seek(dup, 0, G_SEEK_SET)) {
        if (dup) g_object_unref(dup);
        errno = EIO;
        return nullptr;
    }
    return member_file_new(d, path, n->entry, std::make_unique<WinssStream>(dup), n->entry.size);
}

} // namespace

const FSDriverClass kWinssClass =
    library_class("winss", 0x11, winss_mount_path, winss_mount_file, winss_open_file);

} // namespace tp::fs
