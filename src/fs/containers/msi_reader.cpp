// The helper's reader of Windows Installer databases: libmsi.
//
// The database is opened read-only; the members are the rows of the query
// "SELECT * FROM `_Streams`": field 1 is the stream's name, field 2 its data. Opening a member runs
// the query again, fetches rows until the name matches exactly and reads the stream straight from
// the library. Streams carry no times: the entries' times are 0 (not known).
#include <gio/gio.h>
#include <libmsi.h>

#include <cerrno>

#include "fs/containers/library_reader.h"

namespace tp::fs {

namespace {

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

class MsiReader final : public LibraryReader {
  public:
    GObjectRef<LibmsiDatabase> db;
    std::vector<std::string> names; // the stream names as stored, by member number

    std::unique_ptr<MemberStream> open_member(int64_t n) override {
        if (n < 0 || static_cast<size_t>(n) >= names.size()) {
            errno = ENOENT;
            return nullptr;
        }
        auto stream = std::make_unique<MsiStream>(db.get(), names[static_cast<size_t>(n)]);
        if (!stream->open()) {
            errno = EIO;
            return nullptr;
        }
        return stream;
    }
};

} // namespace

std::unique_ptr<LibraryReader> open_msi_reader(const std::string& path, std::vector<LibraryMember>* members) {
    auto reader = std::make_unique<MsiReader>();
    GError* error = nullptr;
    reader->db = GObjectRef<LibmsiDatabase>(
        libmsi_database_new(path.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, &error));
    g_clear_error(&error);
    GObjectRef<LibmsiQuery> q = reader->db ? run_query(reader->db.get()) : GObjectRef<LibmsiQuery>();
    if (!q) {
        errno = EINVAL;
        return nullptr;
    }
    for (GObjectRef<LibmsiRecord> rec; (rec = fetch(q.get()));) {
        LibraryMember m;
        m.entry.name = record_name(rec.get());
        reader->names.push_back(m.entry.name);
        m.entry.attributes = kAttrArchive;
        GObjectRef<GInputStream> in(libmsi_record_get_stream(rec.get(), 2));
        m.entry.size = in ? stream_length(in.get()) : 0;
        members->push_back(std::move(m));
    }
    return reader;
}

} // namespace tp::fs
