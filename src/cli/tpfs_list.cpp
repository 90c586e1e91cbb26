// ls, stat and cat.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "cli/tpfs.h"
#include "fs/driver_calls.h"
#include "fs/host.h"
#include "fs/path_rules.h"

namespace tp::cli {

using namespace tp::fs;

namespace {

// Options of ls: -l, -R, -U and -0, where -0 ends each printed name with a NUL instead of a
// newline.
struct ListStyle {
    bool long_form = false;
    bool recurse = false;
    bool unsorted = false;
    char end = '\n';
};

// The long form prints the attribute letters, the size right-aligned in 12 columns and the
// modification time before the name. The name is written by its length.
void print_entry(const FSEntry& e, const std::string& shown, const ListStyle& style) {
    if (style.long_form) {
        std::printf("%s %12" PRId64 " %s ", attribute_letters(e).c_str(), e.size, iso_time(e.mtime).c_str());
    }
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::putchar(style.end);
}

// Lists a folder; with recursion the names are paths relative to the first folder, folders end
// in '/', and each folder's content follows its own line. Links are never entered.
int list_folder(FSDriver* d, const std::string& inner, const std::string& prefix, const ListStyle& style) {
    FSDir* dir = driver_open_dir(d, inner);
    if (!dir) {
        report(full_path(d, inner, '/'), errno);
        return kExitFailure;
    }
    // All entries are read and the folder is closed before any recursion, so only one folder
    // handle is open at a time however deep the tree goes.
    std::vector<FSEntry> entries;
    FSEntry e;
    while (dir->ops->next(dir, &e) == 0)
        entries.push_back(std::move(e));
    dir_close(&dir);
    // Names are sorted by their bytes unless -U is given, which keeps the driver's order.
    if (!style.unsorted)
        std::sort(entries.begin(), entries.end(),
                  [](const FSEntry& a, const FSEntry& b) { return a.name < b.name; });
    int status = kExitOk;
    for (const FSEntry& entry : entries) {
        // Only directories are descended into, and their shown path gets a trailing slash. With
        // -R, a folder a holding b prints "a/" and then "a/b".
        bool descend = style.recurse && entry.is_directory();
        print_entry(entry, prefix + entry.name + (descend ? "/" : ""), style);
        if (descend) {
            int rc = list_folder(d, join_path(inner, entry.name, '/'), prefix + entry.name + "/", style);
            // A failing subfolder is reported and its siblings are still listed; the failure is
            // carried into the result.
            if (rc != kExitOk) status = rc;
        }
    }
    return status;
}

// Folders are checked before links, and the unix mode picks the word only in the unix layout.
std::string type_word(const FSEntry& e) {
    if (e.is_directory()) return "folder";
    if (e.is_symlink()) return unix_type(kModeSymlink).word;
    return e.unix_layout ? unix_type(e.mode).word : "file";
}

void print_stat(const Place& p) {
    const FSEntry& e = p.entry;
    FSDriver* d = p.loc.driver;
    auto line = [](const char* key, const std::string& value) {
        std::printf("%s: ", key);
        std::fwrite(value.data(), 1, value.size(), stdout);
        std::putchar('\n');
    };
    // The root of a driver has no name in the place, so the entry's own name is shown instead.
    line("name", p.name.empty() ? e.name : p.name);
    line("path", p.full());
    line("class", d->cls->name);
    line("layout", e.unix_layout ? "unix" : "windows");
    line("type", type_word(e));
    line("size", std::to_string(e.size));
    line("attributes", attribute_letters(e));
    char num[32];
    // The unix layout prints its mode in octal with a leading 0; the Windows layout prints its
    // attribute bits in hex.
    if (e.unix_layout) {
        std::snprintf(num, sizeof num, "0%o", e.mode);
        line("mode", num);
    } else {
        std::snprintf(num, sizeof num, "0x%x", e.attributes);
        line("attribute bits", num);
    }
    line("modified", iso_time(e.mtime));
    line("accessed", iso_time(e.atime));
    line("created", iso_time(e.ctime));
    if (e.unix_layout) {
        line("device", std::to_string(e.device));
        line("inode", std::to_string(e.inode));
        line("links", std::to_string(e.link_count));
        line("user", std::to_string(e.user_id));
        line("group", std::to_string(e.group_id));
    }
    if (e.is_symlink()) {
        std::string target;
        // The link target line is left out when the link cannot be read.
        if (read_link(d, p.inner(), &target) == 0) line("link target", target);
        line("link to folder", e.link_to_folder ? "yes" : "no");
    }
}

} // namespace

int cmd_ls(Tpfs& t, const std::vector<std::string>& args) {
    std::string letters;
    std::vector<std::string> longs, operands;
    // -1 is accepted but changes nothing, since names already come one to a line.
    if (!parse_options(args, "1lRU0", {}, &letters, &longs, &operands)) return kExitUsage;
    ListStyle style;
    style.long_form = letters.find('l') != std::string::npos;
    style.recurse = letters.find('R') != std::string::npos;
    style.unsorted = letters.find('U') != std::string::npos;
    if (letters.find('0') != std::string::npos) style.end = '\0';
    // With no operand, the current folder is listed.
    if (operands.empty()) operands.push_back(".");
    int status = kExitOk;
    for (size_t i = 0; i < operands.size(); ++i) {
        Place p;
        if (find_place_or_report(t, operands[i], PlaceKind::Existing, &p) != 0) {
            status = kExitFailure;
            continue;
        }
        if (!p.is_folder()) {
            // A file operand is printed as typed, not under its entry's name.
            print_entry(p.entry, operands[i], style);
            continue;
        }
        // Folder headers appear only with several operands, with a blank line before each header
        // but the first.
        if (operands.size() > 1) std::printf("%s%s:\n", i ? "\n" : "", operands[i].c_str());
        int rc = list_folder(p.loc.driver, p.inner(), "", style);
        if (rc != kExitOk) status = rc;
    }
    return status;
}

int cmd_stat(Tpfs& t, const std::vector<std::string>& args) {
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "", {}, &letters, &longs, &operands)) return kExitUsage;
    if (operands.empty()) {
        std::fprintf(stderr, "usage: tpfs stat PATH...\n");
        return kExitUsage;
    }
    int status = kExitOk;
    for (size_t i = 0; i < operands.size(); ++i) {
        Place p;
        if (find_place_or_report(t, operands[i], PlaceKind::Existing, &p) != 0) {
            status = kExitFailure;
            continue;
        }
        if (i) std::putchar('\n');
        print_stat(p);
    }
    return status;
}

int cmd_cat(Tpfs& t, const std::vector<std::string>& args) {
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "", {}, &letters, &longs, &operands)) return kExitUsage;
    int status = kExitOk;
    // A single buffer of the root's copy size serves every file.
    std::unique_ptr<char[]> buf(new char[t.root.copy_buffer]);
    for (const std::string& arg : operands) {
        Place p;
        FSFile* f = nullptr;
        // Lookup and open failures are reported the same way, with whatever errno either one left.
        if (find_place(t, arg, PlaceKind::Existing, &p) != 0 ||
            !(f = driver_open_file(p.loc.driver, p.inner(), kOpenRead, nullptr))) {
            report(arg, errno);
            status = kExitFailure;
            continue;
        }
        int64_t n;
        while ((n = f->ops->read(f, buf.get(), t.root.copy_buffer)) > 0) {
            // A short write to standard output ends the copy of this file.
            if (std::fwrite(buf.get(), 1, static_cast<size_t>(n), stdout) != static_cast<size_t>(n)) break;
        }
        if (n < 0) {
            report(arg, errno);
            status = kExitFailure;
        }
        file_close(&f);
    }
    // Output still held in the buffer is written here, so a failure in writing it is reported too.
    if (std::fflush(stdout) != 0) {
        report("standard output", errno);
        status = kExitFailure;
    }
    return status;
}

} // namespace tp::cli
