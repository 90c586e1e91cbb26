/*
 * Loads packer plug-ins from shared objects into a process-wide list and drives them to list,
 * test, extract and pack archives. Every call into a plug-in goes through guarded, which catches
 * C++ exceptions and, through signal handlers and a thread-local jump buffer, fatal signals. A
 * plug-in that fails this way is marked broken, refused afterwards, and kept loaded in a graveyard
 * instead of being unloaded. WcxArchive keeps a listing handle and a separate extraction handle
 * that reads forward through members and is reopened when an earlier member is asked for. Packing
 * writes into a scratch folder beside the target and renames the finished archive over it.
 */
#include "fs/containers/wcx_plugin.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "fs/path_rules.h"
#include "platform/codepage.h"

namespace tp::fs {

// One loaded shared object and its entry points; each pointer stays null when the symbol is
// absent. wide is true only when all four wide core calls exist, and then the wide set is used for
// listing, extraction and packing.
struct WcxPlugin {
    void* lib = nullptr;
    std::string path;
    std::string file_name;
    std::string extension;
    bool wide = false;
    bool broken = false;
    std::vector<void*> abandoned; // handles that were open when it broke: they can no longer be closed

    WcxOpenArchiveFn open = nullptr;
    WcxCloseArchiveFn close = nullptr;
    WcxReadHeaderFn read_header = nullptr;
    WcxProcessFileFn process_file = nullptr;
    WcxGetPackerCapsFn caps = nullptr;
    WcxGetPackerFileExtFn file_ext = nullptr;
    WcxSetProcessDataProcFn set_proc = nullptr;
    WcxConfigurePackerFn configure = nullptr;
    WcxCanYouHandleThisFileFn can_handle = nullptr;
    WcxPackFilesFn pack = nullptr;

    WcxOpenArchiveWFn open_w = nullptr;
    WcxCloseArchiveFn close_w = nullptr;
    WcxReadHeaderWFn read_header_w = nullptr;
    WcxProcessFileWFn process_file_w = nullptr;
    WcxGetPackerCapsFn caps_w = nullptr;
    WcxGetPackerFileExtWFn file_ext_w = nullptr;
    WcxSetProcessDataProcWFn set_proc_w = nullptr;
    WcxConfigurePackerFn configure_w = nullptr;
    WcxCanYouHandleThisFileWFn can_handle_w = nullptr;
    WcxPackFilesWFn pack_w = nullptr;
    WcxUnpackOpenWFn unpack_open_w = nullptr;
    WcxUnpackCloseWFn unpack_close_w = nullptr;
    WcxUnpackReadWFn unpack_read_w = nullptr;
};

namespace {

// Function-local static built on first use; its order is load order, which wcx_find_extension and
// WcxArchive::open scan, so the first match wins.
std::vector<std::unique_ptr<WcxPlugin>>& plugins() {
    static std::vector<std::unique_ptr<WcxPlugin>> list;
    return list;
}

// Broken plug-ins stay loaded for the life of the process, with what they held (never destroyed,
// not even at exit: their state is not theirs to free any more).
std::vector<std::unique_ptr<WcxPlugin>>& graveyard() {
    static auto* list = new std::vector<std::unique_ptr<WcxPlugin>>;
    return *list;
}

// Unsynchronised process-wide switch; extract picks extract_stream only when it is set, the
// plug-in is wide and it exports UnpackOpenW.
bool g_streaming = false;

// ---------------------------------------------------------------------------------------------
// Containment of plug-in calls. A fault on a thread that is inside a guarded call jumps back to
// the guard; any other fault goes to the handler that was installed before ours.

const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Indexed by signal number; filled once by install_fault_handlers and read only by on_fault.
struct sigaction g_previous[NSIG];
// Per thread, so a fault on one thread never jumps into a guard set up on another; null outside
// guarded calls.
thread_local sigjmp_buf* t_guard = nullptr;

void on_fault(int sig, siginfo_t* info, void* context) {
    // The guard is cleared before the jump, so a second fault before guarded restores the outer
    // guard is not sent to a buffer already used.
    if (sigjmp_buf* jump = t_guard) {
        t_guard = nullptr;
        siglongjmp(*jump, sig);
    }
    // Not ours: put the earlier disposition back. A synchronous fault then recurs under it when
    // the faulting instruction runs again; abort() raises its signal once more by itself.
    const struct sigaction& prev = g_previous[sig];
    // A previous three-argument handler is called in place with the same arguments instead of
    // being reinstalled.
    if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
        prev.sa_sigaction(sig, info, context);
        return;
    }
    sigaction(sig, &prev, nullptr);
}

// The handlers are installed once per process; the alternate stack is set up once per thread,
// tracked by alt_stack being non-null after the first call.
void install_fault_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = on_fault;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        for (int sig : kFaultSignals)
            sigaction(sig, &sa, &g_previous[sig]);
    });
    // A plug-in that overflows its stack faults with no stack left to run the handler on.
    thread_local std::unique_ptr<char[]> alt_stack;
    if (!alt_stack) {
        stack_t current{};
        // Only a thread with no alternate stack gets one, so a stack installed by other code is
        // left in place.
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
            constexpr size_t kSize = 64 * 1024;
            alt_stack.reset(new char[kSize]);
            stack_t ss{};
            ss.ss_sp = alt_stack.get();
            ss.ss_size = kSize;
            sigaltstack(&ss, nullptr);
        } else {
            // The one-byte block only marks this thread as handled; it is never installed.
            alt_stack.reset(new char[1]); // the thread has one already
        }
    }
}

// Turns any C++ exception from f into false, so no exception leaves the guard; a normal return is
// true.
template <class F> [[gnu::noinline]] bool run_catching(F& f) {
    try {
        f();
        return true;
    } catch (...) {
        return false;
    }
}

// Runs one call into a plug-in. false (errno EIO) when it threw or faulted; the plug-in is then
// marked broken and refused from here on.
template <class F> bool guarded(WcxPlugin* p, F&& f) {
    // A broken plug-in is never entered again; callers see EIO without the call being made.
    if (p->broken) {
        errno = EIO;
        return false;
    }
    install_fault_handlers();
    // sigsetjmp with a nonzero second argument saves the signal mask, so the jump out of the
    // handler also unblocks the signal being handled.
    sigjmp_buf jump;
    // Saved so a guard nested inside another puts the enclosing buffer back on every exit path.
    sigjmp_buf* const outer = t_guard;
    if (sigsetjmp(jump, 1) != 0) {
        t_guard = outer;
        p->broken = true;
        errno = EIO;
        return false;
    }
    t_guard = &jump;
    const bool ok = run_catching(f);
    t_guard = outer;
    if (!ok) {
        p->broken = true;
        errno = EIO;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Progress reports. The callback has no user data, so the pack that runs on this thread is found
// through a thread-local pointer; outside a pack every report answers 1.

struct PackContext {
    const WcxPackReport* report;
    bool cancelled = false;
};
// Set by wcx_pack only for the duration of the PackFiles call; null everywhere else, so reports
// from listing or extraction answer 1.
thread_local PackContext* t_pack = nullptr;

// A 0 answer, or an exception from the report, sets cancelled so wcx_pack reports ECANCELED rather
// than EIO.
int report_progress(const std::string& name, int64_t count) {
    PackContext* ctx = t_pack;
    if (!ctx) return 1;
    int answer = 0;
    try {
        answer = (*ctx->report)(name, count);
    } catch (...) {
        answer = 0; // nothing may unwind through the plug-in's frames
    }
    if (answer == 0) ctx->cancelled = true;
    return answer;
}

// The 8-bit set already carries UTF-8, so the name is passed on as is; a null name becomes empty.
int process_data(char* name, int32_t size) {
    return report_progress(name ? std::string(name) : std::string(), size);
}

int process_data_w(char16_t* name, int64_t size) {
    // SIZE_MAX puts no bound on the scan; conversion stops at the first zero unit.
    return report_progress(name ? wcx_utf16_to_utf8(name, SIZE_MAX) : std::string(), size);
}

// ---------------------------------------------------------------------------------------------

template <class T> void lookup(void* lib, const char* name, T* out) {
    *out = reinterpret_cast<T>(dlsym(lib, name));
}

// The length test rejects a name that is only ".wcx"; "zip.wcx" passes, with the suffix compared
// through compare_paths.
bool ends_with_wcx(const std::string& name) {
    return name.size() > 4 && compare_paths(name.substr(name.size() - 4), ".wcx", false) == 0;
}

// RTLD_NOW resolves every symbol at load time, so a plug-in with a missing dependency fails here
// rather than in the middle of a call. Every entry point is looked up; optional ones stay null.
std::unique_ptr<WcxPlugin> load_one(const std::string& path, const std::string& file_name) {
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    auto p = std::make_unique<WcxPlugin>();
    p->lib = lib;
    p->path = path;
    p->file_name = file_name;
    lookup(lib, "OpenArchive", &p->open);
    lookup(lib, "CloseArchive", &p->close);
    lookup(lib, "ReadHeader", &p->read_header);
    lookup(lib, "ProcessFile", &p->process_file);
    lookup(lib, "GetPackerCaps", &p->caps);
    lookup(lib, "GetPackerFileExt", &p->file_ext);
    lookup(lib, "SetProcessDataProc", &p->set_proc);
    lookup(lib, "ConfigurePacker", &p->configure);
    lookup(lib, "CanYouHandleThisFile", &p->can_handle);
    lookup(lib, "PackFiles", &p->pack);
    lookup(lib, "OpenArchiveW", &p->open_w);
    lookup(lib, "CloseArchiveW", &p->close_w);
    lookup(lib, "ReadHeaderW", &p->read_header_w);
    lookup(lib, "ProcessFileW", &p->process_file_w);
    lookup(lib, "GetPackerCapsW", &p->caps_w);
    lookup(lib, "GetPackerFileExtW", &p->file_ext_w);
    lookup(lib, "SetProcessDataProcW", &p->set_proc_w);
    lookup(lib, "ConfigurePackerW", &p->configure_w);
    lookup(lib, "CanYouHandleThisFileW", &p->can_handle_w);
    lookup(lib, "PackFilesW", &p->pack_w);
    lookup(lib, "UnpackOpenW", &p->unpack_open_w);
    lookup(lib, "UnpackCloseW", &p->unpack_close_w);
    lookup(lib, "UnpackReadW", &p->unpack_read_w);

    // Neither a complete wide set nor a complete 8-bit set means the library is unusable and is
    // unloaded.
    p->wide = p->open_w && p->close_w && p->read_header_w && p->process_file_w;
    if (!p->wide && !(p->open && p->close && p->read_header && p->process_file)) {
        dlclose(lib);
        return nullptr;
    }
    // The buffers are zeroed, so a plug-in that writes nothing leaves an empty extension, which
    // falls back to the file name below.
    if (p->wide && p->file_ext_w) {
        char16_t buf[260] = {};
        if (guarded(p.get(), [&] { p->file_ext_w(buf, 260); })) p->extension = wcx_utf16_to_utf8(buf, 260);
    } else if (!p->wide && p->file_ext) {
        char buf[260] = {};
        if (guarded(p.get(), [&] { p->file_ext(buf, 260); }))
            p->extension.assign(buf, strnlen(buf, sizeof buf));
    }
    // A plug-in that already faulted while naming its extension is unloaded here and never listed.
    if (p->broken) {
        dlclose(lib);
        return nullptr;
    }
    // A leading dot is dropped; with no extension at all, "zip.wcx" yields "zip" by cutting the
    // last four characters.
    if (!p->extension.empty() && p->extension[0] == '.') p->extension.erase(0, 1);
    if (p->extension.empty()) p->extension = file_name.substr(0, file_name.size() - 4);
    return p;
}

// Opens an archive handle and installs the progress callback on it. nullptr (errno set) on failure.
void* open_handle(WcxPlugin* p, const std::string& path, int32_t mode) {
    // The comment buffers use the sizes the record notes give; whatever the plug-in writes into
    // them is discarded.
    void* handle = nullptr;
    if (p->wide) {
        std::u16string name;
        if (!wcx_utf8_to_utf16(path, &name)) {
            errno = EILSEQ;
            return nullptr;
        }
        char comment[520] = {};
        WcxOpenArchiveDataW data{};
        data.arc_name = name.data();
        data.open_mode = mode;
        data.cmt_buf = comment;
        data.cmt_buf_size = sizeof comment;
        if (!guarded(p, [&] {
                handle = p->open_w(&data);
                // The progress callback is installed inside the same guarded call, so a fault
                // there also marks the plug-in broken.
                if (handle && p->set_proc_w) p->set_proc_w(handle, process_data_w);
            }))
            return nullptr;
    } else {
        std::string name = path;
        char comment[260] = {};
        WcxOpenArchiveData data{};
        data.arc_name = name.data();
        data.open_mode = mode;
        data.cmt_buf = comment;
        data.cmt_buf_size = sizeof comment;
        if (!guarded(p, [&] {
                handle = p->open(&data);
                if (handle && p->set_proc) p->set_proc(handle, process_data);
            }))
            return nullptr;
    }
    // OpenArchive returning null without faulting is reported as EINVAL.
    if (!handle) errno = EINVAL;
    return handle;
}

// Closes a handle and clears it; a broken plug-in's handle is only recorded.
void release_handle(WcxPlugin* p, void*& handle) {
    // The handle is taken by reference and cleared, so calling this twice on the same field does
    // nothing the second time.
    if (!handle) return;
    if (!p->broken) guarded(p, [&] { p->wide ? p->close_w(handle) : p->close(handle); });
    // When CloseArchive itself faults, guarded has set broken, so the handle lands in abandoned
    // rather than being lost.
    if (p->broken) p->abandoned.push_back(handle);
    handle = nullptr;
}

// Reads the next header into whichever record the plug-in's set uses. -1 when the call failed
// (errno set), else the plug-in's answer.
struct AnyHeader {
    // Holds both layouts so callers need not know which set is in use; only the one matching
    // p->wide is filled.
    WcxHeaderData narrow;
    WcxHeaderDataW wide;
};

int read_next(WcxPlugin* p, void* handle, AnyHeader* h) {
    int32_t r = 0;
    bool ok;
    if (p->wide) {
        // Zeroing before each call keeps the previous member's name from showing through when the
        // plug-in writes a shorter one.
        std::memset(&h->wide, 0, sizeof h->wide);
        ok = guarded(p, [&] { r = p->read_header_w(handle, &h->wide); });
    } else {
        std::memset(&h->narrow, 0, sizeof h->narrow);
        ok = guarded(p, [&] { r = p->read_header(handle, &h->narrow); });
    }
    return ok ? r : -1;
}

FSEntry entry_of(WcxPlugin* p, const AnyHeader& h) {
    return p->wide ? wcx_entry_from_header(h.wide) : wcx_entry_from_header(h.narrow);
}

// ProcessFile with an operation and, for extraction, the target path. -1 when the call failed.
int process(WcxPlugin* p, void* handle, int32_t operation, const std::string& target) {
    // dest_path is always null, so the target is passed whole as dest_name; an empty target passes
    // null, as skip and test do.
    int32_t r = 0;
    bool ok;
    if (p->wide) {
        std::u16string name;
        if (!target.empty() && !wcx_utf8_to_utf16(target, &name)) {
            errno = EILSEQ;
            return -1;
        }
        ok = guarded(p, [&] {
            r = p->process_file_w(handle, operation, nullptr, target.empty() ? nullptr : name.data());
        });
    } else {
        std::string name = target;
        ok = guarded(p, [&] {
            r = p->process_file(handle, operation, nullptr, target.empty() ? nullptr : name.data());
        });
    }
    return ok ? r : -1;
}

// The published error answers of ProcessFile, as a reason a user reads.
std::string wcx_error_text(int code) {
    // Codes outside this table become "error N", so 15 reads "error 15".
    switch (code) {
    case 11: return "out of memory";
    case 12: return "data is damaged (CRC error)";
    case 13: return "archive is damaged";
    case 14: return "unknown format";
    case 18: return "read error";
    case 21: return "aborted";
    case 24: return "not supported";
    default: return "error " + std::to_string(code);
    }
}

bool is_regular_file(const std::string& path) {
    struct stat st;
    // lstat means a symlink at the path is not counted as a regular file.
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Removes what a failed extraction left at `target` (only a file: never a folder of the user's).
void remove_partial(const std::string& target) {
    // Only a regular file is removed, so a folder or link already at the target survives a failed
    // extraction.
    if (is_regular_file(target)) unlink(target.c_str());
}

// Creates `path` anew with `size` bytes. false (errno set, nothing left behind) on failure.
bool write_whole(const std::string& path, const char* data, size_t size) {
    // O_TRUNC replaces any file already at the path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // Cleared so a write that returns 0 without setting errno is reported as EIO below.
    errno = 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    int error = done == size ? 0 : (errno ? errno : EIO);
    // A failing close counts as an error too, unless an earlier error is already recorded.
    if (::close(fd) != 0 && !error) error = errno;
    if (error) {
        unlink(path.c_str());
        errno = error;
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The list

int wcx_load_folder(const std::string& folder) {
    // Answers how many plug-ins this call added; an unreadable folder adds none.
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    // Sorted by name, so that the order of the plug-ins does not depend on the file system.
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir))
        if (ends_with_wcx(e->d_name)) names.emplace_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());

    int loaded = 0;
    for (const std::string& name : names) {
        // The limit applies to the shared list, so plug-ins from earlier calls count against it.
        if (plugins().size() >= kWcxMaxPlugins) break;
        std::string path = folder;
        if (path.empty() || path.back() != '/') path += '/';
        path += name;
        if (auto p = load_one(path, name)) {
            plugins().push_back(std::move(p));
            ++loaded;
        }
    }
    return loaded;
}

// The deleter of WcxPluginPtr: a broken plug-in is kept loaded in the graveyard, while a healthy
// one is unloaded and freed.
void WcxPluginUnloader::operator()(WcxPlugin* p) const {
    if (!p) return;
    if (p->broken) {
        graveyard().emplace_back(p); // its code may still be on some stack
        return;
    }
    dlclose(p->lib);
    delete p;
}

WcxPluginPtr wcx_load_plugin(const std::string& path) {
    const size_t slash = path.rfind('/');
    // The plug-in is not added to the shared list, so WcxArchive::open without a list does not see
    // it.
    return WcxPluginPtr(load_one(path, slash == std::string::npos ? path : path.substr(slash + 1)).release());
}

void wcx_unload_all() {
    // Healthy plug-ins are unloaded and their records freed by clear; broken ones move to the
    // graveyard, leaving null slots that clear discards.
    for (auto& p : plugins()) {
        if (p->broken)
            graveyard().push_back(std::move(p)); // its code may still be on some stack
        else
            dlclose(p->lib);
    }
    plugins().clear();
}

size_t wcx_count() {
    return plugins().size();
}

WcxPlugin* wcx_plugin(size_t i) {
    return i < plugins().size() ? plugins()[i].get() : nullptr;
}

WcxPlugin* wcx_find_extension(const std::string& ext) {
    // The first plug-in in load order with a matching extension wins.
    for (auto& p : plugins())
        if (compare_paths(p->extension, ext, false) == 0) return p.get();
    return nullptr;
}

const std::string& wcx_extension(const WcxPlugin* p) {
    return p->extension;
}
const std::string& wcx_file_name(const WcxPlugin* p) {
    return p->file_name;
}
const std::string& wcx_path(const WcxPlugin* p) {
    return p->path;
}
bool wcx_is_wide(const WcxPlugin* p) {
    return p->wide;
}
bool wcx_is_broken(const WcxPlugin* p) {
    return p->broken;
}

int wcx_caps(WcxPlugin* p) {
    // The wide function is used only for a wide plug-in that exports it; a missing function or a
    // failed call gives 0.
    WcxGetPackerCapsFn fn = p->wide && p->caps_w ? p->caps_w : p->caps;
    int32_t caps = 0;
    if (!fn || !guarded(p, [&] { caps = fn(); })) return 0;
    return caps;
}

bool wcx_configure(WcxPlugin* p, void* parent) {
    WcxConfigurePackerFn fn = p->wide && p->configure_w ? p->configure_w : p->configure;
    // The library handle is passed as the instance argument.
    return fn && guarded(p, [&] { fn(parent, p->lib); });
}

void wcx_set_streaming(bool on) {
    g_streaming = on;
}
bool wcx_streaming() {
    return g_streaming;
}

// ---------------------------------------------------------------------------------------------
// Archives

WcxArchive::WcxArchive(WcxPlugin* plugin, std::string path, void* list_handle)
    : plugin_(plugin), path_(std::move(path)), list_handle_(list_handle) {}

WcxArchive::~WcxArchive() {
    // Each handle is closed or, for a broken plug-in, recorded as abandoned.
    release_handle(plugin_, list_handle_);
    release_handle(plugin_, extract_handle_);
}

std::unique_ptr<WcxArchive> WcxArchive::open(const std::string& path) {
    std::vector<WcxPlugin*> list;
    // Borrowed pointers only; the shared list keeps ownership.
    for (auto& owned : plugins())
        list.push_back(owned.get());
    return open(path, list);
}

std::unique_ptr<WcxArchive> WcxArchive::open(const std::string& path, const std::vector<WcxPlugin*>& list) {
    for (WcxPlugin* p : list) {
        // Plug-ins are tried in list order; a broken one, a path that will not convert to UTF-16,
        // or a failing check moves on to the next.
        if (p->broken) continue;
        // Without CanYouHandleThisFile the plug-in is assumed to accept the file and is simply
        // asked to open it.
        int32_t accepted = 1;
        if (p->wide && p->can_handle_w) {
            std::u16string name;
            if (!wcx_utf8_to_utf16(path, &name)) continue;
            if (!guarded(p, [&] { accepted = p->can_handle_w(name.data()); })) continue;
        } else if (!p->wide && p->can_handle) {
            std::string name = path;
            if (!guarded(p, [&] { accepted = p->can_handle(name.data()); })) continue;
        }
        if (accepted == 0) continue;
        if (void* handle = open_handle(p, path, kWcxOpenList))
            return std::unique_ptr<WcxArchive>(new WcxArchive(p, path, handle));
    }
    // No plug-in opened the file; EINVAL replaces whatever errno an earlier attempt set.
    errno = EINVAL;
    return nullptr;
}

int WcxArchive::list(std::vector<FSEntry>* out) {
    out->clear();
    // The listing handle is released at the end of every listing, so each list after the first
    // opens the archive anew.
    if (!list_handle_) list_handle_ = open_handle(plugin_, path_, kWcxOpenList);
    if (!list_handle_) return -1;
    AnyHeader h;
    int result = 0;
    for (;;) {
        const int r = read_next(plugin_, list_handle_, &h);
        // Any nonzero ReadHeader answer ends the listing; only -1 from a failed call makes the
        // result -1.
        if (r != 0) {
            if (r < 0) result = -1;
            break;
        }
        out->push_back(entry_of(plugin_, h));
        // Each header must be followed by a ProcessFile skip before the next ReadHeader.
        const int skipped = process(plugin_, list_handle_, kWcxSkip, {});
        if (skipped != 0) {
            if (skipped < 0) result = -1;
            break;
        }
    }
    // Read before the release, so a fault in CloseArchive alone does not turn a complete listing
    // into a failure.
    const bool broken = plugin_->broken;
    release_handle(plugin_, list_handle_);
    if (broken) errno = EIO;
    return broken ? -1 : result;
}

int WcxArchive::test(std::vector<std::string>* failures) {
    // Testing uses its own handle, and the extraction handle is closed first, so a later extract
    // starts from the first member.
    close_extraction();
    void* handle = open_handle(plugin_, path_, kWcxOpenExtract);
    if (!handle) return -1;
    AnyHeader h;
    int result = 0;
    for (;;) {
        const int r = read_next(plugin_, handle, &h);
        if (r != 0) {
            // Unlike list, only kWcxEndArchive ends the test cleanly; another positive answer
            // gives EIO, while -1 keeps errno from the failed call.
            if (r != kWcxEndArchive) {
                if (r > 0) errno = EIO;
                result = -1;
            }
            break;
        }
        const FSEntry e = entry_of(plugin_, h);
        // Folders are skipped rather than tested.
        const int answer = process(plugin_, handle, e.is_directory() ? kWcxSkip : kWcxTest, {});
        if (answer < 0) {
            failures->push_back(e.name + ": the plug-in failed");
            result = -1;
            break;
        }
        // A positive answer records a reason and the test goes on: 12 gives "name: data is damaged
        // (CRC error)".
        if (answer != 0) failures->push_back(e.name + ": " + wcx_error_text(answer));
    }
    release_handle(plugin_, handle);
    return result;
}

void WcxArchive::close_extraction() {
    release_handle(plugin_, extract_handle_);
}

// Members are numbered from 0 in listing order. The extraction handle only reads forward;
// headers_read_ counts headers already consumed, so after member 5 it is 6: asking for 7 reads on
// through 6 and 7, while asking for 3 reopens from the start.
int WcxArchive::extract(int n, const std::string& target, FSEntry* entry) {
    if (plugin_->broken || n < 0) {
        errno = plugin_->broken ? EIO : EINVAL;
        return -1;
    }
    if (n < headers_read_) close_extraction();
    if (!extract_handle_) {
        extract_handle_ = open_handle(plugin_, path_, kWcxOpenExtract);
        if (!extract_handle_) return -1;
        headers_read_ = 0;
        ++extraction_opens_;
    }
    const int r = plugin_->wide && g_streaming && plugin_->unpack_open_w ? extract_stream(n, target, entry)
                                                                         : extract_forward(n, target, entry);
    // On failure the partial file at the target is removed, errno is preserved across the cleanup,
    // and a broken plug-in's handle is dropped.
    if (r != 0) {
        const int saved = errno;
        remove_partial(target);
        if (plugin_->broken) release_handle(plugin_, extract_handle_);
        errno = saved;
    }
    return r;
}

int WcxArchive::extract_forward(int n, const std::string& target, FSEntry* entry) {
    AnyHeader h;
    // Members before n are skipped; if member n is a folder it is skipped too, and the file check
    // below then fails with EIO.
    while (headers_read_ <= n) {
        const int r = read_next(plugin_, extract_handle_, &h);
        if (r != 0) {
            // Positive answer: the archive ended before member n; -1 keeps the errno of the failed
            // call.
            if (r > 0) errno = ENOENT; // the archive ended before member n
            // Closing resets the position, since headers_read_ goes back to 0 when the next call
            // reopens.
            close_extraction();
            return -1;
        }
        // Counts the header as consumed before ProcessFile, so a failure here still leaves the
        // count matching the handle until it is closed.
        const int index = headers_read_++;
        const bool extract_it = index == n && !entry_of(plugin_, h).is_directory();
        const int answer = process(plugin_, extract_handle_, extract_it ? kWcxExtract : kWcxSkip,
                                   extract_it ? target : std::string());
        if (answer != 0) {
            if (answer > 0) errno = EIO;
            close_extraction();
            return -1;
        }
    }
    if (!is_regular_file(target)) {
        errno = EIO;
        return -1;
    }
    // h still holds member n's header, the last one read.
    if (entry) *entry = entry_of(plugin_, h);
    return 0;
}

int WcxArchive::extract_stream(int n, const std::string& target, FSEntry* entry) {
    WcxHeaderDataW header{};
    void* stream = nullptr;
    // Opens member n by index on the extraction handle; headers_read_ is not advanced on this
    // path.
    if (!guarded(plugin_, [&] { stream = plugin_->unpack_open_w(extract_handle_, n, &header); })) return -1;
    if (!stream) {
        errno = EIO;
        return -1;
    }
    // The member is read whole, in one call, into a buffer of the size its header gives.
    std::vector<char> data;
    int error = 0;
    int64_t got = -1;
    // A negative size in the header is refused as EIO before any allocation.
    if (header.unp_size < 0) {
        error = EIO;
    } else {
        try {
            // A size too large to allocate turns into ENOMEM instead of an exception.
            data.resize(static_cast<size_t>(header.unp_size));
        } catch (const std::exception&) {
            error = ENOMEM;
        }
    }
    if (!error &&
        !guarded(plugin_, [&] { got = plugin_->unpack_read_w(stream, data.data(), header.unp_size); }))
        return -1;
    // The stream is closed even after a size or allocation error, so only a fault leaves it open.
    if (!guarded(plugin_, [&] { plugin_->unpack_close_w(&stream); })) return -1;
    // A short read fails: a header size of 1000 with 600 bytes returned gives EIO.
    if (!error && got != header.unp_size) error = EIO;
    if (error) {
        errno = error;
        return -1;
    }
    if (!write_whole(target, data.data(), data.size())) return -1;
    if (entry) *entry = wcx_entry_from_header(header);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Packing

std::string wcx_pack_scratch(const std::string& target) {
    // "out/a.zip" gives "out/.wcx-pack-XXXXXX" and a bare "a.zip" gives "./.wcx-pack-XXXXXX"; with
    // the slash at index 0 the folder is "/". mkdtemp fills in the Xs; an empty answer means it
    // failed, with errno set by mkdtemp.
    const size_t slash = target.rfind('/');
    const std::string target_dir =
        slash == std::string::npos ? "." : target.substr(0, std::max<size_t>(slash, 1));
    std::string scratch = target_dir + "/.wcx-pack-XXXXXX";
    return mkdtemp(scratch.data()) ? scratch : std::string();
}

int wcx_pack(WcxPlugin* p, const std::string& target, const std::string& source_folder,
             const std::vector<std::string>& names, const WcxPackReport& report, const std::string& given) {
    // Checked in order: broken plug-in (EIO), no PackFiles in the set in use (ENOTSUP), no names
    // (EINVAL).
    if (p->broken) {
        errno = EIO;
        return -1;
    }
    if (p->wide ? !p->pack_w : !p->pack) {
        errno = ENOTSUP;
        return -1;
    }
    if (names.empty()) {
        errno = EINVAL;
        return -1;
    }
    std::string folder = source_folder;
    if (folder.empty() || folder.back() != '/') folder += '/';

    // The plug-in writes into a private folder beside the target, under the target's own name
    // (a plug-in may go by the extension); only a finished archive is moved over the target.
    const size_t slash = target.rfind('/');
    // A target ending in '/' has no name and is refused with EINVAL.
    const std::string target_name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (target_name.empty()) {
        errno = EINVAL;
        return -1;
    }
    // A scratch folder supplied by the caller is used as is, and is removed afterwards just like
    // one made here.
    const std::string scratch = given.empty() ? wcx_pack_scratch(target) : given;
    if (scratch.empty()) return -1;
    const std::string packed = scratch + "/" + target_name;

    int32_t answer = -1;
    bool ok;
    PackContext ctx{&report};
    // The context lives on this frame; t_pack is cleared right after, since guarded returns
    // normally even after a fault.
    t_pack = &ctx;
    if (p->wide) {
        // The name list is one block of zero-terminated names ended by an extra zero: {"a", "b/c"}
        // becomes "a\0b/c\0\0".
        std::u16string packed_w, folder_w, block;
        bool names_ok = wcx_utf8_to_utf16(packed, &packed_w) && wcx_utf8_to_utf16(folder, &folder_w);
        for (const std::string& name : names) {
            std::u16string unit;
            names_ok = names_ok && wcx_utf8_to_utf16(name, &unit);
            block += unit;
            block += u'\0';
        }
        block += u'\0';
        // If any name fails to convert, PackFiles is never called and errno is EILSEQ.
        ok = names_ok && guarded(p, [&] {
                 // The progress callback is installed with a null archive handle.
                 if (p->set_proc_w) p->set_proc_w(nullptr, process_data_w);
                 answer =
                     p->pack_w(packed_w.data(), nullptr, folder_w.data(), block.data(), kWcxPackSavePaths);
             });
        if (!names_ok) errno = EILSEQ;
    } else {
        std::string packed_n = packed, block;
        for (const std::string& name : names) {
            block += name;
            block += '\0';
        }
        block += '\0';
        ok = guarded(p, [&] {
            if (p->set_proc) p->set_proc(nullptr, process_data);
            answer = p->pack(packed_n.data(), nullptr, folder.data(), block.data(), kWcxPackSavePaths);
        });
    }
    t_pack = nullptr;

    int result = -1;
    // Success needs answer 0 and a regular file at the scratch path; only then is it renamed over
    // the target, and a failed rename leaves rename's errno.
    if (ok && answer == 0 && is_regular_file(packed)) {
        if (std::rename(packed.c_str(), target.c_str()) == 0) result = 0;
    } else if (ok) {
        // A clean return that did not produce an archive is ECANCELED when a report answered 0,
        // else EIO; after a fault errno is already EIO.
        errno = ctx.cancelled ? ECANCELED : EIO;
    }
    const int saved = errno;
    std::error_code ec;
    // The scratch folder is removed in every case, without disturbing errno.
    std::filesystem::remove_all(scratch, ec);
    errno = saved;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Names and headers

std::string wcx_utf16_to_utf8(const char16_t* s, size_t max_units) {
    std::string out;
    // Stops at a zero unit or after max_units. A high surrogate becomes a pair only when a low one
    // follows within the bound: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone
    // surrogate becomes U+FFFD.
    for (size_t i = 0; i < max_units && s[i]; ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < max_units && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        platform::append_utf8(out, c);
    }
    return out;
}

// Invalid UTF-8 is refused whole, leaving out empty.
bool wcx_utf8_to_utf16(const std::string& s, std::u16string* out) {
    out->clear();
    if (!platform::is_valid_utf8(s)) return false;
    for (size_t pos = 0; pos < s.size();) {
        const char32_t c = platform::next_code_point(s, pos);
        // 0x1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give D83D and its low ten bits
        // 0x200 give DE00.
        if (c >= 0x10000) {
            out->push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(c));
        }
    }
    return true;
}

namespace {

// Plug-in entries use the Windows layout; folders get size 0, and all three times take the one
// time the header gives.
FSEntry windows_entry(std::string name, uint32_t attributes, int64_t size, int64_t time) {
    FSEntry e;
    e.unix_layout = false;
    e.name = std::move(name);
    // A plug-in's data is never a link's text: the reparse-point bit would make it one.
    e.attributes = attributes & ~kAttrReparsePoint;
    e.size = (attributes & kAttrDirectory) ? 0 : size;
    e.ctime = e.atime = e.mtime = time;
    return e;
}

// A DOS date and time (local time) in seconds since 1970; 0 when it names no valid moment.
int64_t dos_time(uint32_t v) {
    // Bits 0-4 hold seconds over two, 5-10 minutes, 11-15 hours, 16-20 the day, 21-24 the month
    // and 25-31 years after 1980, hence the +80 for tm_year.
    std::tm tm{};
    tm.tm_sec = static_cast<int>(v & 0x1F) * 2;
    tm.tm_min = static_cast<int>((v >> 5) & 0x3F);
    tm.tm_hour = static_cast<int>((v >> 11) & 0x1F);
    tm.tm_mday = static_cast<int>((v >> 16) & 0x1F);
    tm.tm_mon = static_cast<int>((v >> 21) & 0x0F) - 1;
    tm.tm_year = static_cast<int>(v >> 25) + 80;
    // -1 lets mktime decide whether daylight saving applies to that local time.
    tm.tm_isdst = -1;
    // Day 0 or a month outside 1-12 gives 0; other out-of-range fields, such as 62 seconds, are
    // normalised by mktime.
    if (tm.tm_mday == 0 || tm.tm_mon < 0 || tm.tm_mon > 11) return 0;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

} // namespace

FSEntry wcx_entry_from_header(const WcxHeaderData& h) {
    // strnlen bounds the name, so a name filling all 260 bytes without a zero is still read
    // safely. unp_size is read as unsigned 32-bit before widening, so a size from 2 GiB up stays
    // positive.
    return windows_entry(std::string(h.file_name, strnlen(h.file_name, sizeof h.file_name)),
                         static_cast<uint32_t>(h.file_attr), static_cast<uint32_t>(h.unp_size),
                         dos_time(static_cast<uint32_t>(h.file_time)));
}

FSEntry wcx_entry_from_header(const WcxHeaderDataW& h) {
    // A negative size is clamped to 0, and file_time is already seconds since 1970, so it is used
    // directly.
    return windows_entry(wcx_utf16_to_utf8(h.file_name, 260), static_cast<uint32_t>(h.file_attr),
                         std::max<int64_t>(h.unp_size, 0), h.file_time);
}

} // namespace tp::fs
