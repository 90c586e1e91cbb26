// tpfs extract: the decompress operation of the file manager.
#include <cstdio>

#include "archive/engine/compress_operation.h"
#include "cli/tpfs.h"
#include "fs/driver_calls.h"

namespace tp::cli {

using namespace tp::archive;
using namespace tp::fs;

namespace {

// Holds the -f and -v options and a count of members that failed; each callback reaches it through
// the params' user pointer.
struct Extract {
    bool force = false;
    bool verbose = false;
    int failures = 0;
};

Extract* of(void* user) {
    return static_cast<Extract*>(user);
}

// Answers 0 once Ctrl+C has been caught and 1 otherwise; on_cancel answers the reverse under its
// own convention.
int on_progress(int64_t, int64_t, int64_t, void*) {
    return interrupted() ? 0 : 1;
}
int on_cancel(void*) {
    return interrupted() ? 1 : 0;
}
// Progress text of the tree copy, shown only with -v and printed exactly as given.
void on_text(const std::string& line, void* user) {
    if (of(user)->verbose) std::fputs(line.c_str(), stderr);
}

// An existing file is replaced with -f; otherwise it stays (with a message).
bool may_write(FSDriver* target, const std::string& path, Extract* x) {
    // A failing stat is taken as a missing target, which is written. An existing target is written
    // only with -f, so extracting twice without -f leaves every file in place and reports each
    // one.
    if (x->force || driver_stat(target, path, nullptr) != 0) return true;
    report("not overwritten: " + full_path(target, path, '/'), 0);
    return false;
}

// Tree copy: asked for targets that exist.
int on_confirm(FSDriver* target, const std::string& path, const FSEntry&, FSDriver*, const std::string&,
               const FSEntry&, void* user) {
    return may_write(target, path, of(user)) ? 1 : 0;
}

// extract_all: asked for every file (1 goes on, 2 skips).
int on_overwrite(FSDriver* target, FSDriver*, const std::string& target_path, const std::string&, int64_t,
                 void* user) {
    // Ctrl+C stops the whole extraction here, before the name is printed.
    if (interrupted()) return 0;
    if (of(user)->verbose) std::fprintf(stderr, "%s\n", full_path(target, target_path, '/').c_str());
    return may_write(target, target_path, of(user)) ? 1 : 2;
}

// A member that did not arrive: tell, count, go on with the rest. An empty path is the archive
// itself: damage that hides whatever follows it.
int on_failure(FSDriver* source, const std::string& path, FSCopyParams* params) {
    // ECANCELED is excluded so that stopping through Ctrl+C is not counted as a failed member; a
    // failure with errno 0 is neither reported nor counted.
    if (errno != 0 && errno != ECANCELED) {
        if (path.empty())
            report("'" + full_path(source, path, '/') +
                       "' is damaged: the members after the damage cannot be extracted",
                   errno);
        else
            report_not_copied("extract", source, path, errno);
        ++of(params->user)->failures;
    }
    // Answering 1 after a failure lets the remaining members still come out.
    return interrupted() ? 0 : 1;
}

} // namespace

int cmd_extract(Tpfs& t, const std::vector<std::string>& args) {
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "fv", {}, &letters, &longs, &operands)) return kExitUsage;
    if (operands.size() != 2) {
        std::fputs("usage: tpfs extract [-fv] ARCHIVE TARGET\n", stderr);
        return kExitUsage;
    }
    Extract x;
    x.force = letters.find('f') != std::string::npos;
    x.verbose = letters.find('v') != std::string::npos;

    Place archive;
    // The Container kind turns an archive file into its mounted root; a plain file comes back as
    // no folder and is refused just below.
    if (find_place(t, operands[0], PlaceKind::Container, &archive) != 0) {
        report(operands[0], errno);
        return kExitFailure;
    }
    if (!archive.is_folder()) {
        report("'" + archive.full() + "' is not an archive", 0);
        return kExitFailure;
    }
    Place target;
    if (find_place(t, operands[1], PlaceKind::MayBeNew, &target) != 0) {
        report(operands[1], errno);
        return kExitFailure;
    }
    if (target.exists && !target.is_folder()) {
        report("'" + target.full() + "' is not a folder", ENOTDIR);
        return kExitFailure;
    }
    FSDriver* into = target.loc.driver;
    // A missing target folder is made before the run; only the last component of the path may be
    // missing.
    if (!target.exists && driver_make_dir(into, target.inner(), kTimeAllOnes) != 0) {
        report("cannot make '" + target.full() + "'", errno);
        return kExitFailure;
    }

    DecompressJob job;
    job.source = archive.loc.driver;
    job.source_folder = archive.inner();
    job.target = into;
    job.target_folder = target.inner();
    FSCopyParams params;
    params.user = &x;
    params.buffer_size = t.root.copy_buffer;
    params.progress = on_progress;
    params.cancel = on_cancel;
    params.failure = on_failure;
    // Archives that extract all at once ask about each file through overwrite. The others go
    // through the tree copy, which asks only about existing targets and also sends progress text.
    if (decompress_extracts_all(job)) {
        params.overwrite = on_overwrite;
    } else {
        params.confirm = on_confirm;
        params.text = on_text;
    }
    job.params = &params;

    catch_interrupt();
    const DecompressStatus status = decompress_run(job);
    // errno is saved here because release_interrupt may change it.
    const int err = errno;
    release_interrupt();
    switch (status) {
    case DecompressStatus::kOk:
        // A finished run with any failed member still exits with 1.
        return x.failures ? kExitFailure : kExitOk;
    case DecompressStatus::kReadOnlyTarget:
        report("'" + target.full() + "': Target is read-only", 0);
        break;
    case DecompressStatus::kCancelled:
        report("cancelled", 0);
        break;
    case DecompressStatus::kFailed:
        // When members were already reported, no general message is added; it is printed only when
        // none were counted.
        if (!x.failures) report("cannot extract '" + archive.full() + "'", err);
        break;
    }
    return kExitFailure;
}

} // namespace tp::cli
