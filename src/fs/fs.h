// The file-system layer: driver classes, drivers, file objects, directory enumerators,
// locations and the routines that work across drivers.
//
// Every folder a pane shows, every file an operation copies and every file a viewer reads goes
// through this layer. It is plain procedural code:
// - A driver class (FSDriverClass) is a constant record describing one kind of file system
//   (local disk, FTP, each archive and image format): a header and 21 operation slots.
// - A driver (FSDriver) is one mounted, reference-counted instance of a class with a parent
//   (a zip inside an ISO image inside a local folder is three drivers).
// - File objects (FSFile) and directory enumerators (FSDir) are opened from a driver and carry
//   their own operation tables.
// Results: 0 for success, non-zero (usually -1) for failure with the cause in errno; opening and
// mounting return an object or nullptr. No exceptions cross this layer.
//
// Texts are UTF-8 byte strings; names that are not valid UTF-8 pass through unchanged. Paths
// given to a driver are relative to its root. The separator is '/' for every class: on this
// platform '\' is an ordinary character of a file name (see docs/platform.md).
//
// Threads: the layer has no locks. One driver chain (and everything opened from it) must be used
// by one thread at a time; reference counts are plain counters.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tp::fs {

struct FSDriver;
struct FSDriverClass;
struct FSFile;
struct FSDir;
struct FSRoot;
struct FSCopyParams;
struct FSTreeNode;
struct FSArchiveItem;
struct FSTestReport;
struct FtpSite;
struct FtpCertificate;
using FSTreeList = std::vector<FSTreeNode>;

// ---------------------------------------------------------------------------------------------
// Entry record

// Attribute bits of the Windows layout.
enum : uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    kAttrNormal = 0x80,
    kAttrTemporary = 0x100,
    kAttrSparse = 0x200,
    kAttrReparsePoint = 0x400, // a symbolic link (an archive's link member in this layout)
};

// Mode bits of the unix layout (the POSIX values).
enum : uint32_t {
    kModeTypeMask = 0xF000,
    kModeDirectory = 0x4000,
    kModeRegular = 0x8000,
    kModeSymlink = 0xA000,
    kModeOwnerWrite = 0x0080,
};

// A time field that is not known is 0. All-ones bits mark the parent entry of a listing, and as
// an argument of make_dir / set_time they mean "no time" or "now" (each operation says which).
inline constexpr int64_t kTimeAllOnes = -1;

// One directory entry in one of two layouts, chosen by the unix-mode flag of the class that made
// it. The Windows layout uses `attributes` and creation/access/write times; the unix layout uses
// the stat fields. Both keep the creation time in `ctime`: the local disk gives the birth time
// where the file system records one, else the write time (never the inode-change time, which is
// no creation time). Code that reads a record asks
// `unix_layout` (or the predicates below) rather than assuming.
//
// The unix fields have the natural widths of this platform (64-bit inode and device, 32-bit ids)
// so that nothing is cut; only the semantics of the two layouts matter to callers.
struct FSEntry {
    bool unix_layout = false;
    uint32_t attributes = 0; // Windows layout
    uint64_t device = 0;     // unix layout from here ...
    uint64_t inode = 0;
    uint32_t mode = 0;
    uint32_t link_count = 0;
    uint32_t user_id = 0;
    uint32_t group_id = 0;
    uint64_t special_device = 0; // ... to here
    int64_t size = 0;
    int64_t ctime = 0; // creation time (0: not known)
    int64_t atime = 0; // last access
    int64_t mtime = 0; // last write / modification
    std::string name;  // a bare name, or a path relative to the driver root where a producer says so
    // A symbolic link (unix layout) whose target is a folder: listed as a link, entered like a
    // folder. Tree routines never follow links, so this never makes them descend.
    bool link_to_folder = false;

    bool is_directory() const {
        return unix_layout ? (mode & kModeTypeMask) == kModeDirectory : (attributes & kAttrDirectory) != 0;
    }
    bool is_symlink() const {
        return unix_layout ? (mode & kModeTypeMask) == kModeSymlink : (attributes & kAttrReparsePoint) != 0;
    }
    // What resolution and a pane enter: a folder, or a link to one.
    bool opens_as_folder() const { return is_directory() || (is_symlink() && link_to_folder); }
    bool is_read_only() const {
        return unix_layout ? (mode & kModeOwnerWrite) == 0 : (attributes & kAttrReadOnly) != 0;
    }
};

// Translates a record into the other layout: directory bit <-> mode type, reparse-point bit <->
// link type, read-only bit <-> owner-write, times, size and link_to_folder copied, the creation
// time kept. Converting a record from the Windows layout clears its temporary and sparse bits. A
// record already in the wanted layout is returned unchanged.
FSEntry convert_entry(const FSEntry& e, bool to_unix_layout);

// ---------------------------------------------------------------------------------------------
// Driver class

// Open modes of open_file (bits). For a container's mount_path, bit kOpenExisting means an
// existing container is opened; without it a new container is created.
enum : int {
    kOpenRead = 1,
    kOpenWrite = 2,
    kOpenExisting = 4,
    kOpenCreate = 8,
    kOpenProbe = kOpenRead | kOpenExisting,   // 5: read, used when a file is probed as a container
    kOpenUpdate = kOpenWrite | kOpenExisting, // 6: update in place
    kOpenNew = kOpenCreate | kOpenWrite,      // 10: create for writing
};

// Capability bits of a class. 0x01: mounts on a file (a container). 0x04: an archive written as a
// stream (zip, tar, gzip, bzip2, ...): a member once begun stays in it, so a writer cannot take a
// failed file back. 0x08: a single-stream compressor. 0x10: has folders. 0x20 and 0x40 are
// carried as the registry table gives them; nothing reads them.
enum : uint32_t {
    kCapContainer = 0x01,
    kCapStreamWriter = 0x04,
    kCapSingleStream = 0x08,
    kCapFolders = 0x10,
    kCapReserved20 = 0x20,
    kCapReserved40 = 0x40,
};

struct FSDriverClass {
    uint32_t capabilities;
    const char* name;      // the class name ("zip")
    const char* extension; // the extension a container class claims, nullptr for others
    char separator;        // the separator used inside the class ('/' on this platform)
    bool unix_mode;        // entry records of this class use the unix layout
    // The drivers keep the containers' shared state (fs/containers/container.h), so a container
    // being written can be completed before its last release (driver_finish).
    bool container_state = false;

    // 0: mounts a driver on `path` in `parent` (host: a folder; container: a file path). Root classes
    // (host, ftp) are called with no parent; container classes always get one. The new driver has
    // one reference (the caller's) and, through driver_new, holds one on its parent.
    FSDriver* (*mount_path)(FSRoot* root, FSDriver* parent, const std::string& path, int mode,
                            const std::string& argument) = nullptr;
    // 1: drops one reference on this driver; at zero closes it (a container also closes the file it
    // was mounted on) and frees it with driver_free, which releases its parent. Clears *slot.
    void (*release)(FSDriver** slot) = nullptr;
    // 2: mounts a container on an already open file object positioned at 0. On success the driver
    // takes over the caller's reference on the file; on failure the caller keeps it.
    FSDriver* (*mount_file)(FSFile* file) = nullptr;
    // 3: hands back the file object a container was mounted on (the caller now owns that
    // reference) and frees the class state.
    FSFile* (*unmount)(FSDriver* driver) = nullptr;
    // 4: the class name of the mounted driver.
    int (*type_name)(FSDriver* driver, std::string* out) = nullptr;
    // 5: non-zero when nothing may be written.
    int (*is_read_only)(FSDriver* driver) = nullptr;
    // 6: integrity test: every check the format carries (CRCs, lengths, header checksums, that
    // the data lies inside the container). Answers kTestSound, kTestUntested (nothing damaged
    // found, but some members could not be checked), kTestDamaged, or -1 (errno ECANCELED) when
    // the report's cancel callback stopped it. `report`, when given, receives what was found.
    int (*test)(FSDriver* driver, FSTestReport* report) = nullptr;
    // 7: creates a folder; a time other than kTimeAllOnes becomes the folder's time.
    int (*make_dir)(FSDriver* driver, const std::string& path, int64_t time) = nullptr;
    // 8: renames or moves inside the driver.
    int (*rename)(FSDriver* driver, const std::string& from, const std::string& to) = nullptr;
    // 9: deletes a file or an empty folder.
    int (*remove)(FSDriver* driver, const std::string& path) = nullptr;
    // 10: 0 when the path exists (the record, when given, is filled; its name is the stored name).
    int (*stat)(FSDriver* driver, const std::string& path, FSEntry* out) = nullptr;
    // 11: sets attributes (Windows layout) or mode (unix layout).
    int (*set_attr)(FSDriver* driver, const std::string& path, uint32_t value) = nullptr;
    // 12: appends descriptive lines about the driver; answers 0 when the class has none.
    int (*info_lines)(FSDriver* driver, std::vector<std::string>* lines) = nullptr;
    // 13: sets the times of a file or folder (kTimeAllOnes: now).
    int (*set_time)(FSDriver* driver, const std::string& path, int64_t time) = nullptr;
    // 14: opens an enumerator on a folder (empty path: the driver root).
    FSDir* (*open_dir)(FSDriver* driver, const std::string& path) = nullptr;
    // 15: the label of the volume.
    int (*volume_label)(FSDriver* driver, std::string* out) = nullptr;
    // 16: total and free bytes; the two extra outputs are 0 where the class has nothing to say.
    int (*free_space)(FSDriver* driver, uint64_t* total, uint64_t* free, uint64_t* extra1,
                      uint64_t* extra2) = nullptr;
    // 17: copies the whole content into target/target_path in one pass.
    int (*extract_all)(FSDriver* driver, FSDriver* target, const std::string& target_path,
                       FSCopyParams* params) = nullptr;
    // 18: fills this container from a listed tree of another driver in one pass.
    int (*pack)(FSDriver* driver, FSDriver* source, const std::string& source_path, const FSTreeList* list,
                FSCopyParams* params) = nullptr;
    // 19: the whole content as archive items.
    int (*list_items)(FSDriver* driver, std::vector<FSArchiveItem>* out) = nullptr;
    // 20: opens a file object. `entry`, when given for a new file, is applied at the last close
    // (name aside: times and attributes).
    FSFile* (*open_file)(FSDriver* driver, const std::string& path, int mode, const FSEntry* entry) = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Integrity test

// The answers of the test slot: non-zero means no damage was found.
enum : int { kTestDamaged = 0, kTestSound = 1, kTestUntested = 2 };

// One finding of a test. `path` is inside the driver; empty for the container's own structure
// (headers, directory, its end). `error` is an errno value: EIO damaged or cut short, EACCES
// encrypted and no password given, EKEYREJECTED a password that does not fit, ENOTSUP a method
// this reader does not know; 0 for a finding that `detail` alone describes (the integrity
// warnings of a disk image). `detail` says more where the format does ("CRC error").
struct FSTestFinding {
    std::string path;
    int error = 0;
    std::string detail;
};

struct FSTestReport {
    std::vector<FSTestFinding> damaged;  // failed a check
    std::vector<FSTestFinding> untested; // could not be checked
    // Asked between members; non-zero stops the test.
    int (*cancel)(void* user) = nullptr;
    void* user = nullptr;

    void add_damaged(std::string path, int error, std::string detail = {});
    void add_untested(std::string path, int error, std::string detail = {});
    // The answer for what was recorded: kTestDamaged, kTestUntested or kTestSound.
    int answer() const;
    // True (errno ECANCELED) when the cancel callback asks to stop.
    bool cancelled() const;
};

// Runs a driver's test slot (kTestSound when the class has none). `report` may be nullptr.
int test_driver(FSDriver* driver, FSTestReport* report);

// Shared stubs for class slots: they convert to any slot type returning int.
// kStubZero / kStubOne answer 0 / 1; kStubFail sets errno to ENOTSUP and answers -1 ("not supported").
// An empty slot (nullptr) also means "not supported"; callers test the optional slots
// (extract_all, pack, list_items, info_lines, free_space) before calling them.
template <int N> struct FSStub {
    template <class... A> using Fn = int (*)(A...);
    template <class... A> constexpr operator Fn<A...>() const { return &answer<A...>; }

  private:
    template <class... A> static int answer(A...) {
        if constexpr (N < 0) errno = ENOTSUP;
        return N;
    }
};
inline constexpr FSStub<0> kStubZero{};
inline constexpr FSStub<1> kStubOne{};
inline constexpr FSStub<-1> kStubFail{};

// ---------------------------------------------------------------------------------------------
// Driver

using FSChangeHook = void (*)(FSDriver* driver, const std::string& path, void* user);

struct FSDriver {
    FSRoot* root = nullptr;
    FSDriver* parent = nullptr; // nullptr for a root driver such as host
    const FSDriverClass* cls = nullptr;
    std::string path; // container: its file path in the parent; host: the mounted root ("/")
    int refs = 1;
    FSChangeHook change_hook = nullptr; // called with a path after writes and renames
    void* hook_user = nullptr;
    bool unix_mode = false; // copied from the class
    void* state = nullptr;  // owned by the class
};

// References: whoever holds a driver (a location, a file object, a directory enumerator, a
// container driver holding its parent) holds one reference on that driver, and every driver holds
// one on its parent for as long as it lives. So a holder of the innermost driver keeps the whole
// chain above it alive, and releasing it lets the chain go in order.

// Makes a driver record of `cls` with one reference (the caller's); `parent`, when given, gets one
// reference that the record holds until driver_free. For use by the classes' mount operations.
FSDriver* driver_new(FSRoot* root, const FSDriverClass* cls, FSDriver* parent, const std::string& path);
// Frees a record made by driver_new (its class state already freed) and releases its parent.
void driver_free(FSDriver* d);
// Adds one reference.
void driver_add_ref(FSDriver* d);
// Releases one reference through the driver's class and clears *slot (nullptr is ignored).
void driver_release(FSDriver** slot);
// Calls the change hook, when one is installed.
void driver_notify_change(FSDriver* d, const std::string& path);

// ---------------------------------------------------------------------------------------------
// File object

enum : int { kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2 };

struct FSFileOps {
    int (*close)(FSFile* f) = nullptr; // 0: drop a reference; at zero flush and close
    int64_t (*read)(FSFile* f, void* buf, size_t count) = nullptr; // 1: bytes read, 0 at the end, -1 on error
    int64_t (*write)(FSFile* f, const void* buf, size_t n) = nullptr; // 2: bytes written, -1 on error
    int (*seek)(FSFile* f, int64_t offset, int origin) = nullptr;     // 3
    int (*read_line)(FSFile* f, std::string* line) = nullptr; // 4: without the line end; non-zero at the end
    int64_t (*tell)(FSFile* f) = nullptr;                     // 5
    int (*truncate)(FSFile* f) = nullptr;                     // 6: at the current position
    int (*stat)(FSFile* f, FSEntry* out) = nullptr;           // 7
    int64_t (*length)(FSFile* f) = nullptr;                   // 8
    int (*set_length)(FSFile* f, int64_t length) = nullptr;   // 9: empty when the driver cannot preallocate
    int (*path)(FSFile* f, std::string* out) = nullptr;       // 10
    int (*eof)(FSFile* f) = nullptr;                          // 11
    // 12: takes the whole source (from its start) faster than the generic loop; 0 or -1.
    int (*copy_from)(FSFile* f, FSFile* source, FSCopyParams* params, const FSEntry* entry) = nullptr;
    int (*error)(FSFile* f) = nullptr;                  // 13
    int (*set_time)(FSFile* f, int64_t time) = nullptr; // 14
    void (*unused)() = nullptr;                         // 15
};

struct FSFile {
    FSDriver* driver = nullptr; // one reference held on it (and through it on its chain)
    const FSFileOps* ops = nullptr;
    std::string path; // the path it was opened with
    int refs = 1;
    bool written = false;
    bool has_pending = false;
    FSEntry pending; // applied at the last close of a written file when has_pending
    void* state = nullptr;
};

// Makes a file object with one reference; it takes a reference on `driver`. For the classes.
FSFile* file_new(FSDriver* driver, const FSFileOps* ops, const std::string& path);
// Frees a file object made by file_new (its class state already freed) and releases its driver.
void file_free(FSFile* f);
void file_add_ref(FSFile* f);
// Closes (drops one reference) and clears *slot; answers the close result (nullptr answers 0).
int file_close(FSFile** slot);

// ---------------------------------------------------------------------------------------------
// Directory enumerator

struct FSDirOps {
    int (*next)(FSDir* d, FSEntry* out) = nullptr; // 0 while entries come, non-zero at the end
    void (*close)(FSDir* d) = nullptr;             // frees the enumerator
};

struct FSDir {
    FSDriver* driver = nullptr; // one reference held on it
    std::string path;
    const FSDirOps* ops = nullptr;
    void* state = nullptr;
};

// Makes an enumerator that holds a reference on `driver`. For the classes' open_dir.
FSDir* dir_new(FSDriver* driver, const FSDirOps* ops, const std::string& path);
// Frees an enumerator made by dir_new (its class state already freed) and releases its driver.
void dir_free(FSDir* d);
// Closes an enumerator through its table and clears *slot.
void dir_close(FSDir** slot);

// ---------------------------------------------------------------------------------------------
// Stream I/O record: containers read and write their container file only through this record,
// built over a file object of the parent driver. That is what makes nesting work.

struct FSIoFuncs {
    void* (*open)(void* opaque, const char* name, int mode) = nullptr;
    size_t (*read)(void* opaque, void* handle, void* buf, size_t count) = nullptr;
    size_t (*write)(void* opaque, void* handle, const void* buf, size_t count) = nullptr;
    int64_t (*tell)(void* opaque, void* handle) = nullptr;
    int (*seek)(void* opaque, void* handle, int64_t offset, int origin) = nullptr; // 0 on success
    int (*close)(void* opaque, void* handle) = nullptr;
    int (*error)(void* opaque, void* handle) = nullptr;
    void* opaque = nullptr;
};

// A record whose handle is the file object itself: open answers `file` (no new reference; close
// does not close it). The file object must outlive every use of the record.
FSIoFuncs io_over_file(FSFile* file);

// ---------------------------------------------------------------------------------------------
// Library root and registry

// The questions drivers may ask the user, and the settings the application gives them for the
// length of a task, installed on the root by whoever owns it (the program, tpfs, a test). Every
// member may stay empty; each says what the drivers do then. The drivers call them on the thread
// that uses them.
struct FSCallbacks {
    void* user = nullptr; // given to every callback
    // zip: a password to read the encrypted entry `entry_name` (it may be empty); `kind` is
    // kZipPasswordRead (fs/containers/zip.h). Non-zero when *password was filled. Empty: the entry
    // cannot be read (EACCES).
    int (*password)(int kind, const std::string& entry_name, std::string* password, void* user) = nullptr;
    // dsk: asked before a changed image (its full path) is written back; non-zero saves, 0 keeps
    // the file as it was. Empty: changes are saved.
    int (*save_image)(const std::string& name, void* user) = nullptr;
    // The container readers' findings ("header has bad checksum", a library's reason), with the
    // class name. Empty: they go nowhere, and a user only sees that an archive cannot be read.
    void (*diagnostic)(const char* class_name, const std::string& text, void* user) = nullptr;
    // wcx: plug-ins extract through their streaming variant where they have one.
    bool plugin_streaming = false;
    // zip: new entries are encrypted with this password ("" for none).
    std::string compression_password;
    // ftp (fs/ftp.h): completes the site an ftp:// path names (host, port and the path's user
    // filled in) with the login and the connection settings. Non-zero goes on; 0 cancels
    // (ECANCELED). Empty: an anonymous login with the settings' defaults.
    int (*ftp_login)(FtpSite* site, void* user) = nullptr;
    // ftp: a server certificate that the system's CAs do not vouch for: kFtpTrustRefuse,
    // kFtpTrustOnce or kFtpTrustPin (the callback keeps cert.public_pin for the site). Empty:
    // refused.
    int (*ftp_trust)(const FtpSite& site, const FtpCertificate& cert, void* user) = nullptr;
    // ftp: the protocol dialogue, a line at a time: commands "==> ", replies "<== ", notes as
    // they are. A password is never in it ("PASS ****").
    void (*ftp_log)(const std::string& line, void* user) = nullptr;
};

struct FSRoot {
    FSDriver* host = nullptr; // the default host driver, mounted at "/"
    std::string temp_dir;     // scratch folder for local copies (made by the application)
    size_t copy_buffer = 512 * 1024;
    // Drivers call this during long internal copies with the full paths of the source and the
    // copy and the bytes so far; 0 answers "cancel".
    int (*progress)(const std::string& source, const std::string& target, int64_t done, int64_t total,
                    void* user) = nullptr;
    void* progress_user = nullptr;
    FSCallbacks callbacks;
};

// The callbacks of the root a driver belongs to; an empty record for nullptr or a driver without
// a root.
const FSCallbacks& driver_callbacks(const FSDriver* d);

// Mounts the default host driver at "/". Answers 0, or -1 (errno set).
int root_init(FSRoot* root);
// Releases the default host driver.
void root_release(FSRoot* root);

// Container type codes (content detection).
enum FSType : int {
    kTypeUnknown = -1,
    kTypeZip = 0,
    kTypeZipTrial = 1,
    kTypeArj = 2,
    kTypeArjTrial = 3,
    kTypeGzip = 4,
    kTypeBzip2 = 5,
    kTypeIso = 6,
    kTypeTar = 7,
    kTypeDsk = 8,
    kTypeCab = 9,
    kTypeMsi = 10,
    kTypeCompound = 11,
    kTypePlugin = 12,
    kTypePluginMz = 13,
    kTypeRar = 14,
    kTypeRarTrial = 15,
    kTypeAmsdosBinary = 16,
    kTypeAmsdosBasic = 17,
    kTypeRom = 18,
    kTypeMessageCatalog = 19,
    kTypeExecutable = 20,
    kTypeNotComputed = -2,
};

// Class identifiers: rows of the registry's list (registry.cpp), in this order. kClassNone means
// "no location"; rows registered later (register_format) answer identifiers past it.
enum FSClassId : int {
    kClassIso = 0,
    kClassTar = 1,
    kClassDsk = 2,
    kClassHost = 3,
    kClassZip = 4,
    kClassFtp = 5,
    kClassArj = 6,
    kClassGzip = 7,
    kClassBzip = 8,
    kClassCab = 9,
    kClassMsi = 10,
    kClassWinss = 11,
    kClassWcx = 12,
    kClassRar = 13,
    kClassNone = 14,
};
inline constexpr int kClassCount = 14; // the rows the program knows of itself

// Magic bytes at a fixed offset that mark a format's files.
struct FSSignature {
    int64_t offset;
    std::string_view magic;
};

// How content detection tries a format beyond its signatures (fs/containers/detect.h). At each
// step the registered formats are taken in list order.
enum class FSProbe : uint8_t {
    kNone,     // no trial mount of its own
    kFirst,    // a trial mount before any signature is read (a format without magic bytes)
    kUnsigned, // a trial mount of a file that carries no known signature
    kLate,     // a trial mount once the other kinds of file are ruled out, in `late_rank` order
};

// What a matching signature still needs.
enum class FSSignatureCheck : uint8_t {
    kEnough,    // the signature names the format
    kMount,     // the file must mount too; else the next format with the same signature is asked
    kMountOnly, // the file must mount too; else it is no container, and no late trial follows
};

// A format: its driver class and everything the registry and content detection know of it.
// Each driver file exports its own; the registry lists them.
struct FSFormat {
    const FSDriverClass* cls;
    const char* setting_key; // the option that enables it (nullptr: always on, host)
    bool enabled_by_default;
    std::span<const FSSignature> signatures = {};
    FSSignatureCheck check = FSSignatureCheck::kEnough;
    FSProbe probe = FSProbe::kNone;
    int late_rank = 0;
    // The type codes this class opens; the first is what a signature or a kFirst / kUnsigned
    // probe answers.
    std::span<const FSType> types = {};
    FSType late_type = kTypeUnknown; // what a kLate probe answers (one of `types`)
    // The code a successful kUnsigned probe answers, from the file (nullptr: the first type).
    FSType (*probe_type)(FSFile* file) = nullptr;
};

// The format of a class identifier (a row of the list or a registered one).
const FSFormat& registry_row(int class_id);
// The identifier of a class record, or kClassNone for classes outside the list (memory).
int class_id_of(const FSDriverClass* cls);
// Adds a format after the known ones (a test's format, say) and answers its class identifier.
// Registries filled afterwards offer it (registry_fill); `format` must outlive the process.
// Not thread-safe: register before the layer is used from other threads.
int register_format(const FSFormat* format);
// Every class identifier in list order.
std::vector<int> class_ids();

// The ordered list of enabled classes that resolution offers files to.
struct FSRegistry {
    std::vector<const FSDriverClass*> classes;
    bool contains(int class_id) const;
};
// The process-wide registry, filled by the application from its options (all defaults until then).
FSRegistry& registry();
// Fills a registry in list order from a predicate (host always included).
void registry_fill(FSRegistry* reg, bool (*enabled)(int class_id, void* user), void* user);

// ---------------------------------------------------------------------------------------------
// Locations and path resolution

// An innermost driver plus the folder path inside it (empty: the driver root). A location holds
// one reference on its driver chain.
struct FSLocation {
    FSDriver* driver = nullptr;
    std::string folder;
};
void location_copy(FSLocation* to, const FSLocation& from); // adds references
void location_release(FSLocation* loc);

struct FSResolved {
    FSLocation location;   // the innermost driver (one reference held) and the folder in it
    std::string file_name; // the trailing file name no class accepted, or empty
};
// Resolves a text path into a chain of drivers. Answers 0 and fills `out`, or -1 (errno set) with
// nothing mounted.
int resolve(FSRoot* root, const std::string& path, const FSRegistry& reg, FSResolved* out);

// Moves a location by a relative path: "..", a lone separator (driver root), folder names, or a
// file that a class mounts. `focus_name`, when given, receives the name to put the cursor on
// after "..". Answers 0, or -1 with the location unchanged.
int change_folder(FSLocation* loc, const std::string& relative, const FSRegistry& reg,
                  std::string* focus_name);

// The text path of a place: the parent chain's paths and the inner path joined with `sep`.
std::string full_path(FSDriver* d, const std::string& inner, char sep);

// ---------------------------------------------------------------------------------------------
// Copying and walking

// Callbacks of every copy and walk. Each may be left empty.
struct FSCopyParams {
    void* user = nullptr;
    char* buffer = nullptr; // the copy buffer; nullptr: one is allocated for the copy
    size_t buffer_size = 0;

    // After each chunk: bytes of this chunk, bytes of the file so far, size of the file.
    // 0 cancels the copy.
    int (*progress)(int64_t chunk, int64_t done, int64_t total, void* user) = nullptr;
    // Before a file is copied: 0 skips the file.
    int (*overwrite)(FSDriver* target, FSDriver* source, const std::string& target_path,
                     const std::string& source_path, int64_t source_size, void* user) = nullptr;
    // Tree copy, when the target file exists (unless `always` is set): 0 skips, 1 overwrites,
    // 2 overwrites this and every later one (sets `always`), -1 cancels the walk.
    int (*confirm)(FSDriver* target, const std::string& target_path, const FSEntry& target_entry,
                   FSDriver* source, const std::string& source_path, const FSEntry& source_entry,
                   void* user) = nullptr;
    // A file is about to be copied (names and size).
    void (*file_begin)(const std::string& source_path, const std::string& target_path, int64_t size,
                       void* user) = nullptr;
    // After a successful copy: target first; the source callback (a move deletes the source
    // there) runs only when the target callback answered non-zero.
    int (*copied_target)(FSDriver* target, const std::string& path, void* user) = nullptr;
    int (*copied_source)(FSDriver* source, const std::string& path, void* user) = nullptr;
    // A folder's content has been copied: target, then source (a move removes the empty source folder).
    int (*folder_done_target)(FSDriver* target, const std::string& path, void* user) = nullptr;
    int (*folder_done_source)(FSDriver* source, const std::string& path, void* user) = nullptr;
    // After a failed or skipped copy: its answer is the copy's result. errno holds the cause of a
    // failure (ECANCELED after a cancel) and is 0 when the copy was skipped or a copied callback
    // answered 0.
    int (*failure)(FSDriver* source, const std::string& path, FSCopyParams* params) = nullptr;
    // Checked after each entry of a tree; non-zero stops the walk.
    int (*cancel)(void* user) = nullptr;
    // Progress text of tree copies ("File %s:%s\n", "%d: %s...", "%s\n").
    void (*text)(const std::string& line, void* user) = nullptr;

    bool recurse = true;
    bool always = false; // the "always overwrite" answer was given
    int depth = 0;
    int counter = 0;
    // Entries reported to the failure callback as failed (errno set) so far: a walk that went on
    // past failures answers 0, and this tells its caller that something did not arrive.
    int failed = 0;

    // Kept by the host copy between the files of one operation: the kernel refused its faster
    // copy from `source_device` into `target_folder` (another file system), so later files
    // between the two start with the slower `method` that worked (0: nothing refused yet).
    struct HostMethod {
        uint64_t source_device = 0;
        std::string target_folder;
        int method = 0;
    } host_method;
};

// Symbolic links. On the local disk they are the system's links; archives that store them (tar,
// zip) list a link member as a link whose content, read as a file, is the link's text (as zip
// stores it) and whose size is that text's length (as lstat gives it).
//
// The text of the link at `path`, as stored (never resolved). Answers 0 or -1 (errno set).
int read_link(FSDriver* d, const std::string& path, std::string* text);
// Whether a class keeps symbolic links: the local disk, and the archives whose writers store them
// (tar, zip: a file opened with a link's record and given the link's text becomes a link member).
bool class_holds_links(const FSDriverClass* cls);
// Whether links can be made in `d` (its class keeps them).
bool holds_links(const FSDriver* d);
// Makes a link at `path` holding `text` as it is (it is never followed, and an entry that is not a
// folder at `path` is replaced, never written through). `entry`, when given, gives the times of
// the link. Answers 0 or -1 (ENOTSUP where holds_links is false).
int make_link(FSDriver* d, const std::string& path, const std::string& text, const FSEntry* entry);

// Copies one file between any two drivers. Answers 1 on success, else the failure callback's
// answer (0 without one). A failed or cancelled copy leaves no partial target.
int copy_file(FSDriver* target, FSDriver* source, const std::string& target_path,
              const std::string& source_path, const FSEntry* source_entry, FSCopyParams* params);

// An entry that could not be copied or extracted (the cause in `error`, set as errno for the
// callback): reported through the failure callback and counted in params->failed. Answers
// non-zero when the operation goes on past it (the callback's answer; 0 without a callback).
// Every walk and extraction reports its failed and refused entries this way.
int copy_report_failure(FSDriver* source, const std::string& path, int error, FSCopyParams* params);

// A listed tree: every entry under a folder as one array chained by first-child and next-sibling
// indices (-1 ends a chain). The same node type is the entry tree of the archive classes, which
// also keep a name hash and the parent index.
struct FSTreeNode {
    FSEntry entry; // name: a single path component
    uint32_t hash = 0;
    int32_t parent = -1;
    int32_t first_child = -1;
    int32_t next_sibling = -1;
};

// Lists every entry under `path` (recursively); node 0 heads the top-level chain. Links are
// listed, never followed; a folder met again below itself (a bind mount) is not entered twice.
// Answers 0 or -1.
int list_tree(FSDriver* d, const std::string& path, FSTreeList* out);
// Lists the named entries of `folder` as the top-level chain (in the order given), each folder with
// everything under it when `recurse`. Answers 0, or -1 when a name does not exist or a listing fails.
int list_selection(FSDriver* d, const std::string& folder, const std::vector<std::string>& names,
                   bool recurse, FSTreeList* out);

// Replaces the links of a listed tree of `path` in `d` by what they point to: a link to a file by
// that file's record, a link to a folder by the folder with everything in it (links in it
// followed too), for targets that hold no links. A link that leads nowhere (ENOENT), back to a
// folder it lies in (ELOOP), or that cannot be followed (a link inside an archive: ENOTSUP) is
// left out and handed to `skipped` with its path below `path` and the cause. The list is left as
// it is when it holds no link. Answers 0, or -1 (errno set) when a folder could not be listed.
int follow_links(FSDriver* d, const std::string& path, FSTreeList* list,
                 void (*skipped)(const std::string& path, int error, void* user), void* user);

// Copies a listed tree from `start` along its sibling chain into target/target_path.
// Folders are made with make_dir; an existing folder is merged into, but a link in the target (one
// this copy did not make) is never entered: the folder that would go through it is refused
// (failure callback, errno ELOOP). Links are recreated as links, their text kept, where the
// target holds links (holds_links); elsewhere a link to a file on the local disk is copied as that
// file, and other links are refused (ENOTSUP). Answers 0 when the walk ran to its end (failures
// that the failure callback passed over with a non-zero answer included), -1 when it stopped:
// cancel, a confirm answer of -1, or a failure answered with 0.
int copy_tree(FSDriver* target, const std::string& target_path, FSDriver* source,
              const std::string& source_path, const FSTreeList& list, FSCopyParams* params, int start = 0);

// Copies node `index` of a listed tree (not its siblings) to `target_path` itself: the path names
// the copy, which may differ from the source's name. `source_path` is the node's own path. A folder
// node brings its listed children. Callbacks, text lines and answers as copy_tree.
int copy_node(FSDriver* target, const std::string& target_path, FSDriver* source,
              const std::string& source_path, const FSTreeList& list, int index, FSCopyParams* params);

struct FSWalkParams {
    void* user = nullptr;
    // Called for each file, and for each folder after its children; non-zero answers stop the walk.
    int (*file)(FSDriver* d, const std::string& path, const FSEntry& e, void* user) = nullptr;
    int (*folder_after)(FSDriver* d, const std::string& path, const FSEntry& e, void* user) = nullptr;
    int (*folder_before)(FSDriver* d, const std::string& path, const FSEntry& e, void* user) = nullptr;
};
// Visits a listed tree depth-first. Answers 0 when the walk completed.
int walk_tree(FSDriver* d, const std::string& path, const FSTreeList& list, FSWalkParams* params,
              int start = 0);
// Walk tree with a delete callback: removes everything listed under `path` (not `path` itself).
int remove_tree(FSDriver* d, const std::string& path, const FSTreeList& list);

struct FSCount {
    int64_t files = 0;
    int64_t folders = 0;
    int64_t bytes = 0;
};
// What a count may be given besides the folder (all optional): a flag another thread sets to stop
// it (the count then answers -1 with ECANCELED), and whether a folder that cannot be read ends
// the count (the default) or is passed over, the count going on and answering -1 at the end with
// the first failure's errno.
struct FSCountControl {
    const std::atomic<bool>* stop = nullptr;
    bool past_failures = false;
};
// Counts the entries under `path` (not `path` itself): every non-folder entry (links included,
// never followed) is a file and adds its size; every sub-folder is a folder, entered when
// `recurse`. Answers 0 when every folder was read; the counts so far stay in *out either way.
int count_tree(FSDriver* d, const std::string& path, bool recurse, FSCount* out,
               const FSCountControl* control = nullptr);

// A local (host) path for any file: a host file's own full path; otherwise a copy in a subfolder
// named by `prefix` under the root's temporary folder, keeping name, times and attributes.
// Answers an open host file object on the local file (owned by the caller) or nullptr.
FSFile* local_copy(FSFile* file, const std::string& prefix, std::string* local_path);

// Overwrites a file's whole length in place in 10,240-byte chunks, with `fill` or random bytes.
int fill_file(FSFile* file, unsigned char fill, bool random);

// ---------------------------------------------------------------------------------------------
// Archive listing

struct FSArchiveItem {
    std::string name;
    uint64_t size = 0;
    uint64_t packed_size = 0;
    int64_t time = 0;
    uint32_t crc = 0;
    std::string method; // "Stored", "Defl:N", ...
};

} // namespace tp::fs
