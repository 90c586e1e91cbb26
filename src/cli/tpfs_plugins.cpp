// tpfs and the optional parts of the layer: which classes are registered, the packer plug-ins,
// and tpfs pack wcx:EXT.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/tpfs.h"
#include "fs/classes.h"
#include "fs/containers/wcx_plugin.h"

namespace tp::cli {

using namespace tp::fs;

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void on_interrupt(int) {
    g_interrupted = 1;
}

void on_file_begin(const std::string& name, const std::string&, int64_t, void* user) {
    if (*static_cast<bool*>(user)) std::fprintf(stderr, "%s\n", name.c_str());
}

int on_progress(int64_t, int64_t, int64_t, void*) {
    return g_interrupted ? 0 : 1;
}

// The folder of the program's own executable.
std::string program_folder() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    path.resize(static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// The full path of the folder that holds a place, without a trailing separator.
std::string folder_of(const Place& p) {
    std::string f = full_path(p.loc.driver, p.loc.folder, '/');
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    return f;
}

} // namespace

void setup_layer() {
    // TPFS_CLASSES: "+name" registers a class that is off by default, "-name" drops one.
    if (const char* switches = std::getenv("TPFS_CLASSES")) {
        struct Switches {
            std::string text;
            FSRegistry before;
        } sw{std::string(",") + switches + ",", registry()};
        registry_fill(
            &registry(),
            [](int id, void* user) {
                const auto* s = static_cast<const Switches*>(user);
                const std::string name = registry_row(id).cls->name;
                if (s->text.find(",+" + name + ",") != std::string::npos) return true;
                if (s->text.find(",-" + name + ",") != std::string::npos) return false;
                return s->before.contains(id);
            },
            &sw);
    }
    const char* folder = std::getenv("TPFS_PLUGINS");
    wcx_load_folder(folder && *folder ? std::string(folder) : program_folder() + "/plugins");
}

int pack_wcx(Tpfs& t, const std::vector<std::string>& args) {
    if (first_operand(args).rfind("wcx:", 0) != 0) return -1;
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "fv", {}, &letters, &longs, &operands)) return kExitUsage;
    if (operands.size() < 3 || operands[0].size() == 4) {
        std::fputs("usage: tpfs pack [-fv] wcx:EXT TARGET SOURCE...\n", stderr);
        return kExitUsage;
    }
    const std::string ext = operands[0].substr(4);
    if (!wcx_find_extension(ext)) {
        report("no packer plug-in writes '" + ext + "'", ENOENT);
        return kExitFailure;
    }
    bool verbose = letters.find('v') != std::string::npos;
    const bool force = letters.find('f') != std::string::npos;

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
    // A plug-in packs names relative to one folder: the sources must share theirs.
    std::vector<std::unique_ptr<Place>> sources;
    for (size_t i = 2; i < operands.size(); ++i) {
        auto p = std::make_unique<Place>();
        if (find_place(t, operands[i], PlaceKind::Existing, p.get()) != 0) {
            report(operands[i], errno);
            return kExitFailure;
        }
        const Place& first = sources.empty() ? *p : *sources[0];
        if (p->name.empty() || folder_of(*p) != folder_of(first)) {
            report("the sources of a plug-in archive lie in one folder", EINVAL);
            return kExitUsage;
        }
        sources.push_back(std::move(p));
    }
    FSDriver* source = sources[0]->loc.driver;
    const std::string& folder = sources[0]->loc.folder;
    FSTreeList list;
    std::vector<std::string> names;
    for (const auto& p : sources)
        names.push_back(p->name);
    if (list_selection(source, folder, names, true, &list) != 0) {
        report("cannot list the sources", errno);
        return kExitFailure;
    }

    FSDriver* archive = kWcxClass.mount_path(&t.root, target.loc.driver, target.inner(), kOpenNew, ext);
    if (!archive) {
        report("cannot create '" + target.full() + "'", errno);
        return kExitFailure;
    }
    FSCopyParams params;
    params.user = &verbose;
    params.file_begin = on_file_begin;
    params.progress = on_progress;
    std::signal(SIGINT, on_interrupt);
    const int result = archive->cls->pack(archive, source, folder, &list, &params);
    const int saved = errno;
    std::signal(SIGINT, SIG_DFL);
    driver_release(&archive);
    if (result != 0) {
        report(g_interrupted ? "cancelled" : "cannot pack '" + target.full() + "'",
               g_interrupted ? 0 : saved);
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace tp::cli
