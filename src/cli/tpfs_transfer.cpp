// cp, mv, rm and mkdir.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/tpfs.h"
#include "fs/driver_calls.h"
#include "fs/host.h"
#include "fs/path_rules.h"

namespace tp::cli {

using namespace tp::fs;

namespace {

struct Transfer {
    Tpfs* t = nullptr;
    bool move = false;
    bool force = false;
    bool verbose = false;
    bool recurse = false;
    int failures = 0;
    bool quit = false;
};

Transfer* of(void* user) {
    return static_cast<Transfer*>(user);
}

int on_progress(int64_t, int64_t, int64_t, void*) {
    return interrupted() ? 0 : 1;
}

int on_cancel(void* user) {
    return interrupted() || of(user)->quit ? 1 : 0;
}

void on_text(const std::string& line, void* user) {
    if (of(user)->verbose) std::fputs(line.c_str(), stderr);
}

// An existing target: -f overwrites; on a terminal the user is asked; elsewhere it stays.
int on_confirm(FSDriver* target, const std::string& tp, const FSEntry&, FSDriver*, const std::string&,
               const FSEntry&, void* user) {
    Transfer* tr = of(user);
    std::string shown = full_path(target, tp, '/');
    if (tr->force) return 2;
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) {
        report("not overwritten: " + shown, 0);
        return 0;
    }
    std::fprintf(stderr, "tpfs: overwrite '%s'? [y]es [n]o [a]ll [q]uit: ", shown.c_str());
    std::string answer;
    if (!std::getline(std::cin, answer) || answer.empty()) return 0;
    switch (answer[0]) {
    case 'y':
    case 'Y':
        return 1;
    case 'a':
    case 'A':
        return 2;
    case 'q':
    case 'Q':
        tr->quit = true;
        return -1;
    default:
        return 0;
    }
}

// A file that did not arrive: tell, count, go on with the rest (errno 0: it was skipped).
int on_failure(FSDriver* source, const std::string& path, FSCopyParams* params) {
    Transfer* tr = of(params->user);
    if (errno != 0 && errno != ECANCELED) {
        report_not_copied("copy", source, path, errno);
        ++tr->failures;
    }
    return interrupted() || tr->quit ? 0 : 1;
}

// A move deletes each source after its copy arrived (made writable and tried again once).
int remove_moved(FSDriver* source, const std::string& path, void* user) {
    if (driver_remove(source, path) == 0) return 1;
    FSEntry e;
    if (driver_has(source, FSSlot::kSetAttr) && driver_stat(source, path, &e) == 0 && e.is_read_only() &&
        !e.is_symlink()) {
        driver_set_attr(source, path, e.unix_layout ? ((e.mode & 07777) | kModeOwnerWrite) : 0);
        if (driver_remove(source, path) == 0) return 1;
    }
    report("cannot remove '" + full_path(source, path, '/') + "'", errno);
    ++of(user)->failures;
    errno = 0; // told already
    return 0;
}

// A moved folder goes once it is empty; one that still holds skipped entries stays quietly.
int remove_moved_folder(FSDriver* source, const std::string& path, void* user) {
    if (driver_remove(source, path) == 0 || errno == ENOTEMPTY || errno == EEXIST) return 1;
    report("cannot remove '" + full_path(source, path, '/') + "'", errno);
    ++of(user)->failures;
    return 0;
}

FSCopyParams params_for(Transfer* tr) {
    FSCopyParams p;
    p.user = tr;
    p.buffer_size = tr->t->root.copy_buffer;
    p.progress = on_progress;
    p.confirm = on_confirm;
    p.failure = on_failure;
    p.cancel = on_cancel;
    p.text = on_text;
    p.recurse = tr->recurse;
    p.always = tr->force;
    if (tr->move) {
        p.copied_source = remove_moved;
        p.folder_done_source = remove_moved_folder;
    }
    return p;
}

bool same_root(FSDriver* a, FSDriver* b) {
    return a->cls == b->cls && full_path(a, "", '/') == full_path(b, "", '/');
}

bool inside(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || path[folder.size()] == '/'));
}

// A move inside one file system: a rename. Answers 1 when done (or skipped by the user), 0 when
// the entry has to be copied and deleted instead, -1 on a failure already reported.
int move_by_rename(Transfer* tr, FSDriver* d, const std::string& from, const Place& src,
                   const std::string& to) {
    if (driver_rename(d, from, to) == 0) return 1;
    if (errno == EXDEV) return 0;
    if (errno != EEXIST || !driver_has(d, FSSlot::kRename)) {
        report("cannot move '" + full_path(d, from, '/') + "'", errno);
        return -1;
    }
    FSEntry te;
    if (driver_stat(d, to, &te) != 0) return -1;
    if (te.is_directory()) {
        if (src.entry.is_directory()) return 0; // merged by copying
        report("cannot overwrite folder '" + full_path(d, to, '/') + "'", EISDIR);
        return -1;
    }
    int answer = on_confirm(d, to, te, d, from, src.entry, tr);
    if (answer < 0) return -1;
    if (answer == 0) return 1;
    if (driver_remove(d, to) != 0 || driver_rename(d, from, to) != 0) {
        report("cannot move '" + full_path(d, from, '/') + "'", errno);
        return -1;
    }
    return 1;
}

int transfer(Tpfs& t, const std::vector<std::string>& args, bool move) {
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, move ? "fv" : "rRfv", {}, &letters, &longs, &operands)) return kExitUsage;
    if (operands.size() < 2) {
        std::fprintf(stderr, "usage: tpfs %s [-%s] SOURCE... TARGET\n", args[0].c_str(), move ? "fv" : "rfv");
        return kExitUsage;
    }
    Transfer tr;
    tr.t = &t;
    tr.move = move;
    tr.force = letters.find('f') != std::string::npos;
    tr.verbose = letters.find('v') != std::string::npos;
    tr.recurse = move || letters.find_first_of("rR") != std::string::npos;
    catch_interrupt();

    Place dst;
    if (find_place_or_report(t, operands.back(), PlaceKind::MayBeNew, &dst) != 0) return kExitFailure;
    bool into = dst.is_folder();
    operands.pop_back();
    if (!into && operands.size() > 1) {
        report("target '" + dst.full() + "' is not a folder", ENOTDIR);
        return kExitFailure;
    }
    FSDriver* target = dst.loc.driver;
    FSCopyParams params = params_for(&tr);
    for (const std::string& arg : operands) {
        if (interrupted() || tr.quit) break;
        Place src;
        if (find_place_or_report(t, arg, PlaceKind::Existing, &src) != 0) {
            ++tr.failures;
            continue;
        }
        FSDriver* source = src.loc.driver;
        bool root = src.name.empty();
        std::string name =
            root ? split_path(full_path(source, "", '/')).base + split_path(full_path(source, "", '/')).ext
                 : src.name;
        std::string tpath = into ? join_path(dst.inner(), name, '/') : dst.inner();
        std::string shown_target = full_path(target, tpath, '/');
        if (src.is_folder() && !tr.recurse) {
            report("omitting folder '" + src.full() + "' (use -r)", 0);
            ++tr.failures;
            continue;
        }
        if (src.full() == shown_target) {
            report("'" + src.full() + "' and its target are the same", 0);
            ++tr.failures;
            continue;
        }
        if (src.is_folder() && inside(shown_target, src.full())) {
            report("cannot copy '" + src.full() + "' into itself", 0);
            ++tr.failures;
            continue;
        }
        if (root && move) {
            report("cannot move the root '" + src.full() + "'", EBUSY);
            ++tr.failures;
            continue;
        }
        if (move && same_root(source, target)) {
            int rc = move_by_rename(&tr, source, src.inner(), src, tpath);
            if (rc != 0) {
                if (rc < 0) ++tr.failures;
                continue;
            }
        }
        FSTreeList list;
        int rc;
        if (root) {
            if (list_tree(source, "", &list) != 0 ||
                (driver_make_dir(target, tpath, kTimeAllOnes) != 0 && errno != EEXIST)) {
                report("cannot copy '" + src.full() + "'", errno);
                ++tr.failures;
                continue;
            }
            rc = copy_tree(target, tpath, source, "", list, &params);
        } else {
            if (list_selection(source, src.loc.folder, {src.name}, tr.recurse, &list) != 0) {
                report("cannot list '" + src.full() + "'", errno);
                ++tr.failures;
                continue;
            }
            rc = copy_node(target, tpath, source, src.inner(), list, 0, &params);
        }
        if (rc != 0 && (interrupted() || tr.quit)) break;
    }
    release_interrupt();
    if (interrupted() || tr.quit) {
        report("cancelled", 0);
        return kExitFailure;
    }
    return tr.failures ? kExitFailure : kExitOk;
}

} // namespace

int cmd_cp(Tpfs& t, const std::vector<std::string>& args) {
    return transfer(t, args, false);
}
int cmd_mv(Tpfs& t, const std::vector<std::string>& args) {
    return transfer(t, args, true);
}

int cmd_rm(Tpfs& t, const std::vector<std::string>& args) {
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "rRf", {"trash"}, &letters, &longs, &operands)) return kExitUsage;
    bool recurse = letters.find_first_of("rR") != std::string::npos;
    bool force = letters.find('f') != std::string::npos;
    bool trash = !longs.empty();
    if (operands.empty() && !force) {
        std::fprintf(stderr, "usage: tpfs rm [-rf] [--trash] PATH...\n");
        return kExitUsage;
    }
    int status = kExitOk;
    for (const std::string& arg : operands) {
        Place p;
        if (find_place(t, arg, PlaceKind::Existing, &p) != 0) {
            if (!(force && errno == ENOENT)) {
                report(arg, errno);
                status = kExitFailure;
            }
            continue;
        }
        FSDriver* d = p.loc.driver;
        if (p.name.empty()) {
            report("cannot remove the root '" + p.full() + "'", EBUSY);
            status = kExitFailure;
            continue;
        }
        if (trash && !is_host(d)) {
            report("'" + p.full() + "' is not on a local disk: no trash", ENOTSUP);
            status = kExitFailure;
            continue;
        }
        if (p.entry.is_directory()) {
            FSTreeList list;
            if (!recurse) {
                report("cannot remove '" + p.full() + "'", EISDIR);
                status = kExitFailure;
                continue;
            }
            if (list_tree(d, p.inner(), &list) != 0 || remove_tree(d, p.inner(), list) != 0 ||
                driver_remove(d, p.inner()) != 0) {
                report("cannot remove '" + p.full() + "'", errno);
                status = kExitFailure;
            }
            continue;
        }
        int rc = trash ? host_remove_to_trash(d, p.inner()) : driver_remove(d, p.inner());
        if (rc != 0) {
            report("cannot remove '" + p.full() + "'", errno);
            status = kExitFailure;
        }
    }
    return status;
}

int cmd_mkdir(Tpfs& t, const std::vector<std::string>& args) {
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "p", {}, &letters, &longs, &operands)) return kExitUsage;
    bool parents = letters.find('p') != std::string::npos;
    if (operands.empty()) {
        std::fprintf(stderr, "usage: tpfs mkdir [-p] PATH...\n");
        return kExitUsage;
    }
    int status = kExitOk;
    for (const std::string& arg : operands) {
        // The deepest folder of the path that exists, then the rest made one by one.
        std::string path = absolute_path(arg);
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        std::vector<std::string> missing;
        Place p;
        while (find_place(t, path, PlaceKind::Container, &p) != 0 && errno == ENOENT && path.size() > 1) {
            size_t slash = path.find_last_of('/');
            missing.insert(missing.begin(), path.substr(slash + 1));
            path = slash == 0 ? "/" : path.substr(0, slash);
        }
        if (!p.exists || !p.is_folder()) {
            report(arg, p.exists ? ENOTDIR : errno);
            status = kExitFailure;
            continue;
        }
        if (missing.empty()) {
            if (!parents) {
                report(arg, EEXIST);
                status = kExitFailure;
            }
            continue;
        }
        if (missing.size() > 1 && !parents) {
            report(arg, ENOENT);
            status = kExitFailure;
            continue;
        }
        std::string inner = p.inner();
        for (const std::string& name : missing) {
            inner = join_path(inner, name, '/');
            if (driver_make_dir(p.loc.driver, inner, kTimeAllOnes) != 0) {
                report(arg, errno);
                status = kExitFailure;
                break;
            }
        }
    }
    return status;
}

} // namespace tp::cli
