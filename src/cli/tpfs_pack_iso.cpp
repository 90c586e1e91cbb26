// tpfs pack iso: an ISO 9660 image written in one pass from files and folders of any file system.
#include <csignal>
#include <cstdio>

#include "cli/tpfs.h"
#include "fs/classes.h"
#include "fs/iso/iso.h"

namespace tp::cli {

using namespace tp::fs;

namespace {

// This flag is set by the SIGINT handler and read by the progress and cancel callbacks while pack
// runs. It belongs to this file and is separate from the flag behind interrupted().
volatile std::sig_atomic_t g_interrupted = 0;

void on_interrupt(int) { g_interrupted = 1; }

const char kUsage[] = "usage: tpfs pack iso [-fv] [--iso-only] [--trans-tbl] [--label=TEXT] [--preparer=TEXT]\n"
                      "                     [--application=TEXT] [--text=TEXT] TARGET SOURCE...\n";

// A PackRun is passed to the image as params.user. on_begin casts it back to read the -v setting.
struct PackRun {
    bool verbose = false;
};

// After Ctrl-C, on_progress answers 0 and on_cancel answers 1; before it they answer the other
// way. Both are handed to pack.
int on_progress(int64_t, int64_t, int64_t, void*) { return g_interrupted ? 0 : 1; }

int on_cancel(void*) { return g_interrupted ? 1 : 0; }

// With -v, the path of each file inside the image is printed to standard error as that file
// begins.
void on_begin(const std::string&, const std::string& image_path, int64_t, void* user) {
    if (static_cast<PackRun*>(user)->verbose) std::fprintf(stderr, "%s\n", image_path.c_str());
}

// A source that cannot be read is reported with the current errno, shown as its full path. The
// callback then returns 0 to pack.
int on_failure(FSDriver* source, const std::string& path, FSCopyParams*) {
    report("cannot read '" + full_path(source, path, '/') + "'", errno);
    return 0;
}

// This matches only the exact prefix "--key=". For example, "--label=DATA" with key "label" stores
// "DATA", and "--label=" stores an empty string. A bare "--label" does not match and ends up as an
// unknown option.
bool value_of(const std::string& arg, const char* key, std::string* out) {
    std::string prefix = std::string("--") + key + "=";
    if (arg.compare(0, prefix.size(), prefix) != 0) return false;
    *out = arg.substr(prefix.size());
    return true;
}

// The sources as one listed tree: "FOLDER/" alone stands for the folder's content; otherwise the
// named entries, which must lie in one folder, become the top level. Answers the source driver
// (a reference held in `holder`) and folder, or nullptr after a message.
FSDriver* list_sources(Tpfs& t, const std::vector<std::string>& sources, Place* holder, std::string* folder,
                       FSTreeList* list) {
    // A single operand ending in '/' stands for the content of that folder. Any other operands are
    // treated as named entries.
    if (sources.size() == 1 && sources[0].back() == '/') {
        // The Container kind keeps a container's root as the place, instead of stepping up to the
        // file that holds it.
        if (find_place(t, sources[0], PlaceKind::Container, holder) != 0 || !holder->is_folder()) {
            // A place that resolved but is not a folder is reported as ENOTDIR. Otherwise the
            // errno that find_place left is shown.
            report(sources[0], holder->exists ? ENOTDIR : errno);
            return nullptr;
        }
        *folder = holder->inner();
        if (list_tree(holder->loc.driver, *folder, list) != 0) {
            report("cannot list '" + holder->full() + "'", errno);
            return nullptr;
        }
        return holder->loc.driver;
    }
    std::vector<std::string> names;
    for (const std::string& arg : sources) {
        Place p;
        if (find_place(t, arg, PlaceKind::Existing, &p) != 0) {
            report(arg, errno);
            return nullptr;
        }
        // An empty name means the operand resolved to the root of a driver, which has no entry to
        // list.
        if (p.name.empty()) {
            report("'" + arg + "' is a root: name entries, or one FOLDER/ for a folder's content", 0);
            return nullptr;
        }
        // The first source fixes the folder. Each later source must give the same full folder
        // path.
        if (names.empty()) {
            location_copy(&holder->loc, p.loc);
        } else if (full_path(p.loc.driver, p.loc.folder, '/') != full_path(holder->loc.driver, holder->loc.folder, '/')) {
            report("the sources must lie in one folder ('" + arg + "' does not)", 0);
            return nullptr;
        }
        names.push_back(p.name);
    }
    *folder = holder->loc.folder;
    if (list_selection(holder->loc.driver, *folder, names, true, list) != 0) {
        report("cannot list the sources", errno);
        return nullptr;
    }
    return holder->loc.driver;
}

} // namespace

int pack_iso(Tpfs& t, const std::vector<std::string>& args) {
    // The format is the first operand; other formats are packed elsewhere.
    if (first_operand(args) != "iso") return -1;

    IsoPackSettings settings;
    PackRun run;
    bool force = false;
    std::vector<std::string> operands;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" or any text that does not start with '-' is an operand.
        if (a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
        } else if (a == "--") {
            // After "--", every remaining argument is an operand, even if it starts with '-'.
            operands.insert(operands.end(), args.begin() + long(i) + 1, args.end());
            break;
        } else if (a == "--iso-only") {
            settings.iso_only = true;
        } else if (a == "--trans-tbl") {
            settings.trans_tbl = true;
        } else if (value_of(a, "label", &settings.label) || value_of(a, "preparer", &settings.preparer) ||
                   value_of(a, "application", &settings.application) || value_of(a, "text", &settings.text)) {
        } else if (a[1] != '-' && a.find_first_not_of("fv", 1) == std::string::npos) {
            // Letters may be combined and repeated, as in "-fv" or "-vf". Each short option only
            // ever turns its setting on.
            force = force || a.find('f') != std::string::npos;
            run.verbose = run.verbose || a.find('v') != std::string::npos;
        } else {
            std::fprintf(stderr, "tpfs pack: unknown option %s\n", a.c_str());
            std::fputs(kUsage, stderr);
            return kExitUsage;
        }
    }
    // The format word came through the loop as the first operand.
    operands.erase(operands.begin()); // the format
    // At least a target and one source are needed.
    if (operands.size() < 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    // The handler goes in before any lookup, so Ctrl-C during packing only sets the flag that the
    // callbacks read.
    std::signal(SIGINT, on_interrupt);

    Place dst;
    if (find_place(t, operands[0], PlaceKind::MayBeNew, &dst) != 0) {
        report(operands[0], errno);
        return kExitFailure;
    }
    // An existing folder is refused even with -f. An existing file is only replaced when -f was
    // given.
    if (dst.exists && (dst.is_folder() || !force)) {
        report("'" + dst.full() + "' " + (dst.is_folder() ? "is a folder" : "exists (use -f to overwrite)"), 0);
        return kExitFailure;
    }
    Place holder;
    std::string folder;
    FSTreeList list;
    // Sources are listed before the image is created, so a bad source leaves no file behind.
    FSDriver* source = list_sources(t, {operands.begin() + 1, operands.end()}, &holder, &folder, &list);
    if (!source) return kExitFailure;

    FSDriver* target = dst.loc.driver;
    // The image is mounted as new inside the target's driver. The label, preparer and other
    // settings reach it through the mount argument.
    FSDriver* image = kIsoClass.mount_path(&t.root, target, dst.inner(), kOpenNew, iso_pack_argument(settings));
    if (!image) {
        report("cannot create '" + dst.full() + "'", errno);
        return kExitFailure;
    }
    FSCopyParams params;
    params.user = &run;
    params.progress = on_progress;
    params.cancel = on_cancel;
    params.file_begin = on_begin;
    params.failure = on_failure;
    int rc = image->cls->pack(image, source, folder, &list, &params);
    // errno is saved before driver_release so the report shows the packing error rather than any
    // value the release sets.
    int err = errno;
    driver_release(&image);
    if (rc == 0) return kExitOk;
    // Any non-zero result from pack, including a cancel, removes the partly written image.
    target->cls->remove(target, dst.inner());
    report("cannot write '" + dst.full() + "'", err);
    return kExitFailure;
}

} // namespace tp::cli
