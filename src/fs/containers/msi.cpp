// "msi": the streams of Windows Installer databases through libmsi.
//
// The database is opened read-only from its local copy; the members are the rows of the query
// "SELECT * FROM `_Streams`": field 1 is the stream's name, field 2 its data. Opening a member runs
// the query again, fetches rows until the name matches exactly and reads the stream straight from
// the library. Streams carry no times: the entries' times are 0 (not known).
#include <gio/gio.h>
#include <gsf/gsf.h>
#include <libmsi.h>

#include <cerrno>
#include <cstring>

#include "fs/classes.h"
#include "fs/containers/library_container.h"

namespace tp::fs {

namespace {

const unsigned char kCompoundMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
const char kStreamsQuery[] = "SELECT * FROM `_Streams`";

template <class T> struct GObjectRef {
    T* p = nullptr;
    GObjectRef() = default;
    explicit GObjectRef(T* v) : p(v) {}
    GObjectRef(GObjectRef&& o) noexcept : p(o.p) { o.p = nullptr; }
    GObjectRef& operator=(GObjectRef&& o) noexcept {
        std::swap(p, o.p);
        return *this;
    }
    ~GObjectRef() {
        if (p) g_object_unref(p);
    }
    T* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

struct MsiState final : LibraryState {
    using LibraryState::LibraryState;
    GObjectRef<LibmsiDatabase> db;
    std::vector<std::string> names; // the stream names as stored, by tree tag
};

GObjectRef<LibmsiQuery> run_query(LibmsiDatabase* db) {
    GError* error = nullptr;
    GObjectRef<LibmsiQuery> q(libmsi_query_new(db, kStreamsQuery, &error));
    if (q && !libmsi_query_execute(q.get(), nullptr, &error)) q = GObjectRef<LibmsiQuery>();
    g_clear_error(&error);
    return q;
}

GObjectRef<LibmsiRecord> fetch(LibmsiQuery* q) {
    GError* error = nullptr;
    GObjectRef<LibmsiRecord> rec(libmsi_query_fetch(q, &error));
    g_clear_error(&error);
    return rec;
}

std::string record_name(LibmsiRecord* rec) {
    gchar* s = libmsi_record_get_string(rec, 1);
    std::string name = s ? s : "";
    g_free(s);
    return name;
}

// The length of a stream: by seeking where the stream can, else by reading it through.
int64_t stream_length(GInputStream* in) {
    if (G_IS_SEEKABLE(in) && g_seekable_can_seek(G_SEEKABLE(in)) &&
        g_seekable_seek(G_SEEKABLE(in), 0, G_SEEK_END, nullptr, nullptr)) {
        const int64_t n = g_seekable_tell(G_SEEKABLE(in));
        g_seekable_seek(G_SEEKABLE(in), 0, G_SEEK_SET, nullptr, nullptr);
        return n;
    }
    char buf[16384];
    int64_t total = 0;
    for (gssize r; (r = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr)) > 0;)
        total += r;
    return total;
}

// One stream of the database, read from the library.
class MsiStream final : public MemberStream {
  public:
    MsiStream(LibmsiDatabase* db, std::string name) : db_(db), name_(std::move(name)) {}
    bool open() {
        GObjectRef<LibmsiQuery> q = run_query(db_);
        if (!q) return false;
        for (GObjectRef<LibmsiRecord> rec; (rec = fetch(q.get()));) {
            if (record_name(rec.get()) != name_) continue;
            in_ = GObjectRef<GInputStream>(libmsi_record_get_stream(rec.get(), 2));
            record_ = std::move(rec);
            return static_cast<bool>(in_);
        }
        return false;
    }
    int64_t read(void* buf, size_t n) override {
        GError* error = nullptr;
        const gssize r = g_input_stream_read(in_.get(), buf, n, nullptr, &error);
        g_clear_error(&error);
        if (r < 0) errno = EIO;
        return r;
    }
    bool rewind() override { return seek(0) || open(); }
    bool seek(int64_t pos) override {
        return G_IS_SEEKABLE(in_.get()) && g_seekable_can_seek(G_SEEKABLE(in_.get())) &&
               g_seekable_seek(G_SEEKABLE(in_.get()), pos, G_SEEK_SET, nullptr, nullptr);
    }

  private:
    LibmsiDatabase* db_;
    std::string name_;
    GObjectRef<LibmsiRecord> record_;
    GObjectRef<GInputStream> in_;
};

// The class of the compound file's root storage is one libmsi opens (a database, a patch or a
// transform). Asked first because libmsi reports every other compound file as a critical error.
bool installer_class(const std::string& local_path) {
    static const unsigned char kClasses[][16] = {
        {0x84, 0x10, 0x0C, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}, // {000C1084-...}: database
        {0x86, 0x10, 0x0C, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}, // {000C1086-...}: patch
        {0x82, 0x10, 0x0C, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}, // {000C1082-...}: transform
    };
    if (!library_has_magic(local_path, kCompoundMagic, sizeof kCompoundMagic)) return false;
    GError* error = nullptr;
    GsfInput* in = gsf_input_stdio_new(local_path.c_str(), &error);
    g_clear_error(&error);
    GsfInfile* ole = in ? gsf_infile_msole_new(in, &error) : nullptr;
    g_clear_error(&error);
    guint8 id[16] = {};
    const bool have = ole && gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole), id);
    if (ole) g_object_unref(ole);
    if (in) g_object_unref(in);
    for (const auto& c : kClasses)
        if (have && std::memcmp(id, c, sizeof id) == 0) return true;
    return false;
}

LibraryState* msi_open(FSFile* file, const std::string& local_path) {
    if (!installer_class(local_path)) {
        errno = EINVAL;
        return nullptr;
    }
    auto st = std::make_unique<MsiState>(file);
    GError* error = nullptr;
    st->db = GObjectRef<LibmsiDatabase>(
        libmsi_database_new(local_path.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, &error));
    g_clear_error(&error);
    GObjectRef<LibmsiQuery> q = st->db ? run_query(st->db.get()) : GObjectRef<LibmsiQuery>();
    if (!q) {
        errno = EINVAL;
        return nullptr;
    }
    st->tree = std::make_unique<FSEntryTree>(false);
    int64_t index = 0;
    for (GObjectRef<LibmsiRecord> rec; (rec = fetch(q.get()));) {
        FSEntry e;
        e.name = record_name(rec.get());
        st->names.push_back(e.name);
        e.attributes = kAttrArchive;
        GObjectRef<GInputStream> in(libmsi_record_get_stream(rec.get(), 2));
        e.size = in ? stream_length(in.get()) : 0;
        st->tree->add(std::move(e), index++);
    }
    return st.release();
}

FSDriver* msi_mount_file(FSFile* file) {
    return library_mount(&kMsiClass, file, "msi", msi_open);
}

FSDriver* msi_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                         const std::string& argument) {
    return container_mount_path(parent, path, mode, argument, msi_mount_file, nullptr);
}

FSFile* msi_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry*) {
    const FSEntryTree* tree = nullptr;
    const int32_t node = container_tree_file(d, path, mode, &tree);
    if (node < 0) return nullptr;
    const FSTreeNode* n = &tree->node(node);
    MsiState* st = state_of<MsiState>(d);
    auto stream =
        std::make_unique<MsiStream>(st->db.get(), st->names[static_cast<size_t>(st->tree->tag(node))]);
    if (!stream->open()) {
        errno = EIO;
        return nullptr;
    }
    return member_file_new(d, path, n->entry, std::move(stream), n->entry.size);
}

} // namespace

const FSDriverClass kMsiClass = library_class("msi", 0x11, msi_mount_path, msi_mount_file, msi_open_file);

} // namespace tp::fs
