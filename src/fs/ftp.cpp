// The class "ftp" (fs/ftp.h): driver operations over an FtpSession, the listings kept for stat,
// and the drivers of a root kept for reuse.
#include "fs/ftp.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "fs/classes.h"
#include "fs/ftp_listing.h"
#include "fs/ftp_session.h"
#include "fs/path_rules.h"

namespace tp::fs {

namespace {

// One entry of a kept listing.
struct Cached {
    std::string name;
    int64_t size = 0;
    int64_t mtime = 0;
    uint32_t mode = 0; // type and permission bits
    // Set for every listed link and cleared by mark_file_link once the server refuses to enter it;
    // entry_of passes it on.
    bool link_to_folder = false;
};
// A folder's latest listing; the few links keep their text beside it.
struct FolderListing {
    std::vector<Cached> entries;
    // Maps a link's name to the target text the listing gave. ftp_read_link reads it; note_entry
    // and forget_entry erase a replaced name's text.
    std::unordered_map<std::string, std::string> links;
};
using Listing = std::shared_ptr<FolderListing>;

// Per-driver state behind FSDriver::state: the single control connection, the kept listings
// guarded by lock, and the busy flag that lets one operation or one open file use the connection
// at a time.
struct FtpState {
    std::unique_ptr<FtpSession> session;
    std::mutex lock; // the kept listings
    std::unordered_map<std::string, Listing> listings; // absolute folder -> its latest listing
    // BusyGuard sets it for the length of an operation; an open file leaves it set until
    // ftp_file_close clears it.
    std::atomic<bool> busy{false};
};

FtpState* state_of(FSDriver* d) {
    return static_cast<FtpState*>(d->state);
}

// The drivers mounted in each root, for paths on a site that is already connected.
std::mutex g_live_lock;
// connect_driver adds to it and ftp_release removes from it when the last reference goes. Access
// is guarded by g_live_lock.
std::vector<FSDriver*> g_live;

// Holds the busy flag for one operation: a second one on the connection is refused (EBUSY).
class BusyGuard {
  public:
    explicit BusyGuard(FSDriver* d) : s_(state_of(d)) {
        bool expected = false;
        // Succeeds only if the flag was false, so of two concurrent callers exactly one holds it.
        held_ = s_->busy.compare_exchange_strong(expected, true);
        if (!held_) errno = EBUSY;
    }
    ~BusyGuard() {
        if (held_) s_->busy = false;
    }
    explicit operator bool() const { return held_; }
    void keep() { held_ = false; } // the flag stays set (an open file clears it when closed)

  private:
    FtpState* s_;
    bool held_;
};

// Normalizes to one leading slash and no trailing slash: "dir/sub/" gives "/dir/sub", "//a" gives
// "/a", and "" or "///" give "/". Slashes inside the path are kept as they are.
std::string absolute(const std::string& inner) {
    std::string p = inner;
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    size_t b = p.find_first_not_of('/');
    return b == std::string::npos ? "/" : "/" + p.substr(b);
}

// Expects a path from absolute(): "/a/b" gives "/a", and "/a" gives "/" because its last slash is
// at index 0.
std::string parent_of(const std::string& abs) {
    size_t slash = abs.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : abs.substr(0, slash);
}

// Takes everything after the last slash, so "/" gives an empty name. With no slash, npos+1 wraps
// to 0 and the whole string comes back.
std::string name_of(const std::string& abs) {
    return abs.substr(abs.find_last_of('/') + 1);
}

// The cast keeps bytes above 0x7f from reaching tolower as negative values.
int lower(int c) {
    return std::tolower(static_cast<unsigned char>(c));
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// A name a server lists that cannot name a file here.
bool unusable_name(const std::string& name) {
    // Rejects empty names, the two dot entries, and any name holding a slash, CR, LF or NUL. The
    // explicit length 4 is what puts the NUL into the set, since a C string would end before it.
    return name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\r\n\0", 4)) != std::string::npos;
}

// Escapes control bytes so a skipped name fits a one-line diagnostic: a tab shows as \x09. Every
// other byte, including those above 0x7f, passes through.
std::string shown_name(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Every cached entry reports unix layout and one link. The single listed time serves as
// modification, access and change time.
FSEntry entry_of(const Cached& c) {
    FSEntry e;
    e.unix_layout = true;
    e.mode = c.mode;
    e.size = c.size;
    e.mtime = e.atime = e.ctime = c.mtime;
    e.name = c.name;
    e.link_count = 1;
    e.link_to_folder = c.link_to_folder;
    return e;
}

// A listing without permissions gets 0755 for a folder and 0644 otherwise, and one without a type
// gets directory or regular from the folder flag. A link replaces both with the symlink type and
// its own bits, or 0777.
Cached cached_of(const FtpListEntry& l) {
    Cached c;
    c.name = l.name;
    c.size = l.size;
    c.mtime = l.mtime;
    uint32_t perms = l.mode;
    if (perms == 0) perms = l.folder ? 0755 : 0644;
    uint32_t type = l.type ? l.type : (l.folder ? kModeDirectory : kModeRegular);
    c.mode = type | perms;
    if (l.link) {
        c.mode = kModeSymlink | (l.mode ? l.mode : 0777);
        c.link_to_folder = true; // entered like a folder until the server refuses to change into it
    }
    return c;
}

// Prefixes the text with host:port, as in "h:21: ...". Nothing is sent when the root set no
// diagnostic callback.
void note(FSDriver* d, const std::string& text) {
    const FSCallbacks& cb = driver_callbacks(d);
    const FtpSite& site = state_of(d)->session->site();
    if (cb.diagnostic) cb.diagnostic("ftp", site.host + ":" + std::to_string(site.port) + ": " + text, cb.user);
}

// Lists an absolute folder on the server and keeps the listing. Needs the busy flag held.
Listing list_folder(FSDriver* d, const std::string& folder) {
    FtpState* s = state_of(d);
    auto listing = std::make_shared<FolderListing>();
    // With MLSD the machine-readable lines are parsed; otherwise LIST lines go to parse_list_line
    // along with the current time, read once for the whole listing.
    const bool mlsd = s->session->has_mlsd();
    const int64_t now = static_cast<int64_t>(time(nullptr));
    std::vector<std::string> skipped;
    // The callback answers true for every line; lines that do not parse, and unusable names, are
    // simply not added.
    int r = s->session->list(folder, mlsd, [&](std::string_view line) {
        FtpListEntry l;
        if (!(mlsd ? parse_mlsd_line(line, &l) : parse_list_line(line, now, &l))) return true;
        if (unusable_name(l.name)) {
            if (l.name != "." && l.name != "..") skipped.push_back(l.name);
            return true;
        }
        listing->entries.push_back(cached_of(l));
        if (l.link) listing->links[l.name] = l.link_target;
        return true;
    });
    // Skipped names are reported before the result is checked, so they are reported even when the
    // listing then fails.
    for (const std::string& name : skipped)
        note(d, "left out \"" + shown_name(name) + "\" of " + folder + ": no file can have that name here");
    // A failed listing is not stored, so any earlier kept listing of the folder stays in place.
    if (r != 0) return nullptr;
    listing->entries.shrink_to_fit();
    std::lock_guard<std::mutex> g(s->lock);
    // Replaces the kept pointer. Enumerators still holding the old listing keep it alive through
    // their own shared_ptr.
    s->listings[folder] = listing;
    return listing;
}

// Copies the shared pointer under the lock, so the caller can read the listing afterwards even if
// another thread replaces the map entry.
Listing kept_listing(FSDriver* d, const std::string& folder) {
    FtpState* s = state_of(d);
    std::lock_guard<std::mutex> g(s->lock);
    auto it = s->listings.find(folder);
    return it == s->listings.end() ? nullptr : it->second;
}

// Drops the listings of `folder` and of everything below it.
void drop_listings(FSDriver* d, const std::string& folder) {
    FtpState* s = state_of(d);
    std::lock_guard<std::mutex> g(s->lock);
    // Matching on the prefix with a trailing slash means dropping "/a" also drops "/a/b" but not
    // "/ab". For the root every key starts with "/", so all are dropped.
    const std::string below = folder == "/" ? "/" : folder + "/";
    for (auto it = s->listings.begin(); it != s->listings.end();) {
        if (it->first == folder || it->first.rfind(below, 0) == 0)
            it = s->listings.erase(it);
        else
            ++it;
    }
}

// What the driver itself changed in a folder whose listing is kept: the listing stays true, so
// a copy of many files into one folder does not list it again for each.
void note_entry(FSDriver* d, const std::string& abs, const Cached& entry) {
    FtpState* s = state_of(d);
    std::lock_guard<std::mutex> g(s->lock);
    auto it = s->listings.find(parent_of(abs));
    if (it == s->listings.end()) return;
    auto listing = std::make_shared<FolderListing>(*it->second); // enumerators may hold the old one
    auto& entries = listing->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Cached& c) { return c.name == entry.name; }),
                  entries.end());
    entries.push_back(entry);
    // A noted entry was made by the driver itself (a folder or an uploaded file), so any link text
    // kept under that name no longer applies.
    listing->links.erase(entry.name);
    it->second = listing;
}

// The removal counterpart of note_entry: it copies the parent's kept listing without the name,
// leaving listings held by enumerators untouched. It does nothing when the parent has no kept
// listing.
void forget_entry(FSDriver* d, const std::string& abs) {
    FtpState* s = state_of(d);
    std::lock_guard<std::mutex> g(s->lock);
    auto it = s->listings.find(parent_of(abs));
    if (it == s->listings.end()) return;
    auto listing = std::make_shared<FolderListing>(*it->second);
    const std::string name = name_of(abs);
    auto& entries = listing->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Cached& c) { return c.name == name; }),
                  entries.end());
    listing->links.erase(name);
    it->second = listing;
}

// Builds an entry for something the driver just created without listing the folder, using the
// given mode and size and the current time.
Cached made_entry(const std::string& abs, uint32_t mode, int64_t size) {
    Cached c;
    c.name = name_of(abs);
    c.mode = mode;
    c.size = size;
    c.mtime = static_cast<int64_t>(time(nullptr));
    return c;
}

// The entry of `name` in a listing: the exact name first, else one that differs only in case.
const Cached* find_in(const std::vector<Cached>& list, const std::string& name) {
    for (const Cached& c : list)
        if (c.name == name) return &c;
    // The case-blind pass runs only when no exact match exists, so "A.txt" and "a.txt" in one
    // folder each find themselves. With neither exact, the first in listing order wins.
    for (const Cached& c : list)
        if (same_ignoring_case(c.name, name)) return &c;
    return nullptr;
}

// The entry at an absolute path from the parent's latest listing, listing the parent when there
// is none and `may_list` (the caller holds the busy flag). Answers false (errno) when not found.
bool find_entry(FSDriver* d, const std::string& abs, bool may_list, Cached* out) {
    std::string parent = parent_of(abs);
    Listing list = kept_listing(d, parent);
    if (!list) {
        // Without the busy flag the connection cannot be used, so a missing listing is reported as
        // EBUSY instead of being fetched.
        if (!may_list) {
            errno = EBUSY;
            return false;
        }
        list = list_folder(d, parent);
        // errno stays as list_folder left it.
        if (!list) return false;
    }
    const Cached* c = find_in(list->entries, name_of(abs));
    if (!c) {
        errno = ENOENT;
        return false;
    }
    *out = *c;
    return true;
}

// A link the server refused to change into is a link to a file from now on.
void mark_file_link(FSDriver* d, const std::string& abs) {
    FtpState* s = state_of(d);
    std::lock_guard<std::mutex> g(s->lock);
    auto it = s->listings.find(parent_of(abs));
    if (it == s->listings.end()) return;
    // Only a symlink entry of that name is changed. Nothing happens when the parent has no kept
    // listing.
    for (Cached& c : it->second->entries)
        if (c.name == name_of(abs) && (c.mode & kModeTypeMask) == kModeSymlink) c.link_to_folder = false;
}

// ----- the driver

void ftp_release(FSDriver** slot) {
    // Clears the caller's slot first. Only the last reference unregisters the driver from g_live
    // and frees its state and the driver itself.
    FSDriver* d = *slot;
    *slot = nullptr;
    if (!d || --d->refs > 0) return;
    {
        std::lock_guard<std::mutex> g(g_live_lock);
        g_live.erase(std::remove(g_live.begin(), g_live.end(), d), g_live.end());
    }
    delete state_of(d);
    driver_free(d);
}

std::string root_path_of(const FtpSite& site) {
    std::string host = site.host.find(':') != std::string::npos ? "[" + site.host + "]" : site.host;
    return "ftp://" + host + (site.port == 21 ? "" : ":" + std::to_string(site.port)) + "/";
}

FSDriver* connect_driver(FSRoot* root, const FtpSite& site) {
    auto* s = new FtpState;
    FSDriver* d = driver_new(root, &kFtpClass, nullptr, root_path_of(site));
    d->state = s;
    s->session = std::make_unique<FtpSession>(site, root ? &root->callbacks : nullptr);
    // A failed connect tears the driver down directly, since it was never added to g_live. errno
    // is saved across the frees so the caller sees the connect error.
    if (s->session->connect() != 0) {
        int saved = errno;
        delete s;
        d->state = nullptr;
        driver_free(d);
        errno = saved;
        return nullptr;
    }
    // Only a connected driver is registered, so live_driver never hands out one whose connect
    // failed.
    std::lock_guard<std::mutex> g(g_live_lock);
    g_live.push_back(d);
    return d;
}

// A driver of this root already connected to the site (its user, when the path names one).
FSDriver* live_driver(FSRoot* root, const FtpSite& site, bool user_given) {
    std::lock_guard<std::mutex> g(g_live_lock);
    for (FSDriver* d : g_live) {
        const FtpSite& s = state_of(d)->session->site();
        // The host compares case-blind, the port exactly, and the user only when the path named
        // one. A match gets a new reference for the caller.
        if (d->root == root && same_ignoring_case(s.host, site.host) && s.port == site.port &&
            (!user_given || s.user == site.user)) {
            driver_add_ref(d);
            return d;
        }
    }
    return nullptr;
}

FSDriver* ftp_mount_path(FSRoot* root, FSDriver* parent, const std::string& path, int, const std::string&) {
    FtpSite site;
    std::string folder;
    if (parent || !ftp_parse_url(path, &site, &folder)) {
        errno = ENOENT;
        return nullptr;
    }
    const bool user_given = !site.user.empty();
    // A connected driver is reused before any login prompt, so a second path on the same site
    // opens no new connection.
    if (FSDriver* d = live_driver(root, site, user_given)) return d;
    const FSCallbacks& cb = root ? root->callbacks : FSCallbacks{};
    if (!user_given) site.user = "anonymous";
    // The login callback sees the site, with "anonymous" as user when the path gave none, and may
    // change it. A result of 0 is treated as cancelled (ECANCELED).
    if (cb.ftp_login && cb.ftp_login(&site, cb.user) == 0) {
        errno = ECANCELED;
        return nullptr;
    }
    // An anonymous login with no password gets "anonymous@".
    if (site.user == "anonymous" && site.password.empty()) site.password = "anonymous@";
    FSDriver* d = connect_driver(root, site);
    // Zeroes this function's copy of the password before returning.
    std::fill(site.password.begin(), site.password.end(), '\0');
    return d;
}

int ftp_type_name(FSDriver*, std::string* out) {
    *out = "ftp";
    // Answers the length of the name written, here 3.
    return static_cast<int>(out->size());
}

int ftp_volume_label(FSDriver* d, std::string* out) {
    *out = state_of(d)->session->site().host;
    return 0;
}

int ftp_stat(FSDriver* d, const std::string& path, FSEntry* out) {
    std::string abs = absolute(path);
    // The root is never listed. It is reported as a folder with mode 0755 and every other field
    // left at its default.
    if (abs == "/") {
        if (out) {
            *out = FSEntry{};
            out->unix_layout = true;
            out->mode = kModeDirectory | 0755;
        }
        return 0;
    }
    Cached c;
    // With the parent's listing kept, the answer needs no connection and so no busy flag.
    // Otherwise the flag is taken, and a connection in use (by an open file, for instance) gives
    // EBUSY.
    bool listed = kept_listing(d, parent_of(abs)) != nullptr;
    if (!listed) {
        BusyGuard busy(d);
        if (!busy || !find_entry(d, abs, true, &c)) return -1;
    } else if (!find_entry(d, abs, false, &c)) {
        return -1;
    }
    if (out) *out = entry_of(c);
    return 0;
}

// Holds an enumeration's own reference to the listing it was opened on, so later changes to the
// kept listings do not disturb it, plus the index of the next entry.
struct DirState {
    Listing list;
    size_t next = 0;
};

int ftp_dir_next(FSDir* dir, FSEntry* out) {
    auto* s = static_cast<DirState*>(dir->state);
    // Answers 1 at the end and 0 for an entry; CFSDir::next counts only 0 as an entry.
    if (s->next >= s->list->entries.size()) return 1;
    *out = entry_of(s->list->entries[s->next++]);
    return 0;
}

void ftp_dir_close(FSDir* dir) {
    delete static_cast<DirState*>(dir->state);
    dir_free(dir);
}

const FSDirOps kFtpDirOps = {.next = ftp_dir_next, .close = ftp_dir_close};

FSDir* ftp_open_dir(FSDriver* d, const std::string& path) {
    BusyGuard busy(d);
    if (!busy) return nullptr;
    std::string abs = absolute(path);
    // Opening a folder always lists it anew on the server, which also refreshes the listing that
    // stat and find_entry use.
    Listing list = list_folder(d, abs);
    if (!list) {
        // When the listing fails with ENOTDIR for a path the parent lists as a link, that link is
        // marked as a file link and is no longer entered as a folder.
        if (errno == ENOTDIR) mark_file_link(d, abs);
        return nullptr;
    }
    FSDir* dir = dir_new(d, &kFtpDirOps, path);
    dir->state = new DirState{list, 0};
    return dir;
}

int run_commands(FSDriver* d, const std::vector<std::string>& cmds, long* reply = nullptr) {
    return state_of(d)->session->commands(cmds, reply);
}

int ftp_make_dir(FSDriver* d, const std::string& path, int64_t) {
    BusyGuard busy(d);
    if (!busy) return -1;
    std::string abs = absolute(path);
    if (abs == "/") {
        errno = EEXIST;
        return -1;
    }
    Cached c;
    // Lists the parent if needed. An entry of that name, even one differing only in case, gives
    // EEXIST; any error other than ENOENT is passed on.
    if (find_entry(d, abs, true, &c)) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT) return -1;
    if (run_commands(d, {"MKD " + abs}) != 0) return -1;
    // Adds the new folder to the parent's kept listing, if there is one, so the next stat finds it
    // without listing again.
    note_entry(d, abs, made_entry(abs, kModeDirectory | 0755, 0));
    driver_notify_change(d, path);
    return 0;
}

int ftp_rename(FSDriver* d, const std::string& from, const std::string& to) {
    BusyGuard busy(d);
    if (!busy) return -1;
    std::string a = absolute(from), b = absolute(to);
    // Sends RNFR and RNTO as one sequence. On success both parents and everything kept under the
    // old name are dropped and will be listed again, instead of being patched.
    if (run_commands(d, {"RNFR " + a, "RNTO " + b}) != 0) return -1;
    drop_listings(d, parent_of(a));
    drop_listings(d, parent_of(b));
    drop_listings(d, a);
    driver_notify_change(d, from);
    driver_notify_change(d, to);
    return 0;
}

// Tries DELE and then RMD, so one call removes a file or an empty folder. If RMD also fails with
// plain EIO, the errno from DELE is kept. The caller holds the busy flag.
int remove_locked(FSDriver* d, const std::string& abs) {
    int r = run_commands(d, {"DELE " + abs});
    if (r != 0) {
        int saved = errno;
        r = run_commands(d, {"RMD " + abs});
        if (r != 0 && errno == EIO) errno = saved;
    }
    if (r == 0) forget_entry(d, abs);
    return r;
}

int ftp_remove(FSDriver* d, const std::string& path) {
    BusyGuard busy(d);
    if (!busy) return -1;
    std::string abs = absolute(path);
    // The root is refused with EBUSY.
    if (abs == "/") {
        errno = EBUSY;
        return -1;
    }
    if (remove_locked(d, abs) != 0) return -1;
    // Dropping the listings at and below the path covers a removed folder's own contents.
    drop_listings(d, abs);
    driver_notify_change(d, path);
    return 0;
}

int ftp_set_attr(FSDriver* d, const std::string& path, uint32_t value) {
    BusyGuard busy(d);
    if (!busy) return -1;
    char mode[16];
    // Only the permission bits are sent, in octal: a value of 0100644 sends "644".
    std::snprintf(mode, sizeof mode, "%o", value & 07777);
    std::string abs = absolute(path);
    if (run_commands(d, {std::string("SITE CHMOD ") + mode + " " + abs}) != 0) return -1;
    // Dropping the parent listing makes the next stat list again and pick up the new mode.
    drop_listings(d, parent_of(abs));
    driver_notify_change(d, path);
    return 0;
}

// ----- file objects

// A file being read is fetched lazily from where it is read; the first bytes are kept, so that
// probing a file's kind (reads near the start, a skip forward, a look at the end, back to the
// start) and then copying it cost few new transfers. Stopping a transfer midway costs the
// connection (libcurl closes it), so short skips forward read on instead.
constexpr size_t kHeadKept = 256 * 1024;
// A forward gap of up to 1 MiB on a running download is read through and discarded; a larger gap
// restarts the download at the new offset.
constexpr int64_t kSkipMax = 1 << 20;

// Holds the state of one open file, opened either for reading or for writing. pos is the caller's
// offset, stream_pos is where the running download delivers next, and head holds the kept first
// bytes, from which reads are served.
struct FtpFile {
    bool writing = false;
    int64_t pos = 0;
    int64_t length = -1; // -1: not known
    int64_t opened = 0;  // the open time: an opened file's times
    bool failed = false;
    bool at_end = false;
    bool streaming = false;  // a download runs, its next byte at stream_pos
    bool stream_done = false; // it delivered everything
    int64_t stream_pos = 0;
    std::string head; // bytes [0, head.size()) of the file
};

FtpFile* ftp_file(FSFile* f) {
    return static_cast<FtpFile*>(f->state);
}

FtpSession& session_of(FSFile* f) {
    return *state_of(f->driver)->session;
}

int ftp_file_close(FSFile* f) {
    // Only the last reference ends the transfer.
    if (--f->refs > 0) return 0;
    FtpFile* ff = ftp_file(f);
    FSDriver* d = f->driver;
    FtpSession& s = session_of(f);
    int r = 0;
    if (ff->writing) {
        std::string abs = absolute(f->path);
        // An upload that already failed is not finished; it goes straight to abort and removal.
        r = ff->failed ? -1 : s.end_upload();
        // The upload's errno is saved so the cleanup calls below cannot overwrite it for the
        // caller.
        int saved = errno;
        if (r != 0) {
            s.abort_transfer();
            // What arrived of a failed upload is removed while the server still answers.
            remove_locked(d, abs);
        } else {
            // On success the uploaded file goes into the parent's kept listing, with the bytes
            // written as its size.
            note_entry(d, abs, made_entry(abs, kModeRegular | 0644, ff->pos));
        }
        driver_notify_change(d, f->path);
        errno = saved;
    } else {
        // A read may stop midway, so any running download is aborted before the connection is used
        // again.
        s.abort_transfer();
    }
    // Clears the flag that ftp_open_file left set. This happens only after the transfer has ended,
    // so other operations can then use the connection.
    state_of(d)->busy = false;
    delete ff;
    file_free(f);
    return r;
}

int64_t ftp_file_read(FSFile* f, void* buf, size_t count) {
    FtpFile* ff = ftp_file(f);
    if (ff->writing) {
        errno = EBADF;
        return -1;
    }
    if (count == 0) return 0;
    // Reads inside the kept head come from memory with no transfer. Such a read can return fewer
    // bytes than asked, stopping at the head's end.
    if (ff->pos < static_cast<int64_t>(ff->head.size())) {
        size_t n = std::min(count, ff->head.size() - static_cast<size_t>(ff->pos));
        std::memcpy(buf, ff->head.data() + ff->pos, n);
        ff->pos += static_cast<int64_t>(n);
        return static_cast<int64_t>(n);
    }
    FtpSession& s = session_of(f);
    // Keeps what the stream delivers from the start of the file.
    auto keep = [&](const char* data, int64_t n) {
        // Appends only while the stream continues exactly at the head's end and the head is under
        // 256 KiB. For example, a download restarted at offset 1000 with an empty head keeps
        // nothing.
        if (static_cast<int64_t>(ff->head.size()) == ff->stream_pos && ff->head.size() < kHeadKept)
            ff->head.append(data, std::min(static_cast<size_t>(n), kHeadKept - ff->head.size()));
        ff->stream_pos += n;
    };
    // A short forward skip reads and discards the gap instead of restarting, because stopping a
    // transfer costs the connection. For example, pos 300000 with stream_pos 262144 reads 37856
    // bytes through, and keep may extend the head with them.
    if (ff->streaming && !ff->stream_done && ff->pos > ff->stream_pos && ff->pos - ff->stream_pos <= kSkipMax) {
        char skip[16384];
        while (ff->stream_pos < ff->pos) {
            int64_t k = s.read(skip, static_cast<size_t>(std::min<int64_t>(sizeof skip, ff->pos - ff->stream_pos)));
            if (k < 0) {
                ff->failed = true;
                return -1;
            }
            if (k == 0) {
                ff->stream_done = true;
                break;
            }
            keep(skip, k);
        }
    }
    // The stream is unusable at pos when none runs, the target lies behind it or too far ahead, or
    // it ended during the skip. A read at or past a known length answers end of file with no
    // transfer; otherwise the download restarts at pos.
    if (!ff->streaming || ff->pos != ff->stream_pos) {
        if (ff->length >= 0 && ff->pos >= ff->length) {
            ff->at_end = true;
            return 0;
        }
        s.abort_transfer();
        ff->streaming = false;
        if (s.begin_download(absolute(f->path), ff->pos) != 0) {
            ff->failed = true;
            return -1;
        }
        ff->streaming = true;
        ff->stream_done = false;
        ff->stream_pos = ff->pos;
    }
    int64_t n = s.read(buf, count);
    if (n < 0) {
        ff->failed = true;
        return -1;
    }
    // A zero-byte read marks the end of both the file and the stream.
    if (n == 0) {
        ff->at_end = true;
        ff->stream_done = true;
    }
    // keep runs on the same bytes that advance pos, so stream_pos and pos stay equal while
    // streaming.
    keep(static_cast<const char*>(buf), n);
    ff->pos += n;
    return n;
}

int64_t ftp_file_write(FSFile* f, const void* buf, size_t count) {
    FtpFile* ff = ftp_file(f);
    // A read-only file gives EBADF. After a failed upload every later write gives EIO, since the
    // transfer cannot continue.
    if (!ff->writing || ff->failed) {
        errno = ff->writing ? EIO : EBADF;
        return -1;
    }
    if (count == 0) return 0;
    int64_t n = session_of(f).write(buf, count);
    if (n < 0) {
        ff->failed = true;
        return -1;
    }
    ff->pos += n;
    f->written = true;
    return n;
}

// For an upload this is pos, which for an append began at the old size. For a read it is the
// length found at open, with unknown (-1) shown as 0.
int64_t ftp_file_length(FSFile* f) {
    FtpFile* ff = ftp_file(f);
    return ff->writing ? ff->pos : std::max<int64_t>(ff->length, 0);
}

// Reading goes on from any offset by starting the transfer again there (REST); a file being
// written only stays where it is.
int ftp_file_seek(FSFile* f, int64_t offset, int origin) {
    FtpFile* ff = ftp_file(f);
    // An unknown origin gives base -1 and so EINVAL. kSeekEnd uses ftp_file_length, which is 0
    // when the length is unknown.
    int64_t base = origin == kSeekSet ? 0 : origin == kSeekCur ? ff->pos : origin == kSeekEnd ? ftp_file_length(f) : -1;
    int64_t to = base + offset;
    if (base < 0 || to < 0) {
        errno = EINVAL;
        return -1;
    }
    // Seeking to the current position succeeds even on a file being written.
    if (to == ff->pos) return 0;
    if (ff->writing) {
        errno = ESPIPE;
        return -1;
    }
    // The next read fetches from there.
    ff->at_end = false;
    // Clearing failed lets a read after a failed one try again from the new offset.
    ff->failed = false;
    ff->pos = to;
    return 0;
}

// Reads one byte at a time, so lines near the start come from the head. The newline and one CR
// before it are dropped. It answers -1 only when nothing could be read; a last line without a
// newline still answers 0.
int ftp_file_read_line(FSFile* f, std::string* line) {
    line->clear();
    char c;
    bool any = false;
    while (true) {
        int64_t n = ftp_file_read(f, &c, 1);
        if (n <= 0) return any ? 0 : -1;
        any = true;
        if (c == '\n') break;
        line->push_back(c);
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return 0;
}

int64_t ftp_file_tell(FSFile* f) {
    return ftp_file(f)->pos;
}

// Reports a regular file with mode 0644 and the open time as all three times, without asking the
// server.
int ftp_file_stat(FSFile* f, FSEntry* out) {
    FtpFile* ff = ftp_file(f);
    *out = FSEntry{};
    out->unix_layout = true;
    out->mode = kModeRegular | 0644;
    out->link_count = 1;
    out->size = ftp_file_length(f);
    out->mtime = out->atime = out->ctime = ff->opened;
    out->name = name_of(absolute(f->path));
    return 0;
}

int ftp_file_path(FSFile* f, std::string* out) {
    *out = f->path;
    return 0;
}

int ftp_file_eof(FSFile* f) {
    return ftp_file(f)->at_end ? 1 : 0;
}

int ftp_file_error(FSFile* f) {
    return ftp_file(f)->failed ? 1 : 0;
}

const FSFileOps kFtpFileOps = {
    .close = ftp_file_close,
    .read = ftp_file_read,
    .write = ftp_file_write,
    .seek = ftp_file_seek,
    .read_line = ftp_file_read_line,
    .tell = ftp_file_tell,
    .truncate = kStubFail,
    .stat = ftp_file_stat,
    .length = ftp_file_length,
    .path = ftp_file_path,
    .eof = ftp_file_eof,
    .error = ftp_file_error,
    .set_time = kStubFail,
};

FSFile* ftp_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry*) {
    BusyGuard busy(d);
    if (!busy) return nullptr;
    std::string abs = absolute(path);
    if (abs == "/") {
        errno = EISDIR;
        return nullptr;
    }
    FtpSession& s = *state_of(d)->session;
    auto ff = std::make_unique<FtpFile>();
    ff->opened = static_cast<int64_t>(time(nullptr));
    // Either write or create makes the open an upload; anything else is a download.
    const bool writing = (mode & (kOpenWrite | kOpenCreate)) != 0;
    Cached c;
    // Uses only a kept listing and never lists here, so an entry that is not known does not fail a
    // create or a read.
    bool known = kept_listing(d, parent_of(abs)) != nullptr && find_entry(d, abs, false, &c);
    if (known && (c.mode & kModeTypeMask) == kModeDirectory) {
        errno = EISDIR;
        return nullptr;
    }
    if (writing) {
        // Without "create", an existing file is written at its end (APPE).
        const bool append = (mode & kOpenCreate) == 0;
        if (append && !known) {
            errno = ENOENT;
            return nullptr;
        }
        if (s.begin_upload(abs, append) != 0) return nullptr;
        ff->writing = true;
        // An append continues at the known size, so pos and the reported length count from the
        // file's old end.
        ff->pos = append ? c.size : 0;
    } else {
        // errno is cleared so an ENOENT from size_of can be told apart. Any other failure leaves
        // the length at -1, unknown.
        errno = 0;
        ff->length = known ? c.size : s.size_of(abs);
        if (ff->length < 0 && errno == ENOENT) return nullptr; // no such file
    }
    FSFile* f = file_new(d, &kFtpFileOps, path);
    f->state = ff.release();
    f->written = writing;
    // The busy flag stays set for the file's whole life, because its transfer occupies the
    // connection; ftp_file_close clears it.
    busy.keep();
    return f;
}

} // namespace

bool ftp_parse_url(const std::string& url, FtpSite* site, std::string* folder) {
    if (url.size() < 7 || strncasecmp(url.c_str(), "ftp://", 6) != 0) return false;
    size_t slash = url.find('/', 6);
    std::string auth = url.substr(6, slash == std::string::npos ? std::string::npos : slash - 6);
    // The path runs from the first slash after the authority; with no slash the folder is the
    // root.
    std::string path = slash == std::string::npos ? "/" : url.substr(slash);
    auto decode = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            // A % needs two hex digits after it to be decoded; anything else, including a lone %,
            // is copied as is.
            if (s[i] == '%' && i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
                out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                out.push_back(s[i]);
            }
        }
        return out;
    };
    FtpSite out;
    size_t at = auth.rfind('@');
    if (at != std::string::npos) {
        std::string login = auth.substr(0, at);
        auth = auth.substr(at + 1);
        size_t colon = login.find(':');
        out.user = decode(login.substr(0, colon));
        if (colon != std::string::npos) out.password = decode(login.substr(colon + 1));
    }
    std::string host = auth, port;
    // A bracketed host may contain colons, and only text after ] can be the port. Otherwise the
    // last colon splits off the port.
    if (!host.empty() && host[0] == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos) return false;
        port = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (!port.empty()) {
            if (port[0] != ':') return false;
            port = port.substr(1);
        }
    } else {
        size_t colon = host.rfind(':');
        if (colon != std::string::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
        }
    }
    if (host.empty() || host.find_first_of(" \t\r\n/@") != std::string::npos) return false;
    if (!port.empty()) {
        // The port must be at most five digits and between 1 and 65535. The length check keeps
        // stoi within range.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
        out.port = std::stoi(port);
        if (out.port < 1 || out.port > 65535) return false;
    }
    out.host = host;
    *site = out;
    // The folder is decoded and then normalized: "/a%20b/" gives "/a b".
    if (folder) *folder = absolute(decode(path));
    return true;
}

std::string ftp_display_path(const FtpSite& site, const std::string& folder) {
    std::string root = root_path_of(site);
    std::string abs = absolute(folder);
    return abs == "/" ? root : root + abs.substr(1);
}

FSDriver* ftp_connect(FSRoot* root, const FtpSite& site) {
    return connect_driver(root, site);
}

const FtpSite* ftp_site_of(const FSDriver* d) {
    // Answers null for a driver of any other class.
    return is_ftp(d) ? &static_cast<FtpState*>(d->state)->session->site() : nullptr;
}

int ftp_read_link(FSDriver* d, const std::string& path, std::string* text) {
    FSEntry e;
    // Stats first, listing the parent if needed, to confirm the entry exists and is a link. The
    // target text then comes from the kept listing and is empty if the server gave none.
    if (ftp_stat(d, path, &e) != 0) return -1;
    if (!e.is_symlink()) {
        errno = EINVAL;
        return -1;
    }
    Listing list = kept_listing(d, parent_of(absolute(path)));
    if (!list) {
        errno = ENOENT;
        return -1;
    }
    // The lookup uses the found entry's name, which may differ in case from the path.
    auto it = list->links.find(e.name);
    *text = it == list->links.end() ? std::string() : it->second;
    return 0;
}

bool is_ftp(const FSDriver* d) {
    return d && d->cls == &kFtpClass;
}

// Truncation is not listed here, and changing times goes to kStubFail; is_read_only answers
// through kStubZero.
const FSDriverClass kFtpClass = {.capabilities = kCapFolders | kCapReserved20,
                                 .name = "ftp",
                                 .extension = "ftp",
                                 .separator = '/',
                                 .unix_mode = true,
                                 .mount_path = ftp_mount_path,
                                 .release = ftp_release,
                                 .type_name = ftp_type_name,
                                 .is_read_only = kStubZero,
                                 .make_dir = ftp_make_dir,
                                 .rename = ftp_rename,
                                 .remove = ftp_remove,
                                 .stat = ftp_stat,
                                 .set_attr = ftp_set_attr,
                                 .set_time = kStubFail,
                                 .open_dir = ftp_open_dir,
                                 .volume_label = ftp_volume_label,
                                 .open_file = ftp_open_file};

const FSFormat kFtpFormat = {
    .cls = &kFtpClass,
    .setting_key = "ftp",
    .enabled_by_default = true,
};

} // namespace tp::fs
