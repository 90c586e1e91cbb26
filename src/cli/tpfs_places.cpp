// Arguments to places, and the text forms tpfs prints.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cli/tpfs.h"
#include "fs/driver_calls.h"
#include "fs/path_rules.h"

namespace tp::cli {

using namespace tp::fs;

std::string absolute_path(const std::string& arg) {
    if (!arg.empty() && arg[0] == '/') return arg;
    if (arg.size() > 6 && strncasecmp(arg.c_str(), "ftp://", 6) == 0) return arg; // a site, as it is
    // The buffer has PATH_MAX bytes for getcwd and is then cut at the terminating NUL it wrote.
    std::string cwd(PATH_MAX, '\0');
    if (!getcwd(cwd.data(), cwd.size())) return arg;
    cwd.resize(std::strlen(cwd.c_str()));
    return join_path(cwd, arg, '/');
}

namespace {

// This stops at one character, so "/" stays "/" while "a//" becomes "a".
std::string strip_trailing(std::string s) {
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// "dir/", "x.zip/.." and "." name folders, never a container file.
bool names_content(const std::string& s) {
    // The last part is whatever follows the final slash, so for "x.zip/.." it is "..". An empty
    // argument also names content.
    std::string last = s.substr(s.find_last_of('/') == std::string::npos ? 0 : s.find_last_of('/') + 1);
    return s.empty() || s.back() == '/' || last == "." || last == "..";
}

// A folder location is described as the entry in its parent folder, so that every place has an
// entry record (a driver root keeps an empty name).
void as_entry(Place* p) {
    // A place that already has a name is left alone. So is a driver root, whose folder is empty.
    if (!p->name.empty() || p->loc.folder.empty()) return;
    std::string folder = strip_trailing(p->loc.folder);
    size_t slash = folder.find_last_of('/');
    // For example, folder "a/b/" becomes name "b" in folder "a", and folder "b" becomes name "b"
    // in folder "".
    p->name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    p->loc.folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// exists is set only after a successful stat of the inner path. On failure, errno from driver_stat
// is left for the caller.
int fill_entry(Place* p) {
    FSDriver* d = p->loc.driver;
    if (driver_stat(d, p->inner(), &p->entry) != 0) return -1;
    p->exists = true;
    return 0;
}

} // namespace

std::string Place::inner() const {
    return join_path(loc.folder, name, '/');
}
std::string Place::full() const {
    return full_path(loc.driver, inner(), '/');
}

// out is cleared first so that a reused Place never keeps the location, name or exists flag of an
// earlier lookup. It returns 0 on success, or -1 with errno set.
int find_place(Tpfs& t, const std::string& arg, PlaceKind kind, Place* out) {
    // Releasing the old location lets the same Place be passed again, as the mkdir loop does.
    location_release(&out->loc);
    out->name.clear();
    out->exists = false;
    if (arg.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::string path = absolute_path(arg);
    FSResolved r;
    if (resolve(&t.root, path, *t.reg, &r) == 0) {
        out->loc = r.location;
        out->name = r.file_name;
        // A root with an empty folder, in a driver that has a parent, is the inside of a container
        // file. Unless the caller wants the container or the argument names content, the place
        // steps up one folder and becomes the container file itself, named by the focus that
        // change_folder returns.
        bool container_root = out->name.empty() && out->loc.folder.empty() && out->loc.driver->parent;
        if (container_root && kind != PlaceKind::Container && !names_content(arg)) {
            std::string focus;
            if (change_folder(&out->loc, "..", *t.reg, &focus) != 0) return -1;
            out->name = focus;
        }
        as_entry(out);
        return fill_entry(out);
    }
    // Only a MayBeNew lookup whose path was not found goes on to describe a new entry. Every other
    // failure keeps the errno from resolve.
    if (kind != PlaceKind::MayBeNew || errno != ENOENT) return -1;
    std::string trimmed = strip_trailing(path);
    size_t slash = trimmed.find_last_of('/');
    // For example, "/tmp/new.dsk" splits into parent "/tmp/" and name "new.dsk". Only the parent
    // has to exist.
    std::string parent = trimmed.substr(0, slash + 1), name = trimmed.substr(slash + 1);
    // A path ending in ".", ".." or nothing gives no name that a new entry could take.
    if (name.empty() || name == "." || name == "..") {
        errno = ENOENT;
        return -1;
    }
    if (resolve(&t.root, parent, *t.reg, &r) != 0) return -1;
    out->loc = r.location;
    // A parent that resolves to a file, not a folder, cannot hold a new entry.
    if (!r.file_name.empty()) {
        errno = ENOTDIR;
        return -1;
    }
    out->name = name;
    out->exists = false;
    return 0;
}

namespace {
// An argument as it may be shown: the password of an ftp:// path becomes "****".
std::string without_password(const std::string& what) {
    // The text between the first colon after the scheme and the last '@' before the first path
    // slash is replaced. For example, "user:pw@host" becomes "user:****@host". Paths without an
    // '@' in the host part, or without a colon before it, are returned unchanged.
    if (what.size() < 7 || strncasecmp(what.c_str(), "ftp://", 6) != 0) return what;
    size_t end = what.find('/', 6), at = what.rfind('@', end);
    if (at == std::string::npos || at < 6) return what;
    size_t colon = what.find(':', 6);
    if (colon == std::string::npos || colon > at) return what;
    return what.substr(0, colon + 1) + "****" + what.substr(at);
}
} // namespace

// Every message goes to standard error with the password hidden. An err of 0 omits the system
// error text.
void report(const std::string& shown, int err) {
    const std::string what = without_password(shown);
    if (err)
        std::fprintf(stderr, "tpfs: %s: %s\n", what.c_str(), std::strerror(err));
    else
        std::fprintf(stderr, "tpfs: %s\n", what.c_str());
}

void report_not_copied(const std::string& verb, FSDriver* source, const std::string& path, int err) {
    const std::string shown = "'" + full_path(source, path, '/') + "'";
    if (err == ELOOP) {
        report("cannot " + verb + " " + shown + ": " + kLinkInTheWay, 0);
    } else if (err == EPERM && driver_stat(source, path, nullptr) != 0) {
        report("cannot " + verb + " '" + path + "' of '" + full_path(source, "", '/') +
                   "': its name would reach outside the target",
               0);
    } else {
        report("cannot " + verb + " " + shown, err);
    }
}

namespace {
volatile std::sig_atomic_t g_interrupted = 0;
void on_interrupt(int) {
    g_interrupted = 1;
}
} // namespace

// The flag is reset before the handler is installed, so an interrupt from an earlier run does not
// cancel the new one.
void catch_interrupt() {
    g_interrupted = 0;
    std::signal(SIGINT, on_interrupt);
}

// Only the handler is restored. The flag keeps its value, so interrupted() can still be asked
// after the run.
void release_interrupt() {
    std::signal(SIGINT, SIG_DFL);
}

bool interrupted() {
    return g_interrupted != 0;
}

// The mode's type bits must equal a row exactly. Any other combination gives the '?' row.
const UnixType& unix_type(uint32_t mode) {
    static const UnixType kTypes[] = {
        {kModeRegular, '-', "file"},   {kModeDirectory, 'd', "folder"}, {kModeSymlink, 'l', "link"},
        {0x1000, 'p', "fifo"},         {0xC000, 's', "socket"},         {0x2000, 'c', "character device"},
        {0x6000, 'b', "block device"},
    };
    static const UnixType kUnknown = {0, '?', "unknown"};
    for (const UnixType& t : kTypes)
        if ((mode & kModeTypeMask) == t.type) return t;
    return kUnknown;
}

int find_place_or_report(Tpfs& t, const std::string& arg, PlaceKind kind, Place* out) {
    if (find_place(t, arg, kind, out) == 0) return 0;
    report(arg, errno);
    return -1;
}

// Entries without a Unix layout get five DOS-style letters, such as "d---a". Unix modes get ten
// characters, so a folder with mode 0755 shows as "drwxr-xr-x".
std::string attribute_letters(const FSEntry& e) {
    if (!e.unix_layout) {
        std::string s = "-----";
        if (e.attributes & kAttrDirectory) s[0] = 'd';
        if (e.attributes & kAttrReadOnly) s[1] = 'r';
        if (e.attributes & kAttrHidden) s[2] = 'h';
        if (e.attributes & kAttrSystem) s[3] = 's';
        if (e.attributes & kAttrArchive) s[4] = 'a';
        return s;
    }
    std::string s = "----------";
    s[0] = unix_type(e.mode).letter;
    const char* rwx = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        if (e.mode & (0400u >> i)) s[static_cast<size_t>(i) + 1] = rwx[i];
    // A set-id or sticky bit replaces the execute letter at pos 3, 6 or 9. It shows in lower case
    // when that execute bit is set and in upper case when it is not.
    auto special = [&](uint32_t bit, size_t pos, char set, char unset) {
        if (e.mode & bit) s[pos] = s[pos] == 'x' ? set : unset;
    };
    special(04000, 3, 's', 'S');
    special(02000, 6, 's', 'S');
    special(01000, 9, 't', 'T');
    return s;
}

std::string iso_time(int64_t t) {
    // 0 and kTimeAllOnes both mean no time is known and print "-".
    if (t == 0 || t == kTimeAllOnes) return "-";
    time_t tt = static_cast<time_t>(t);
    struct tm tm;
    if (!gmtime_r(&tt, &tm)) return "-";
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// args[0] is the command name and is only used in messages. After "--", everything is an operand,
// and a lone "-" is an operand too. A long option must equal a long_known entry exactly. Short
// letters are checked one by one and appended in order, repeats included. After printing a message
// for the first unknown option, the function returns false.
bool parse_options(const std::vector<std::string>& args, const std::string& known,
                   const std::vector<std::string>& long_known, std::string* letters,
                   std::vector<std::string>* long_given, std::vector<std::string>* operands) {
    bool options_done = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options_done || a.size() < 2 || a[0] != '-') {
            operands->push_back(a);
        } else if (a == "--") {
            options_done = true;
        } else if (a[1] == '-') {
            bool ok = false;
            for (const auto& l : long_known)
                ok = ok || a.substr(2) == l;
            if (!ok) {
                std::fprintf(stderr, "tpfs %s: unknown option %s\n", args[0].c_str(), a.c_str());
                return false;
            }
            long_given->push_back(a.substr(2));
        } else {
            for (char c : a.substr(1)) {
                if (known.find(c) == std::string::npos) {
                    std::fprintf(stderr, "tpfs %s: unknown option -%c\n", args[0].c_str(), c);
                    return false;
                }
                letters->push_back(c);
            }
        }
    }
    return true;
}

} // namespace tp::cli
