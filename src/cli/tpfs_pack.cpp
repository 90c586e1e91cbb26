// tpfs pack: new archives through the create mode of the container classes.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/tpfs.h"
#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/containers/zip.h"
#include "fs/path_rules.h"

namespace tp::cli {

using namespace tp::fs;

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void on_interrupt(int) {
    g_interrupted = 1;
}

struct Pack {
    bool verbose = false;
    int failures = 0;
};

int on_progress(int64_t, int64_t, int64_t, void*) {
    return g_interrupted ? 0 : 1;
}
int on_cancel(void*) {
    return g_interrupted ? 1 : 0;
}
void on_text(const std::string& line, void* user) {
    if (static_cast<Pack*>(user)->verbose) std::fputs(line.c_str(), stderr);
}
int on_failure(FSDriver* source, const std::string& path, FSCopyParams* params) {
    if (errno != 0 && errno != ECANCELED) {
        report("cannot pack '" + full_path(source, path, '/') + "'", errno);
        ++static_cast<Pack*>(params->user)->failures;
    }
    return g_interrupted ? 0 : 1;
}

// The formats: the outer class and, for the compressed tar forms, tar inside it.
struct Format {
    const char* name;
    const FSDriverClass* outer;
    bool tar_inside;
    bool one_file; // a single-member container takes exactly one file
};

const Format kFormats[] = {
    {"zip", &kZipClass, false, false},     {"tar", &kTarClass, false, false},
    {"gz", &kGzipClass, false, true},      {"bz2", &kBzipClass, false, true},
    {"tar.gz", &kGzipClass, true, false},  {"tgz", &kGzipClass, true, false},
    {"tar.bz2", &kBzipClass, true, false}, {"tbz2", &kBzipClass, true, false},
};

// The name of the tar inside a compressed tar: the archive's name with ".tar" for its last
// extension ("x.tgz" and "x.tar.gz" hold "x.tar").
std::string inner_tar_name(const std::string& archive) {
    PathParts p = split_path(archive);
    std::string base = p.base;
    if (split_path(base).ext == ".tar") base = split_path(base).base;
    return (base.empty() ? std::string("archive") : base) + ".tar";
}

} // namespace

int cmd_pack(Tpfs& t, const std::vector<std::string>& args) {
    if (int status = pack_dsk(t, args); status >= 0) return status;
    if (int status = pack_iso(t, args); status >= 0) return status;
    if (int status = pack_wcx(t, args); status >= 0) return status;
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "0123456789fv", {"password-stdin"}, &letters, &longs, &operands))
        return kExitUsage;
    const Format* format = nullptr;
    for (const Format& f : kFormats)
        if (!operands.empty() && operands[0] == f.name) format = &f;
    if (operands.size() < 3 || !format || (format->one_file && operands.size() != 3)) {
        std::fputs(
            "usage: tpfs pack [-0..-9] [-fv] [--password-stdin] zip|tar|gz|bz2|tar.gz|tgz|tar.bz2|tbz2 "
            "TARGET SOURCE...\n",
            stderr);
        return kExitUsage;
    }
    Pack pack;
    pack.verbose = letters.find('v') != std::string::npos;
    const bool force = letters.find('f') != std::string::npos;
    const size_t digit = letters.find_last_of("0123456789");
    const std::string level = digit == std::string::npos ? std::string() : std::string(1, letters[digit]);
    std::string password;
    if (!longs.empty()) {
        if (format->outer != &kZipClass) {
            report("only zip archives take a password", EINVAL);
            return kExitUsage;
        }
        // From standard input rather than the command line, where every user could read it.
        if (!std::getline(std::cin, password) || password.empty()) {
            report("no password on standard input", EINVAL);
            return kExitUsage;
        }
    }

    Place target;
    if (find_place(t, operands[1], PlaceKind::MayBeNew, &target) != 0) {
        report(operands[1], errno);
        return kExitFailure;
    }
    if (target.exists && (target.is_folder() || !force)) {
        report("'" + target.full() + "' exists" + (target.is_folder() ? "" : " (use -f to replace it)"),
               EEXIST);
        return kExitFailure;
    }
    // Every source is resolved and listed before the archive is made, so that it never packs itself.
    struct Source {
        Place place;
        FSTreeList list;
    };
    std::vector<std::unique_ptr<Source>> sources;
    for (size_t i = 2; i < operands.size(); ++i) {
        auto s = std::make_unique<Source>();
        if (find_place(t, operands[i], PlaceKind::Existing, &s->place) != 0) {
            report(operands[i], errno);
            return kExitFailure;
        }
        if (format->one_file && s->place.is_folder()) {
            report("'" + s->place.full() + "' is a folder: a " + format->name + " file holds one file",
                   EISDIR);
            return kExitFailure;
        }
        const bool root = s->place.name.empty();
        if (root ? list_tree(s->place.loc.driver, "", &s->list) != 0
                 : list_selection(s->place.loc.driver, s->place.loc.folder, {s->place.name}, true,
                                  &s->list) != 0) {
            report("cannot list '" + s->place.full() + "'", errno);
            return kExitFailure;
        }
        sources.push_back(std::move(s));
    }

    std::signal(SIGINT, on_interrupt);
    zip_set_compression_password(password);
    FSDriver* parent = target.loc.driver;
    const std::string path = target.inner();
    FSDriver* outer = format->outer->mount_path(&t.root, parent, path, 0, level);
    FSDriver* archive = outer;
    if (outer && format->tar_inside) {
        archive = kTarClass.mount_path(&t.root, outer, inner_tar_name(target.name), 0, {});
        if (!archive) driver_release(&outer);
    }
    if (!archive) {
        report("cannot create '" + target.full() + "'", errno);
        zip_set_compression_password({});
        std::signal(SIGINT, SIG_DFL);
        return kExitFailure;
    }

    FSCopyParams params;
    params.user = &pack;
    params.progress = on_progress;
    params.cancel = on_cancel;
    params.text = on_text;
    params.failure = on_failure;
    for (auto& s : sources) {
        if (g_interrupted) break;
        FSDriver* source = s->place.loc.driver;
        if (s->place.name.empty()) {
            if (copy_tree(archive, "", source, "", s->list, &params) != 0 && !g_interrupted) ++pack.failures;
        } else {
            if (copy_node(archive, s->place.name, source, s->place.inner(), s->list, 0, &params) != 0 &&
                !g_interrupted)
                ++pack.failures;
        }
    }
    int finished = container_finish(archive);
    const int saved = errno;
    if (archive != outer) {
        driver_release(&archive);
        if (container_finish(outer) != 0 && finished == 0) finished = -1;
    }
    driver_release(&outer);
    zip_set_compression_password({});
    std::signal(SIGINT, SIG_DFL);

    if (finished != 0 || g_interrupted || pack.failures) {
        // A broken or partial archive is not left behind.
        parent->cls->remove(parent, path);
        if (finished != 0) report("cannot write '" + target.full() + "'", saved);
        if (g_interrupted) report("cancelled", 0);
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace tp::cli
