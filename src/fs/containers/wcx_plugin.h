// Packer plug-ins (".wcx" shared objects): the process-wide list, opening, listing and
// extracting plug-in archives, and packing through a plug-in.
//
// Loading: every "*.wcx" of a folder is dlopen'ed in the order the folder listing delivers them.
// The wide set is used when OpenArchiveW, CloseArchiveW, ReadHeaderW and ProcessFileW all exist,
// else the 8-bit set OpenArchive, CloseArchive, ReadHeader and ProcessFile must, or the library is
// unloaded and skipped. At most kWcxMaxPlugins are held; the rest are not entered.
//
// Containment: every call into a plug-in runs under a guard. A C++ exception that leaves the
// plug-in, or a fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) raised on the calling thread
// while the plug-in runs, makes that call fail; the plug-in is then marked broken and never
// called again (its state can no longer be trusted; it stays loaded, as its code may still be
// referenced). Whatever the failed call was writing is removed: an extraction target is deleted,
// and a pack writes into a temporary file beside the target that only replaces the target once
// the plug-in has answered success. A plug-in that hangs is not contained.
//
// Threads: the list is filled and emptied by one thread (the one that applies the settings) while
// no archive is open. Plug-in calls may come from any thread; each archive object belongs to one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/containers/wcx_interface.h"
#include "fs/fs.h"

namespace tp::fs {

inline constexpr size_t kWcxMaxPlugins = 128;

struct WcxPlugin;

// A plug-in loaded outside the process-wide list (the helper loads the ones it is given by path).
// Letting it go unloads it; a broken one stays loaded, as in the list.
struct WcxPluginUnloader {
    void operator()(WcxPlugin* p) const;
};
using WcxPluginPtr = std::unique_ptr<WcxPlugin, WcxPluginUnloader>;
// Loads the plug-in at `path` (as the list loads each); nullptr when it is no complete plug-in.
WcxPluginPtr wcx_load_plugin(const std::string& path);

// Loads every "*.wcx" of `folder` into the list (after those already held). Answers how many were
// loaded by this call.
int wcx_load_folder(const std::string& folder);
// Unloads every plug-in. No archive of theirs may be open.
void wcx_unload_all();
size_t wcx_count();
// The plug-in at position i of the list (load order), or nullptr.
WcxPlugin* wcx_plugin(size_t i);
// The plug-in whose extension is `ext` (without the dot, compared without regard to ASCII case).
WcxPlugin* wcx_find_extension(const std::string& ext);

// The extension the plug-in names (without a dot), its file name, whether it uses its wide set,
// and whether a guarded call into it has failed.
const std::string& wcx_extension(const WcxPlugin* p);
const std::string& wcx_file_name(const WcxPlugin* p);
// The path it was loaded from.
const std::string& wcx_path(const WcxPlugin* p);
bool wcx_is_wide(const WcxPlugin* p);
bool wcx_is_broken(const WcxPlugin* p);
// GetPackerCaps(W); 0 when the plug-in has neither.
int wcx_caps(WcxPlugin* p);
// ConfigurePacker(W) with a parent window and the library's handle; false when it has none.
bool wcx_configure(WcxPlugin* p, void* parent);

// The process-wide switch of the streaming variant, set in the helper program from what the
// mounting side asks (its root's plugin_streaming callback setting, the option 7zStream).
void wcx_set_streaming(bool on);
bool wcx_streaming();

// A plug-in archive on disk, served by the first plug-in that opened it.
class WcxArchive {
  public:
    // Tries the plug-ins in load order: one whose can-handle entry exists and answers 0 is passed
    // over; the first whose open entry answers a handle (list mode) serves the archive. nullptr
    // (errno set) when none does.
    static std::unique_ptr<WcxArchive> open(const std::string& path);
    // The same with the given plug-ins in place of the list.
    static std::unique_ptr<WcxArchive> open(const std::string& path, const std::vector<WcxPlugin*>& plugins);
    ~WcxArchive();
    WcxArchive(const WcxArchive&) = delete;
    WcxArchive& operator=(const WcxArchive&) = delete;

    // Reads every header with the handle from open(), then closes it (a later call opens the
    // archive again). The entries are in listing order, in the Windows layout, each with the
    // member's full name. Answers 0, or -1 (errno set) when a plug-in call failed.
    int list(std::vector<FSEntry>* out);

    // Extracts member n (listing order, from 0) to the disk path `target`. Members read in
    // listing order share one open handle; going back reopens the archive. `target` must not
    // exist; the plug-in creates it. On success `entry`, when given, is refreshed from the
    // member's header. On failure nothing is left at `target`. Answers 0 or -1 (errno set).
    int extract(int n, const std::string& target, FSEntry* entry);

    // Runs the plug-in's test of every member (the test operation of ProcessFile) in one pass.
    // Each member the plug-in finds damaged goes into `failures` as "name: reason". Answers 0, or
    // -1 (errno set) when the archive could not be read to its end.
    int test(std::vector<std::string>* failures);

    WcxPlugin* plugin() const { return plugin_; }
    // How often the archive was opened for extraction.
    int extraction_opens() const { return extraction_opens_; }

  private:
    WcxArchive(WcxPlugin* plugin, std::string path, void* list_handle);
    void close_extraction();
    int extract_forward(int n, const std::string& target, FSEntry* entry);
    int extract_stream(int n, const std::string& target, FSEntry* entry);

    WcxPlugin* plugin_;
    std::string path_;
    void* list_handle_;
    void* extract_handle_ = nullptr;
    int headers_read_ = 0; // since the archive was last opened for extraction
    int extraction_opens_ = 0;
};

// Called while a plug-in packs: the name the plug-in reports and its byte count. The answer goes
// back to the plug-in: nonzero to go on, 0 to stop.
using WcxPackReport = std::function<int(const std::string& name, int64_t count)>;

// Packs `names` (relative to `source_folder`, '/' between folders, folders before their content)
// into a new archive at the disk path `target` through the plug-in, with the flag that keeps the
// paths. The archive is written beside the target under a temporary name and replaces the target
// only when the plug-in answers success; on any failure the target is as it was. Answers 0 or -1
// (errno set: ENOTSUP when the plug-in has no pack entry, EILSEQ for a name the wide set cannot
// carry, ECANCELED when a report answered 0, EIO when the plug-in failed).
// The temporary name is in a fresh folder beside the target, removed at the end: `scratch` when
// given (an empty folder the caller made, so that it can remove it should this process end
// halfway), else one made here.
int wcx_pack(WcxPlugin* p, const std::string& target, const std::string& source_folder,
             const std::vector<std::string>& names, const WcxPackReport& report,
             const std::string& scratch = {});
// The scratch folder wcx_pack would make for `target`: a fresh, empty folder beside it. "" (errno
// set) on failure.
std::string wcx_pack_scratch(const std::string& target);

// Name conversions of the wide set (exposed for the fuzz target). UTF-16 to UTF-8 reads at most
// `max_units` units up to the first NUL; an unpaired surrogate becomes U+FFFD. UTF-8 to UTF-16
// answers false for bytes that are not valid UTF-8.
std::string wcx_utf16_to_utf8(const char16_t* s, size_t max_units);
bool wcx_utf8_to_utf16(const std::string& s, std::u16string* out);

// The entry a header record describes (exposed for the fuzz target). The 8-bit record's DOS time
// is read as local time.
FSEntry wcx_entry_from_header(const WcxHeaderData& h);
FSEntry wcx_entry_from_header(const WcxHeaderDataW& h);

} // namespace tp::fs
