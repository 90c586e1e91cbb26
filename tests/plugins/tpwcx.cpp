// A small packer plug-in for the tests of the plug-in loader and the wcx class.
//
// Its archive format ("tpw") is trivial: the magic "TPWCX1\n\0", then for every member the name
// length (u32), the name (UTF-8, '/' between folders), the attributes (u32), the modification time
// (i64, seconds since 1970), the size (u64) and the data; all numbers little-endian.
//
// Built several times from this one source (tests/plugins/CMakeLists.txt):
//   TPWCX_ANSI    exports the 8-bit entry set
//   TPWCX_WIDE    exports the wide entry set
//   TPWCX_STREAM  exports the streaming entries UnpackOpenW, UnpackReadW, UnpackCloseW
//   TPWCX_BROKEN  exports OpenArchive alone (the loader must skip it)
// Members and source files whose name is "crash.bin" or "throw.bin" make the plug-in fault or
// throw halfway through writing them, so that the tests can check what the loader contains;
// "kill.bin" kills the process that runs the plug-in.
// TpwcxStats tells the tests how often archives were opened per mode.
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "fs/containers/wcx_interface.h"

// Gives the entry points C linkage and default visibility so the loader can find them by name in
// the shared object.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// All eight bytes are compared, the final NUL included.
const char kMagic[8] = {'T', 'P', 'W', 'C', 'X', '1', '\n', '\0'};
// Result codes returned to the loader; 0 means success throughout.
constexpr int kErrEndArchive = 10, kErrBadArchive = 13, kErrOpen = 15, kErrWrite = 19, kErrAborted = 21;

// Read back through TpwcxStats: opens for listing, opens for extracting, and ConfigurePacker
// calls.
int g_list_opens = 0, g_extract_opens = 0, g_configured = 0;
// What a call works on is kept outside the stack, so that a fault halfway leaks nothing.
std::vector<char> g_buffer;
// Member list, output archive, source folder and current member path of the running PackFiles or
// ProcessFile call.
std::vector<std::string> g_names;
std::string g_packed, g_src, g_path;
// Callbacks set with a null handle, used only while packing.
WcxProcessDataProc g_pack_proc = nullptr;
WcxProcessDataProcW g_pack_proc_w = nullptr;

// One member's header. data_at is the file offset where its data begins, right after the size
// field.
struct Member {
    std::string name;
    uint32_t attr = 0;
    int64_t mtime = 0;
    uint64_t size = 0;
    long data_at = 0;
};

// One open handle: a stream inside the file, the path for arc_name, the member last read by
// read_header, and this handle's extraction callbacks.
struct Archive {
    FILE* f = nullptr;
    std::string path;
    Member current;
    // Tells read_header to skip the current member's data before the next header, and tells
    // process_file whether a member is there to act on.
    bool have_current = false;
    WcxProcessDataProc proc = nullptr;
    WcxProcessDataProcW proc_w = nullptr;
};

// Joins a surrogate pair before encoding. U+1F600 arrives as D83D DE00, gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600, and is written as four bytes. A null pointer gives an empty string.
std::string to_utf8(const char16_t* s) {
    std::string out;
    for (size_t i = 0; s && s[i]; ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The lead byte's high bits give a length of 1 to 4, and code points above U+FFFF become a
// surrogate pair. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. A sequence cut short at the
// end uses only the bytes present.
std::u16string to_utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t c;
        int n;
        if (b < 0x80)
            c = b, n = 1;
        else if ((b & 0xE0) == 0xC0)
            c = b & 0x1F, n = 2;
        else if ((b & 0xF0) == 0xE0)
            c = b & 0x0F, n = 3;
        else
            c = b & 0x07, n = 4;
        for (int k = 1; k < n && i + k < s.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Faults or throws when a member of that name is written.
void misbehave(const std::string& name) {
    // Compared by base name so a crash.bin in any folder triggers it.
    const std::string base = base_name(name);
    if (base == "crash.bin") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (base == "throw.bin") throw std::runtime_error("tpwcx: asked to throw");
    if (base == "kill.bin") raise(SIGKILL); // what no guard in the process can catch
}

// Reads or writes one value's bytes as they lie in memory; get tells whether the whole value was
// read.
template <class T> bool get(FILE* f, T* v) {
    return std::fread(v, sizeof *v, 1, f) == 1;
}
template <class T> void put(FILE* f, T v) {
    std::fwrite(&v, sizeof v, 1, f);
}

// Uses its own stream and closes it; a file shorter than eight bytes fails.
bool has_magic(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char m[8];
    const bool ok = std::fread(m, 1, 8, f) == 8 && std::memcmp(m, kMagic, 8) == 0;
    std::fclose(f);
    return ok;
}

// A file without the magic gets kErrBadArchive before anything is allocated. A file that passes is
// opened again, placed after the magic and counted as a list or extract open. The caller owns the
// Archive until CloseArchive frees it.
Archive* open_archive(const std::string& path, int mode, int32_t* result) {
    if (!has_magic(path)) {
        *result = kErrBadArchive;
        return nullptr;
    }
    auto* a = new Archive;
    a->path = path;
    a->f = std::fopen(path.c_str(), "rb");
    if (!a->f) {
        *result = kErrOpen;
        delete a;
        return nullptr;
    }
    std::fseek(a->f, 8, SEEK_SET);
    (mode == kWcxOpenExtract ? g_extract_opens : g_list_opens)++;
    return a;
}

// Reads the next member's header; 0, kErrEndArchive or kErrBadArchive.
int next_member(FILE* f, Member* m) {
    uint32_t len;
    // Failing to read a length at a member boundary is the normal end; anything short after that
    // is damage.
    if (!get(f, &len)) return kErrEndArchive;
    // A name longer than 4096 bytes is taken as damage rather than read.
    if (len > 4096) return kErrBadArchive;
    m->name.assign(len, '\0');
    if ((len && std::fread(m->name.data(), 1, len, f) != len) || !get(f, &m->attr) || !get(f, &m->mtime) ||
        !get(f, &m->size))
        return kErrBadArchive;
    m->data_at = std::ftell(f);
    return 0;
}

// Packs local time into a DOS word: halved seconds in bits 0-4, minutes in 5-10, hours in 11-15,
// day in 16-20, month in 21-24 and years since 1980 from bit 25. tm_year counts from 1900, hence
// minus 80.
uint32_t dos_time(int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return static_cast<uint32_t>(tm.tm_sec / 2) | static_cast<uint32_t>(tm.tm_min) << 5 |
           static_cast<uint32_t>(tm.tm_hour) << 11 | static_cast<uint32_t>(tm.tm_mday) << 16 |
           static_cast<uint32_t>(tm.tm_mon + 1) << 21 | static_cast<uint32_t>(tm.tm_year - 80) << 25;
}

// Seeks past the previous member's data first, so a member that was skipped or partly read does
// not shift the next header. Fills whichever of the two header forms is given.
int read_header(Archive* a, WcxHeaderData* h, WcxHeaderDataW* hw) {
    if (a->have_current) std::fseek(a->f, a->current.data_at + static_cast<long>(a->current.size), SEEK_SET);
    const int r = next_member(a->f, &a->current);
    a->have_current = r == 0;
    if (r) return r;
    const Member& m = a->current;
    if (h) {
        std::snprintf(h->arc_name, sizeof h->arc_name, "%s", a->path.c_str());
        std::snprintf(h->file_name, sizeof h->file_name, "%s", m.name.c_str());
        h->file_attr = static_cast<int32_t>(m.attr);
        // Packed size equals unpacked size since the format stores data as is.
        h->unp_size = h->pack_size = static_cast<int32_t>(m.size);
        h->file_time = static_cast<int32_t>(dos_time(m.mtime));
    }
    if (hw) {
        const std::u16string name = to_utf16(m.name), arc = to_utf16(a->path);
        // Copies at most 259 UTF-16 units of two bytes each, hence the * 2.
        std::memcpy(hw->file_name, name.data(), std::min<size_t>(name.size(), 259) * 2);
        std::memcpy(hw->arc_name, arc.data(), std::min<size_t>(arc.size(), 259) * 2);
        hw->file_attr = static_cast<int32_t>(m.attr);
        hw->unp_size = hw->pack_size = static_cast<int64_t>(m.size);
        hw->file_time = m.mtime;
    }
    return 0;
}

// Acts on the member read last. Test reads its data whole and extract writes it to dest; any other
// operation does nothing, since the next read_header skips the data anyway.
int process_file(Archive* a, int op, const std::string& dest) {
    if (!a->have_current) return kErrEndArchive;
    const Member& m = a->current;
    if (op == kWcxTest) { // the data must be there whole
        std::fseek(a->f, m.data_at, SEEK_SET);
        g_buffer.resize(m.size + 1);
        return std::fread(g_buffer.data(), 1, m.size, a->f) == m.size ? 0 : kErrBadArchive;
    }
    if (op != kWcxExtract) return 0; // skip: the next read_header moves on
    FILE* out = std::fopen(dest.c_str(), "wb");
    if (!out) return kErrWrite;
    std::fseek(a->f, m.data_at, SEEK_SET);
    g_buffer.resize(m.size + 1);
    const bool ok = std::fread(g_buffer.data(), 1, m.size, a->f) == m.size;
    // Half the data is flushed before misbehave, so a fault leaves a half-written file for the
    // tests; the rest follows only if the call survives.
    std::fwrite(g_buffer.data(), 1, m.size / 2, out);
    std::fflush(out);
    misbehave(m.name);
    std::fwrite(g_buffer.data() + m.size / 2, 1, m.size - m.size / 2, out);
    std::fclose(out);
    // The callback gets the destination and the member's full size after the file is closed.
    if (a->proc) a->proc(const_cast<char*>(dest.c_str()), static_cast<int32_t>(m.size));
    if (a->proc_w) {
        std::u16string d = to_utf16(dest);
        a->proc_w(d.data(), static_cast<int64_t>(m.size));
    }
    return ok ? 0 : kErrBadArchive;
}

// Writes g_packed from g_names under g_src; `report` passes (source path, count) to the
// process-data callback.
template <class Report> int pack(Report report) {
    FILE* out = std::fopen(g_packed.c_str(), "wb");
    if (!out) return kErrOpen;
    std::fwrite(kMagic, 1, 8, out);
    for (const std::string& name : g_names) {
        g_path = g_src + name;
        const std::string& path = g_path;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            std::fclose(out);
            return kErrOpen;
        }
        const bool dir = S_ISDIR(st.st_mode);
        std::vector<char>& data = g_buffer;
        data.clear();
        if (!dir) {
            FILE* in = std::fopen(path.c_str(), "rb");
            if (!in) {
                std::fclose(out);
                return kErrOpen;
            }
            data.resize(static_cast<size_t>(st.st_size));
            const size_t got = std::fread(data.data(), 1, data.size(), in);
            std::fclose(in);
            // A file that shrank since stat is stored with the bytes actually read, and the
            // header's size is written from that count.
            data.resize(got);
        }
        put(out, static_cast<uint32_t>(name.size()));
        std::fwrite(name.data(), 1, name.size(), out);
        // Attribute 0x10 for a folder and 0x20 otherwise; a folder carries no data.
        put(out, static_cast<uint32_t>(dir ? 0x10 : 0x20));
        put(out, static_cast<int64_t>(st.st_mtime));
        put(out, static_cast<uint64_t>(data.size()));
        // An empty vector's data() may be null, so an empty member writes from a literal.
        const char* bytes = data.empty() ? "" : data.data();
        std::fwrite(bytes, 1, data.size() / 2, out);
        std::fflush(out);
        misbehave(name);
        std::fwrite(bytes + data.size() / 2, 1, data.size() - data.size() / 2, out);
        // Folders are never reported to the callback.
        if (!dir && report(path, static_cast<int64_t>(data.size())) == 0) {
            std::fclose(out);
            return kErrAborted;
        }
    }
    // The individual fwrite results are unchecked, so ferror catches a failure along the way, and
    // fclose catches a failing final flush.
    const bool failed = std::ferror(out) != 0; // a write refused on the way (a full disk)
    return std::fclose(out) == 0 && !failed ? 0 : kErrWrite;
}

// The list is NUL-separated and ends with an empty name: "a\0b/c\0\0" gives a and b/c. A null list
// gives none.
std::vector<std::string> split_list(const char* list) {
    std::vector<std::string> names;
    for (const char* p = list; p && *p; p += std::strlen(p) + 1)
        names.emplace_back(p);
    return names;
}

// Same walk for a wide list, each name converted to UTF-8.
std::vector<std::string> split_list(const char16_t* list) {
    std::vector<std::string> names;
    for (const char16_t* p = list; p && *p;) {
        names.push_back(to_utf8(p));
        while (*p)
            ++p;
        ++p;
    }
    return names;
}

} // namespace

// Lets the tests read the counters after driving the plug-in through the loader.
EXPORT void TpwcxStats(int* list_opens, int* extract_opens, int* configured) {
    *list_opens = g_list_opens;
    *extract_opens = g_extract_opens;
    *configured = g_configured;
}

#if defined(TPWCX_ANSI) || defined(TPWCX_BROKEN)
// In the TPWCX_BROKEN build this is the only archive entry exported.
EXPORT void* OpenArchive(WcxOpenArchiveData* d) {
    return open_archive(d->arc_name, d->open_mode, &d->open_result);
}
#endif

#ifdef TPWCX_ANSI
// Frees the Archive made by OpenArchive; the handle is invalid afterwards.
EXPORT int32_t CloseArchive(void* h) {
    auto* a = static_cast<Archive*>(h);
    std::fclose(a->f);
    delete a;
    return 0;
}
EXPORT int32_t ReadHeader(void* h, WcxHeaderData* hd) {
    return read_header(static_cast<Archive*>(h), hd, nullptr);
}
// Joins the optional folder and the name with '/' into g_path, which process_file uses as dest.
EXPORT int32_t ProcessFile(void* h, int32_t op, char* path, char* name) {
    g_path = name ? name : "";
    if (path && *path) g_path = std::string(path) + "/" + g_path;
    return process_file(static_cast<Archive*>(h), op, g_path);
}
EXPORT int32_t GetPackerCaps() {
    return 1 | 4 | 16;
}
EXPORT void GetPackerFileExt(char* ext, int32_t size) {
    std::snprintf(ext, static_cast<size_t>(size), "tpw");
}
// A null handle sets the packing callback; otherwise the callback belongs to that archive's
// extraction.
EXPORT void SetProcessDataProc(void* h, WcxProcessDataProc proc) {
    if (h)
        static_cast<Archive*>(h)->proc = proc;
    else
        g_pack_proc = proc;
}
EXPORT void ConfigurePacker(void*, void*) {
    ++g_configured;
}
// Recognises a file by its magic alone, whatever its name.
EXPORT int32_t CanYouHandleThisFile(char* name) {
    return has_magic(name);
}
// Copies the arguments into the globals that pack reads. Without a callback, packing continues as
// if it returned 1.
EXPORT int32_t PackFiles(char* packed, char*, char* src, char* list, int32_t) {
    g_packed = packed;
    g_src = src;
    g_names = split_list(list);
    return pack([](const std::string& path, int64_t n) {
        return g_pack_proc ? g_pack_proc(const_cast<char*>(path.c_str()), static_cast<int32_t>(n)) : 1;
    });
}
#endif

#ifdef TPWCX_WIDE
// Like the 8-bit entries, but UTF-16 paths are converted to UTF-8 on the way in and headers are
// filled in wide form.
EXPORT void* OpenArchiveW(WcxOpenArchiveDataW* d) {
    return open_archive(to_utf8(d->arc_name), d->open_mode, &d->open_result);
}
EXPORT int32_t CloseArchiveW(void* h) {
    auto* a = static_cast<Archive*>(h);
    std::fclose(a->f);
    delete a;
    return 0;
}
EXPORT int32_t ReadHeaderW(void* h, WcxHeaderDataW* hd) {
    return read_header(static_cast<Archive*>(h), nullptr, hd);
}
EXPORT int32_t ProcessFileW(void* h, int32_t op, char16_t* path, char16_t* name) {
    g_path = name ? to_utf8(name) : "";
    if (path && *path) g_path = to_utf8(path) + "/" + g_path;
    return process_file(static_cast<Archive*>(h), op, g_path);
}
EXPORT int32_t GetPackerCapsW() {
    return 1 | 4;
}
EXPORT void GetPackerFileExtW(char16_t* ext, int32_t size) {
    const char16_t name[] = u"tpw";
    // Copies "tpw" with its terminator, but never more than size units.
    std::memcpy(ext, name, std::min<size_t>(sizeof name, static_cast<size_t>(size) * 2));
}
EXPORT void SetProcessDataProcW(void* h, WcxProcessDataProcW proc) {
    if (h)
        static_cast<Archive*>(h)->proc_w = proc;
    else
        g_pack_proc_w = proc;
}
EXPORT int32_t CanYouHandleThisFileW(char16_t* name) {
    return has_magic(to_utf8(name));
}
EXPORT int32_t PackFilesW(char16_t* packed, char16_t*, char16_t* src, char16_t* list, int32_t) {
    g_packed = to_utf8(packed);
    g_src = to_utf8(src);
    g_names = split_list(list);
    return pack([](const std::string& path, int64_t n) {
        std::u16string p = to_utf16(path);
        return g_pack_proc_w ? g_pack_proc_w(p.data(), n) : 1;
    });
}
#endif

#ifdef TPWCX_STREAM
namespace {
// Reads one member through its own stream, so streaming leaves the Archive's position for
// read_header untouched.
struct Stream {
    FILE* f;
    Member m;
};
} // namespace

// Opens the archive again and walks the headers up to index, skipping earlier members' data.
// Returns null when the file cannot be opened or index runs past the end. The stream is left at
// the chosen member's data.
EXPORT void* UnpackOpenW(void* h, int32_t index, WcxHeaderDataW* hd) {
    auto* a = static_cast<Archive*>(h);
    auto* s = new Stream{std::fopen(a->path.c_str(), "rb"), {}};
    if (!s->f) {
        delete s;
        return nullptr;
    }
    std::fseek(s->f, 8, SEEK_SET);
    for (int i = 0; i <= index; ++i) {
        if (next_member(s->f, &s->m) != 0) {
            std::fclose(s->f);
            delete s;
            return nullptr;
        }
        if (i < index) std::fseek(s->f, static_cast<long>(s->m.size), SEEK_CUR);
    }
    const std::u16string name = to_utf16(s->m.name);
    std::memcpy(hd->file_name, name.data(), std::min<size_t>(name.size(), 259) * 2);
    hd->file_attr = static_cast<int32_t>(s->m.attr);
    hd->unp_size = static_cast<int64_t>(s->m.size);
    hd->file_time = s->m.mtime;
    return s;
}
// The stream holds no end mark, so the member ends unp_size bytes from UnpackOpenW's position.
// misbehave runs before every read.
EXPORT int64_t UnpackReadW(void* stream, void* buffer, int64_t size) {
    auto* s = static_cast<Stream*>(stream);
    misbehave(s->m.name);
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(size), s->f));
}
// Takes the pointer's address so it can null the caller's copy after freeing the stream.
EXPORT void UnpackCloseW(void** stream) {
    auto* s = static_cast<Stream*>(*stream);
    std::fclose(s->f);
    delete s;
    *stream = nullptr;
}
#endif
