// tpfs and the optional parts of the layer: which classes are registered, the packer plug-ins
// (tpfs pack wcx:EXT packs through them like every other format, in tpfs_pack.cpp) and where the
// readers' diagnostics go (standard error).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/tpfs.h"
#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/containers/wcx_plugin.h"
#include "platform/install_layout.h"

namespace tp::cli {

using namespace tp::fs;

namespace {

// The classes read through libraries report what a user must see (a library that crashed on a
// file, why a member could not be read or failed its test). The other readers' diagnostics come
// mostly from trial mounts of files of other kinds, and are left out.
void print_diagnostic(const char* class_name, const std::string& text, void*) {
    for (const FSDriverClass* cls : {&kCabClass, &kMsiClass, &kWinssClass, &kRarClass, &kWcxClass})
        if (std::strcmp(cls->name, class_name) == 0)
            std::fprintf(stderr, "tpfs: %s: %s\n", class_name, text.c_str());
}

} // namespace

void setup_layer(Tpfs& t) {
    t.root.callbacks.diagnostic = print_diagnostic;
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
    wcx_load_folder(folder && *folder ? std::string(folder)
                                      : platform::program_folder(platform::ProgramFolder::Library) + "/plugins");
}

} // namespace tp::cli
