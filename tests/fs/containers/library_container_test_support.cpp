/*
 * Provides shared helpers for the library container tests. read_folder and entries_of turn a host
 * folder or a mounted container into maps for comparison. Scoped objects swap the global registry,
 * serve the library helper in process and collect diagnostics, each undoing its change in its
 * destructor. Other helpers probe a file's type, count files, find and query the test plugin, and
 * write archives in the plugin's own test format.
 */
#include "fs/containers/library_container_test_support.h"

#include <dlfcn.h>

#include <functional>

#include "fs/containers/detect.h"
#include "fs/containers/library_helper.h"
#include "fs/containers/library_reader.h"

namespace tp::test {

namespace fsys = std::filesystem;
using namespace tp::fs;

// Keys are paths relative to dir; a symlink records its target text, a folder kFolder, and a file
// its contents.
TreeMap read_folder(const fsys::path& dir) {
    TreeMap out;
    for (auto it = fsys::recursive_directory_iterator(dir); it != fsys::recursive_directory_iterator();
         ++it) {
        const std::string rel = it->path().lexically_relative(dir).string();
        if (it->is_symlink())
            out[rel] = fsys::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[rel] = kFolder;
        else
            out[rel] = read_file(it->path());
    }
    return digest(out);
}

// The registry in force is saved first and restored by the destructor, so nested scopes unwind in
// reverse order.
ScopedRegistry::ScopedRegistry(std::initializer_list<const FSDriverClass*> classes) : saved_(registry()) {
    registry() = registry_with(classes);
}

ScopedRegistry::~ScopedRegistry() {
    registry() = saved_;
}

ScopedInProcessHelper::ScopedInProcessHelper() {
    library_helper_serve_in_process(library_serve);
}

ScopedInProcessHelper::~ScopedInProcessHelper() {
    library_helper_serve_in_process(nullptr);
}

ScopedDiagnostics::ScopedDiagnostics(fs::FSRoot* root) : root_(root) {
    // The lambda captures nothing, so it can serve as a plain callback; the vector reaches it
    // through callbacks.user, and each line reads "cls: text".
    root_->callbacks.diagnostic = [](const char* cls, const std::string& text, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(std::string(cls) + ": " + text);
    };
    root_->callbacks.user = &lines_;
}

ScopedDiagnostics::~ScopedDiagnostics() {
    // Both fields are cleared so the root keeps no pointer to this object's lines_ once it is
    // gone.
    root_->callbacks.diagnostic = nullptr;
    root_->callbacks.user = nullptr;
}

std::string ScopedDiagnostics::text() const {
    std::string out;
    for (const std::string& line : lines_)
        out += line + "\n";
    return out;
}

// Returns an empty map if the path does not mount. The walk starts at index 0 and follows
// next_sibling until it turns negative, descending through first_child with the parent name and
// '/' as prefix; a folder "docs" holding "x" gives keys "docs" and "docs/x".
std::map<std::string, FSEntry> entries_of(FSRoot* root, const std::string& path) {
    std::map<std::string, FSEntry> out;
    FSDriver* d = mount(root, path);
    if (!d) return out;
    FSTreeList list;
    if (list_tree(d, "", &list) == 0 && !list.empty()) {
        std::function<void(int32_t, const std::string&)> walk = [&](int32_t i, const std::string& prefix) {
            for (; i >= 0; i = list[static_cast<size_t>(i)].next_sibling) {
                const FSEntry& e = list[static_cast<size_t>(i)].entry;
                out[prefix + e.name] = e;
                walk(list[static_cast<size_t>(i)].first_child, prefix + e.name + "/");
            }
        };
        walk(0, "");
    }
    driver_release(&d);
    return out;
}

FSType detect_path(FSRoot* root, const std::string& path) {
    FSFile* f = root->host->cls->open_file(root->host, path, kOpenProbe, nullptr);
    // kTypeNotComputed, not kTypeUnknown, marks a path the host could not open.
    if (!f) return kTypeNotComputed;
    const FSType t = detect(f, registry());
    file_close(&f);
    return t;
}

size_t count_under(const fsys::path& dir) {
    std::error_code ec;
    size_t n = 0;
    // The error_code form stops at the first error and returns the count so far, so a missing
    // folder gives 0 instead of throwing.
    for (auto it = fsys::recursive_directory_iterator(dir, ec);
         !ec && it != fsys::recursive_directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

std::string test_plugin_dir(const std::string& variant) {
    return std::string(TP_BINARY_DIR) + "/tests/plugins/" + variant;
}

PluginStats test_plugin_stats(const std::string& variant) {
    PluginStats s;
    // RTLD_NOLOAD only finds a library that is already loaded, so the counts stay at their
    // defaults when the plugin was never loaded; dlclose below just drops this extra reference.
    void* lib = dlopen((test_plugin_dir(variant) + "/tpw.wcx").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return s;
    auto fn = reinterpret_cast<void (*)(int*, int*, int*)>(dlsym(lib, "TpwcxStats"));
    fn(&s.list, &s.extract, &s.configured);
    dlclose(lib);
    return s;
}

void write_tpw(const fsys::path& path, const std::vector<TpwMember>& members) {
    // The header is 8 bytes including its NUL. Each member then follows as a uint32 name length,
    // the name, attr and mtime at their declared sizes, a uint64 data length and the data, all in
    // host byte order since put copies the value's bytes.
    std::string out("TPWCX1\n\0", 8);
    auto put = [&](auto v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (const TpwMember& m : members) {
        put(static_cast<uint32_t>(m.name.size()));
        out += m.name;
        put(m.attr);
        put(m.mtime);
        put(static_cast<uint64_t>(m.data.size()));
        out += m.data;
    }
    write_file(path, out);
}

} // namespace tp::test
