// The helper's reader of OLE compound files (structured storage): libgsf.
//
// Storages are folders and streams are files, named as the storage's enumeration names them
// (libgsf gives UTF-8). A stream is read straight from the library through its own duplicate of
// the stream, so several members can be open at once. Times are the directory entries'
// modification times where the file records one.
#include <gsf/gsf.h>

#include <algorithm>
#include <cerrno>

#include "fs/containers/library_reader.h"

namespace tp::fs {

namespace {

class WinssReader final : public LibraryReader {
  public:
    ~WinssReader() override {
        for (GsfInput* in : streams)
            if (in) g_object_unref(in);
        if (root) g_object_unref(root);
    }
    std::unique_ptr<MemberStream> open_member(int64_t n) override;

    GsfInfile* root = nullptr;
    std::vector<GsfInput*> streams; // by member number (one reference each; nullptr for storages)
};

int64_t modification_time(GsfInput* in) {
    GDateTime* t = gsf_input_get_modtime(in);
    return t ? static_cast<int64_t>(g_date_time_to_unix(t)) : 0;
}

// Adds the children of `storage` under `prefix`; false when the file is damaged.
bool add_children(WinssReader* r, std::vector<LibraryMember>* members, GsfInfile* storage,
                  const std::string& prefix, int depth) {
    if (depth > 64) return false; // a directory that loops into itself
    const int n = gsf_infile_num_children(storage);
    for (int i = 0; i < n; ++i) {
        const char* name = gsf_infile_name_by_index(storage, i);
        GsfInput* child = gsf_infile_child_by_index(storage, i);
        if (!name || !child) {
            if (child) g_object_unref(child);
            return false;
        }
        LibraryMember m;
        m.entry.name = prefix + name;
        m.entry.ctime = m.entry.atime = m.entry.mtime = modification_time(child);
        const bool folder = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
        m.entry.attributes = folder ? kAttrDirectory : kAttrArchive;
        m.entry.size = folder ? 0 : static_cast<int64_t>(gsf_input_size(child));
        const std::string path = m.entry.name;
        members->push_back(std::move(m));
        r->streams.push_back(folder ? nullptr : child);
        if (folder) {
            const bool ok = add_children(r, members, GSF_INFILE(child), path + "/", depth + 1);
            g_object_unref(child);
            if (!ok) return false;
        }
    }
    return true;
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

std::unique_ptr<MemberStream> WinssReader::open_member(int64_t n) {
    GsfInput* in =
        n >= 0 && static_cast<size_t>(n) < streams.size() ? streams[static_cast<size_t>(n)] : nullptr;
    if (!in) {
        errno = ENOENT;
        return nullptr;
    }
    GError* error = nullptr;
    GsfInput* dup = gsf_input_dup(in, &error);
    g_clear_error(&error);
    if (!dup || gsf_input_seek(dup, 0, G_SEEK_SET)) {
        if (dup) g_object_unref(dup);
        errno = EIO;
        return nullptr;
    }
    return std::make_unique<WinssStream>(dup);
}

} // namespace

std::unique_ptr<LibraryReader> open_winss_reader(const std::string& path,
                                                 std::vector<LibraryMember>* members) {
    auto reader = std::make_unique<WinssReader>();
    GError* error = nullptr;
    GsfInput* in = gsf_input_stdio_new(path.c_str(), &error);
    g_clear_error(&error);
    if (in) {
        reader->root = gsf_infile_msole_new(in, &error);
        g_clear_error(&error);
        g_object_unref(in);
    }
    if (!reader->root) {
        errno = EINVAL;
        return nullptr;
    }
    if (!add_children(reader.get(), members, reader->root, "", 0)) {
        errno = EIO;
        return nullptr;
    }
    return reader;
}

} // namespace tp::fs
