// op copy, op move and op delete: the file manager's own operations (the transfer and delete of
// its panes, with their rules for targets, renames and faults) without a window.
#include <cstdio>

#include "cli/tpfs.h"
#include "fs/host.h"
#include "ops/engine/file_delete.h"
#include "ops/engine/operation.h"
#include "ops/engine/transfer.h"

namespace tp::cli {

using namespace tp::fs;
using namespace tp::ops;

namespace {

// Answers without asking: -f overwrites every existing file, otherwise none is overwritten.
struct CliTransfer : TransferHandler {
    // Set from -f: every overwrite question is then answered YesToAll.
    bool force = false;
    // Counts the copy and delete failures reported during the run. Any non-zero count makes the
    // exit status 1 even when each record finished.
    int failures = 0;
    // Becomes false once Ctrl+C has been caught, which makes the transfer stop.
    bool running() override { return !interrupted(); }
    // Without -f, each existing target gets its own "not overwritten" message and is skipped.
    Answer ask_overwrite(const OverwriteQuestion& q) override {
        if (force) return Answer::YesToAll;
        report("not overwritten: " + q.target_path, 0);
        return Answer::No;
    }
    // Reports the fault, counts it and returns true, so the rest of the selection is still copied.
    // ELOOP gets the fixed kLinkInTheWay text instead of the system's error text.
    bool continue_after_failure(const std::string& path, int error) override {
        if (error == ELOOP)
            report("cannot copy '" + path + "': " + kLinkInTheWay, 0);
        else
            report("cannot copy '" + path + "'", error);
        ++failures;
        return true;
    }
    // The unnamed bool is not used. Every delete failure during a move is reported, counted and
    // passed over.
    bool continue_after_delete_failure(const std::string& path, int error, bool) override {
        report("cannot remove '" + path + "'", error);
        ++failures;
        return true;
    }
};

// The delete handler for op delete: it never asks, so each path given is deleted without a
// question. Errors are reported and counted, and the delete then goes on.
struct CliDelete : DeleteHandler {
    int failures = 0;
    bool running() override { return !interrupted(); }
    Answer confirm(const DeleteQuestion&) override { return Answer::YesToAll; }
    bool continue_after_error(const std::string& path, int error) override {
        report("cannot remove '" + path + "'", error);
        ++failures;
        return true;
    }
};

// The last operand is the target and each source runs as its own OperationRecord. Failures that
// concern one source skip to the next; a target that cannot be set or is read-only ends the whole
// command.
int op_transfer(Tpfs& t, const std::vector<std::string>& args, bool move) {
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "f", {}, &letters, &longs, &operands)) return kExitUsage;
    if (operands.size() < 2) {
        std::fprintf(stderr, "usage: tpfs op %s [-f] SOURCE... TARGET\n", move ? "move" : "copy");
        return kExitUsage;
    }
    // The target text is made absolute once, before any source is handled, so all the records use
    // the same target.
    std::string target = absolute_path(operands.back());
    operands.pop_back();
    CliTransfer h;
    h.force = letters.find('f') != std::string::npos;
    int status = kExitOk;
    for (const std::string& arg : operands) {
        if (interrupted()) break;
        Place src;
        // An empty name means the path resolved to a root, which is refused. The EBUSY message is
        // given only when such a root exists; a failed lookup gets no message here.
        if (find_place_or_report(t, arg, PlaceKind::Existing, &src) != 0 || src.name.empty()) {
            if (src.exists && src.name.empty()) report("cannot take the root '" + src.full() + "'", EBUSY);
            status = kExitFailure;
            continue;
        }
        OperationRecord rec;
        rec.kind = move ? OperationKind::Move : OperationKind::Copy;
        rec.buffer_size = t.root.copy_buffer;
        rec.source.assign(src.loc);
        rec.names = {src.name};
        // The target starts out as the source's location. set_target_from_text then sets it from
        // the text, and a failure there ends the command, since every later source would use the
        // same target.
        rec.target.assign(src.loc);
        if (set_target_from_text(&rec, &t.root, target, *t.reg) != 0) {
            report(target, errno);
            return kExitFailure;
        }
        // With two or more sources the target is always treated as a folder, so "op copy a b c"
        // puts a and b into c instead of copying each of them onto c.
        rec.target_as_folder = rec.target_as_folder || operands.size() > 1;
        if (check_target(rec) != TargetCheck::Ok) {
            report("cannot copy '" + src.full() + "' into itself", 0);
            status = kExitFailure;
            continue;
        }
        // A move that is a rename inside one volume needs no counting of the selection; only a
        // real copy is counted first.
        bool renames = move && move_is_rename(rec);
        if (!renames && count_selection(&rec) != 0) {
            report("cannot list '" + src.full() + "'", errno);
            status = kExitFailure;
            continue;
        }
        TransferResult res = run_transfer(rec, h);
        // A read-only target ends the whole command, since every remaining source would go to the
        // same place.
        if (res.end == TransferEnd::ReadOnlyTarget) {
            report("target is read-only", EROFS);
            return kExitFailure;
        }
        if (res.end == TransferEnd::Failed) {
            report("cannot copy '" + src.full() + "'", errno);
            status = kExitFailure;
        }
    }
    // Checked after the loop so that an interrupt gives "cancelled" and status 1, whichever source
    // it hit.
    if (interrupted()) {
        report("cancelled", 0);
        return kExitFailure;
    }
    return h.failures ? kExitFailure : status;
}

// Each operand is resolved and listed, then deleted with one method shared by all of them. The
// listing or lookup faults of one path skip to the next path.
int op_delete(Tpfs& t, const std::vector<std::string>& args) {
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "", {"trash", "wipe", "wipe-extra"}, &letters, &longs, &operands)) return kExitUsage;
    if (operands.empty()) {
        std::fputs("usage: tpfs op delete [--trash|--wipe|--wipe-extra] PATH...\n", stderr);
        return kExitUsage;
    }
    DeleteMethod method = DeleteMethod::Quick;
    for (const std::string& l : longs)
        method = l == "trash" ? DeleteMethod::Trash : l == "wipe" ? DeleteMethod::Wipe : DeleteMethod::WipeExtra;
    CliDelete h;
    int status = kExitOk;
    for (const std::string& arg : operands) {
        Place p;
        if (find_place_or_report(t, arg, PlaceKind::Existing, &p) != 0 || p.name.empty()) {
            if (p.exists && p.name.empty()) report("cannot remove the root '" + p.full() + "'", EBUSY);
            status = kExitFailure;
            continue;
        }
        FSTreeList list;
        if (list_selection(p.loc.driver, p.loc.folder, {p.name}, true, &list) != 0) {
            report("cannot list '" + p.full() + "'", errno);
            status = kExitFailure;
            continue;
        }
        // A delete that did not complete stops the remaining paths; the status then comes from the
        // failures counted so far.
        if (!run_delete(p.loc.driver, p.loc.folder, list, method, h).completed) break;
    }
    return h.failures ? kExitFailure : status;
}

} // namespace

// args[0] is "op" and args[1] is the subcommand. rest starts at the subcommand, so op_transfer and
// op_delete get it at index 0, in the same shape that main gives to commands.
int cmd_op(Tpfs& t, const std::vector<std::string>& args) {
    std::string what = args.size() > 1 ? args[1] : "";
    std::vector<std::string> rest(args.begin() + (args.size() > 1 ? 1 : 0), args.end());
    // Ctrl+C is caught for the whole operation. Each branch falls through to release_interrupt, so
    // it is released on every path.
    catch_interrupt();
    int status;
    if (what == "copy" || what == "move") {
        status = op_transfer(t, rest, what == "move");
    } else if (what == "delete") {
        status = op_delete(t, rest);
    } else {
        std::fputs("usage: tpfs op copy|move|delete ...\n", stderr);
        status = kExitUsage;
    }
    release_interrupt();
    return status;
}

} // namespace tp::cli
