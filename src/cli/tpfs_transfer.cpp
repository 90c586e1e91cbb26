// cp, mv, rm and mkdir. cp, mv and rm are front ends of the file manager's own transfer and
// delete (the code its panes run): the command line only adds its checks, its messages and a
// terminal that answers the overwrite question.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/tpfs.h"
#include "fs/driver_calls.h"
#include "fs/host.h"
#include "fs/path_rules.h"
#include "ops/engine/file_delete.h"
#include "ops/engine/operation.h"
#include "ops/engine/transfer.h"

namespace tp::cli {

using namespace tp::fs;
using namespace tp::ops;

namespace {

// Answers the transfer's questions on the terminal: -f overwrites; on a terminal the user is
// asked; elsewhere an existing target stays. Failures are told and counted, and the transfer
// goes on with the next file.
class TerminalAnswerer : public TransferHandler {
  public:
    // Set by -f, this makes ask_overwrite answer YesToAll without asking.
    bool force = false;
    bool verbose = false;
    // Set when the user answers 'q'. From then on, running() is false for this and any later
    // source.
    bool quit = false;
    // Failures reported through the handler's callbacks are counted here, apart from the failures
    // that transfer() counts itself.
    int failures = 0;
    // The entry a move renames: a failure of its rename is told as a failed move.
    bool renames = false;
    // The source's full path, compared with failing paths to recognise the renamed top entry.
    std::string top_source;
    std::string top_target;

    // A transfer stops after Ctrl-C or after the user quits.
    bool running() override { return !interrupted() && !quit; }

    Answer ask_overwrite(const OverwriteQuestion& q) override {
        // With -f, or after an earlier 'a', every overwrite is accepted without a prompt.
        if (force || all_) return Answer::YesToAll;
        // The question is asked only when standard input and standard error are both terminals.
        // Otherwise the existing target is kept and reported.
        if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) {
            report("not overwritten: " + q.target_path, 0);
            return Answer::No;
        }
        std::fprintf(stderr, "tpfs: overwrite '%s'? [y]es [n]o [a]ll [q]uit: ", q.target_path.c_str());
        std::string answer;
        // End of input or an empty line counts as No.
        if (!std::getline(std::cin, answer) || answer.empty()) return Answer::No;
        switch (answer[0]) {
        case 'y':
        case 'Y':
            return Answer::Yes;
        case 'a':
        case 'A':
            all_ = true; // for the later sources too, each a transfer of its own
            return Answer::YesToAll;
        case 'q':
        case 'Q':
            quit = true;
            return Answer::Cancel;
        default:
            return Answer::No;
        }
    }

    bool continue_after_failure(const std::string& path, int error) override {
        // A failure on the renamed top entry is reported as a failed move, or as a folder that
        // cannot be overwritten when the error is EISDIR. Every other path is reported as a failed
        // copy.
        if (renames && path == top_source && error == EISDIR)
            report("cannot overwrite folder '" + top_target + "'", EISDIR);
        else if (renames && path == top_source)
            report("cannot move '" + path + "'", error);
        else if (error == ELOOP)
            report("cannot copy '" + path + "': " + kLinkInTheWay, 0);
        else
            report("cannot copy '" + path + "'", error);
        ++failures;
        // The transfer goes on to the next file unless it was interrupted or the user quit.
        return running();
    }

    bool continue_after_delete_failure(const std::string& path, int error, bool) override {
        report("cannot remove '" + path + "'", error);
        ++failures;
        return running();
    }

    bool wants_text() override { return verbose; }
    void text(const std::string& line) override { std::fputs(line.c_str(), stderr); }

  private:
    // One handler serves every source, so 'a' keeps answering YesToAll for the later transfers.
    bool all_ = false;
};

// A path counts as inside a folder only at a '/' boundary. "/a/b/c" is inside "/a/b" but "/a/bc"
// is not. A folder that ends in '/', such as "/", contains every path that starts with it.
bool inside(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              (folder.back() == '/' || path[folder.size()] == '/'));
}

// The names at the top of a driver's root: a container's root is copied as a folder of them.
int root_names(FSDriver* d, std::vector<std::string>* names) {
    // The walk starts at index 0 and follows next_sibling until it reaches -1, so only the
    // top-level names are collected. An empty listing adds no names and still succeeds.
    FSTreeList list;
    if (list_tree(d, "", &list) != 0) return -1;
    for (int i = list.empty() ? -1 : 0; i >= 0; i = list[static_cast<size_t>(i)].next_sibling)
        names->push_back(list[static_cast<size_t>(i)].entry.name);
    return 0;
}

int transfer(Tpfs& t, const std::vector<std::string>& args, bool move) {
    std::string letters;
    std::vector<std::string> longs, operands;
    // mv takes only -f and -v, while cp also takes -r or -R. Both flag failures in the options
    // with a usage exit.
    if (!parse_options(args, move ? "fv" : "rRfv", {}, &letters, &longs, &operands)) return kExitUsage;
    if (operands.size() < 2) {
        std::fprintf(stderr, "usage: tpfs %s [-%s] SOURCE... TARGET\n", args[0].c_str(), move ? "fv" : "rfv");
        return kExitUsage;
    }
    TerminalAnswerer h;
    h.force = letters.find('f') != std::string::npos;
    h.verbose = letters.find('v') != std::string::npos;
    // A move always includes folder contents, so -r is only needed for cp.
    const bool recurse = move || letters.find_first_of("rR") != std::string::npos;
    int failures = 0;
    catch_interrupt();

    Place dst;
    if (find_place_or_report(t, operands.back(), PlaceKind::MayBeNew, &dst) != 0) return kExitFailure;
    // An existing folder as target receives every source under its own name. Any other target is
    // the new path of a single source.
    bool into = dst.is_folder();
    operands.pop_back();
    if (!into && operands.size() > 1) {
        report("target '" + dst.full() + "' is not a folder", ENOTDIR);
        return kExitFailure;
    }
    FSDriver* target = dst.loc.driver;
    for (const std::string& arg : operands) {
        if (!h.running()) break;
        Place src;
        if (find_place_or_report(t, arg, PlaceKind::Existing, &src) != 0) {
            ++failures;
            continue;
        }
        FSDriver* source = src.loc.driver;
        bool root = src.name.empty();
        // A root has no entry name, so the copy takes the base name and extension of the driver's
        // full path.
        std::string name =
            root ? split_path(full_path(source, "", '/')).base + split_path(full_path(source, "", '/')).ext
                 : src.name;
        std::string tpath = into ? join_path(dst.inner(), name, '/') : dst.inner();
        std::string shown_target = full_path(target, tpath, '/');
        if (src.is_folder() && !recurse) {
            report("omitting folder '" + src.full() + "' (use -r)", 0);
            ++failures;
            continue;
        }
        // Source and target are compared as shown full paths, so this catches a copy of an entry
        // onto itself.
        if (src.full() == shown_target) {
            report("'" + src.full() + "' and its target are the same", 0);
            ++failures;
            continue;
        }
        // A folder whose target lies inside it, as when copying "/a" to "/a/b", is refused.
        if (src.is_folder() && inside(shown_target, src.full())) {
            report("cannot copy '" + src.full() + "' into itself", 0);
            ++failures;
            continue;
        }
        if (root && move) {
            report("cannot move the root '" + src.full() + "'", EBUSY);
            ++failures;
            continue;
        }

        // The record names the copy: an entry goes into the target folder under its own name,
        // or becomes the target path itself; a root's entries go into a folder named after it.
        OperationRecord rec;
        rec.kind = move ? OperationKind::Move : OperationKind::Copy;
        rec.buffer_size = t.root.copy_buffer;
        rec.literal_name = true;
        if (root) {
            // For a root, the source is the driver's top folder, and the names are its top-level
            // entries.
            rec.source.assign(FSLocation{source, ""});
            if (root_names(source, &rec.names) != 0) {
                report("cannot copy '" + src.full() + "'", errno);
                ++failures;
                continue;
            }
            // An empty root has nothing to transfer, so only the target folder is made. A folder
            // that already exists is not an error.
            if (rec.names.empty()) {
                if (driver_make_dir(target, tpath, kTimeAllOnes) != 0 && errno != EEXIST) {
                    report("cannot copy '" + src.full() + "'", errno);
                    ++failures;
                }
                continue;
            }
            rec.target_as_folder = true;
        } else {
            rec.source.assign(src.loc);
            rec.names = {src.name};
        }
        if (into) {
            rec.target.assign(FSLocation{target, dst.inner()});
            // Copying a root into a folder makes a subfolder named after the root. An entry keeps
            // its own name.
            if (root) rec.target_name = name;
        } else {
            // When the target is not an existing folder, the entry goes into the target's parent
            // folder under the target's name.
            rec.target.assign(FSLocation{target, dst.loc.folder});
            rec.target_name = dst.name;
        }
        // These are set for every source, because the handler's messages compare against them.
        h.renames = move && move_is_rename(rec);
        h.top_source = src.full();
        h.top_target = shown_target;
        // For a copy or a move that is not a rename, the selection is counted before the transfer.
        // A listing failure skips this source.
        if (!h.renames && count_selection(&rec) != 0) {
            report("cannot list '" + src.full() + "'", errno);
            ++failures;
            continue;
        }
        TransferResult res = run_transfer(rec, h);
        // A target that is read-only is reported as EROFS, and any other failed end with the
        // current errno. Other ends are left to the handler's own messages.
        if (res.end == TransferEnd::ReadOnlyTarget) {
            report("cannot copy '" + src.full() + "'", EROFS);
            ++failures;
        } else if (res.end == TransferEnd::Failed) {
            report("cannot copy '" + src.full() + "'", errno);
            ++failures;
        }
    }
    release_interrupt();
    // An interrupt or a 'q' makes the whole command fail with "cancelled", even if some sources
    // were already copied.
    if (interrupted() || h.quit) {
        report("cancelled", 0);
        return kExitFailure;
    }
    // The exit is a failure if either the command's own checks or the handler counted any failure.
    return failures || h.failures ? kExitFailure : kExitOk;
}

// Answers the delete's questions without asking (rm removes what it is given) and tells each
// entry that could not go.
class RemoveAnswerer : public DeleteHandler {
  public:
    int failures = 0;
    bool running() override { return !interrupted(); }
    // rm never asks for confirmation. Every deletion is confirmed for all entries.
    Answer confirm(const DeleteQuestion&) override { return Answer::YesToAll; }
    // Each failure is reported and counted, and the delete always goes on with the next entry.
    // Only running() stops it after Ctrl-C.
    bool continue_after_error(const std::string& path, int error) override {
        report("cannot remove '" + path + "'", error);
        ++failures;
        return true;
    }
};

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
    // The only long option is "trash", so any long option given turns trash on.
    if (!parse_options(args, "rRf", {"trash"}, &letters, &longs, &operands)) return kExitUsage;
    bool recurse = letters.find_first_of("rR") != std::string::npos;
    bool force = letters.find('f') != std::string::npos;
    bool trash = !longs.empty();
    // With -f, running with no paths is not a usage error, and the command exits with success.
    if (operands.empty() && !force) {
        std::fprintf(stderr, "usage: tpfs rm [-rf] [--trash] PATH...\n");
        return kExitUsage;
    }
    RemoveAnswerer h;
    int status = kExitOk;
    catch_interrupt();
    for (const std::string& arg : operands) {
        if (interrupted()) break;
        Place p;
        if (find_place(t, arg, PlaceKind::Existing, &p) != 0) {
            // -f only silences paths that do not exist. Other lookup errors are still reported.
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
        // Trash is offered only on the host's own file system. Entries inside other drivers are
        // refused.
        if (trash && !is_host(d)) {
            report("'" + p.full() + "' is not on a local disk: no trash", ENOTSUP);
            status = kExitFailure;
            continue;
        }
        // A folder is removed only with -r or -R.
        if (p.entry.is_directory() && !recurse) {
            report("cannot remove '" + p.full() + "'", EISDIR);
            status = kExitFailure;
            continue;
        }
        FSTreeList list;
        // Only the named entry and what lies below it are listed for the delete.
        if (list_selection(d, p.loc.folder, {p.name}, true, &list) != 0) {
            report("cannot remove '" + p.full() + "'", errno);
            status = kExitFailure;
            continue;
        }
        // The result of run_delete is not checked here. Failures reach the exit status through
        // h.failures.
        run_delete(d, p.loc.folder, list, trash ? DeleteMethod::Trash : DeleteMethod::Quick, h);
    }
    release_interrupt();
    if (interrupted()) {
        report("cancelled", 0);
        return kExitFailure;
    }
    // Any failure the handler saw overrides the status.
    return h.failures ? kExitFailure : status;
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
        // Trailing slashes are removed so that the last path part is the name of the folder to
        // make.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        std::vector<std::string> missing;
        Place p;
        // The loop strips path parts until a place is found. For example, "/a/b/c" with only "/a"
        // existing leaves path "/a" and missing {"b", "c"}. It also stops at "/" or at any error
        // other than ENOENT.
        while (find_place(t, path, PlaceKind::Container, &p) != 0 && errno == ENOENT && path.size() > 1) {
            size_t slash = path.find_last_of('/');
            missing.insert(missing.begin(), path.substr(slash + 1));
            path = slash == 0 ? "/" : path.substr(0, slash);
        }
        // If nothing was found, the errno of the last lookup is shown. If the deepest existing
        // part is a file, ENOTDIR is shown.
        if (!p.exists || !p.is_folder()) {
            report(arg, p.exists ? ENOTDIR : errno);
            status = kExitFailure;
            continue;
        }
        // A folder that already exists is an error only without -p.
        if (missing.empty()) {
            if (!parents) {
                report(arg, EEXIST);
                status = kExitFailure;
            }
            continue;
        }
        // Without -p, only the last part may be missing. Otherwise the missing parent is reported
        // as ENOENT.
        if (missing.size() > 1 && !parents) {
            report(arg, ENOENT);
            status = kExitFailure;
            continue;
        }
        std::string inner = p.inner();
        for (const std::string& name : missing) {
            inner = join_path(inner, name, '/');
            // Folders are made from the outermost inward, and the loop stops at the first failure.
            // Folders already made stay in place.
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
