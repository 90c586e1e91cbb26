// "wcx": archives of any format a packer plug-in reads, and new archives written by one.
//
// The plug-ins are third-party code: what they do with an archive runs in the helper
// (library_helper.h), which loads the same plug-in files again by path.
//
// Reading: mounting offers the local copy of the container to the loaded plug-ins (wcx_plugin.h)
// in the helper and lists the members with the first that opens it. Opening a member extracts it
// under its file name into a scratch folder under the temporary subfolder "wcx" and reads it from
// there; the archive stays open for extraction between members, so members read in listing order
// take one forward pass.
//
// Writing: mount_path without kOpenExisting, with a plug-in's extension (or file name) as its
// argument, on a path in a local-disk driver gives a pack target: a driver whose only work is
// `pack`, which hands a whole listed tree of a local-disk folder to the plug-in in a helper.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "fs/classes.h"
#include "fs/containers/library_container.h"
#include "fs/containers/wcx_plugin.h"
#include "fs/host.h"
#include "fs/path_rules.h"

namespace tp::fs {

namespace {

LibraryPlugins loaded_plugins() {
    LibraryPlugins p;
    for (size_t i = 0; i < wcx_count(); ++i)
        if (!wcx_is_broken(wcx_plugin(i))) p.paths.push_back(wcx_path(wcx_plugin(i)));
    return p;
}

const LibraryKind kWcx = {"wcx", "the packer plug-in", true, nullptr, loaded_plugins};

FSDriver* wcx_mount_file(FSFile* file) {
    if (wcx_count() == 0) { // no plug-in: spare the local copy
        errno = EINVAL;
        return nullptr;
    }
    return library_mount(&kWcxClass, &kWcx, file);
}

// ---------------------------------------------------------------------------------------------
// Pack targets

struct PackTarget {
    WcxPlugin* plugin;
    std::string local_path; // the archive to write
};

PackTarget* target_of(FSDriver* d) {
    return static_cast<PackTarget*>(d->state);
}

void target_release(FSDriver** slot) {
    FSDriver* d = *slot;
    *slot = nullptr;
    if (!d || --d->refs > 0) return;
    delete target_of(d);
    d->state = nullptr;
    driver_free(d);
}

FSFile* target_unmount(FSDriver*) {
    return nullptr;
}

int target_stat(FSDriver*, const std::string& path, FSEntry* out) {
    if (!path.empty()) {
        errno = ENOENT;
        return -1;
    }
    if (out) *out = FSEntryTree::implicit_folder(false);
    return 0;
}

FSDir* target_open_dir(FSDriver*, const std::string&) {
    errno = ENOTSUP;
    return nullptr;
}

FSFile* target_open_file(FSDriver*, const std::string&, int, const FSEntry*) {
    errno = ENOTSUP;
    return nullptr;
}

// The relative names of a listed tree, depth-first, each folder before its children.
void collect_names(const FSTreeList& list, int32_t first, const std::string& prefix,
                   std::vector<std::string>* names, std::unordered_map<std::string, int64_t>* sizes) {
    for (int32_t i = first; i >= 0 && static_cast<size_t>(i) < list.size();
         i = list[static_cast<size_t>(i)].next_sibling) {
        const FSTreeNode& n = list[static_cast<size_t>(i)];
        const std::string name = prefix + n.entry.name;
        names->push_back(name);
        (*sizes)[name] = n.entry.size;
        if (n.entry.is_directory()) collect_names(list, n.first_child, name + "/", names, sizes);
    }
}

int wcx_pack_slot(FSDriver* d, FSDriver* source, const std::string& source_path, const FSTreeList* list,
                  FSCopyParams* params) {
    if (d->cls == &kWcxClass) {
        errno = EROFS; // a mounted archive is read-only; pack writes new ones
        return -1;
    }
    PackTarget* t = target_of(d);
    if (!is_host(source)) {
        errno = EXDEV; // a plug-in reads its files from the disk
        return -1;
    }
    std::vector<std::string> names;
    std::unordered_map<std::string, int64_t> sizes;
    if (list && !list->empty()) collect_names(*list, 0, "", &names, &sizes);
    if (names.empty()) {
        errno = EINVAL;
        return -1;
    }
    std::string folder = host_local_path(source, source_path);
    if (folder.empty() || folder.back() != '/') folder += '/';

    FSCopyParams none;
    FSCopyParams* p = params ? params : &none;
    std::string previous;
    std::string current;
    int64_t total = 0;
    const WcxPackReport report = [&](const std::string& reported, int64_t count) {
        const std::string rel =
            reported.compare(0, folder.size(), folder) == 0 ? reported.substr(folder.size()) : reported;
        if (compare_paths(rel, previous, false) != 0) {
            previous = rel;
            total = count;
            const auto size = sizes.find(rel);
            current = rel;
            if (p->file_begin) p->file_begin(rel, rel, size == sizes.end() ? 0 : size->second, p->user);
        } else {
            total += count;
        }
        if (!p->progress) return 1;
        const auto size = sizes.find(current);
        return p->progress(count, total, size == sizes.end() ? 0 : size->second, p->user);
    };
    // The scratch folder is made here, so that it can be removed here should the helper die.
    const std::string scratch = wcx_pack_scratch(t->local_path);
    if (scratch.empty()) return -1;
    std::unique_ptr<LibraryHelper> helper = LibraryHelper::start();
    int status = -1;
    if (helper) {
        HelperMessage request(HelperOp::Pack);
        request.text(wcx_path(t->plugin)).text(t->local_path).text(folder).text(scratch);
        request.u32(static_cast<uint32_t>(names.size()));
        for (const std::string& name : names)
            request.text(name);
        HelperFields reply;
        status = helper->call(request, &reply, report);
        if (status < 0)
            container_diagnostic(driver_callbacks(d), "wcx",
                                 t->local_path + ": the packer plug-in crashed while packing (" +
                                     helper->failure() + ")");
        errno = status < 0 ? EIO : status;
    }
    const int saved = errno;
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    errno = saved;
    return status == 0 ? 0 : -1;
}

const FSDriverClass kWcxPackTargetClass = [] {
    FSDriverClass c{.capabilities = kCapContainer | kCapStreamWriter | kCapFolders,
                    .name = "wcx",
                    .extension = "wcx",
                    .separator = '/',
                    .unix_mode = false};
    c.release = target_release;
    c.unmount = target_unmount;
    c.type_name = container_type_name;
    c.is_read_only = kStubZero;
    c.test = kStubOne;
    c.make_dir = kStubZero;
    c.rename = container_rename_fail;
    c.remove = container_remove_fail;
    c.stat = target_stat;
    c.info_lines = container_no_lines;
    c.set_time = container_read_only_fail;
    c.open_dir = target_open_dir;
    c.volume_label = container_no_label;
    c.pack = wcx_pack_slot;
    c.open_file = target_open_file;
    return c;
}();

FSDriver* wcx_mount_path(FSRoot* root, FSDriver* parent, const std::string& path, int mode,
                         const std::string& argument) {
    if (mode & kOpenExisting)
        return container_mount_path(parent, path, mode, argument, wcx_mount_file, nullptr);
    WcxPlugin* plugin = wcx_find_extension(argument);
    for (size_t i = 0; !plugin && i < wcx_count(); ++i)
        if (wcx_file_name(wcx_plugin(i)) == argument) plugin = wcx_plugin(i);
    if (!plugin) {
        errno = ENOENT;
        return nullptr;
    }
    if (!parent || !is_host(parent)) {
        errno = EXDEV; // the plug-in writes the archive on the disk
        return nullptr;
    }
    FSDriver* d = driver_new(root ? root : parent->root, &kWcxPackTargetClass, parent, path);
    d->state = new PackTarget{plugin, host_local_path(parent, path)};
    return d;
}

} // namespace

const FSDriverClass kWcxClass = [] {
    FSDriverClass c =
        library_class("wcx", kCapContainer | kCapStreamWriter | kCapFolders, wcx_mount_path, wcx_mount_file);
    c.make_dir = kStubZero;
    c.pack = wcx_pack_slot;
    return c;
}();

namespace {
constexpr FSType kWcxTypes[] = {kTypePlugin, kTypePluginMz};

// A plug-in archive that is also a program (a self-extracting one) has its own code.
FSType plugin_type(FSFile* f) {
    unsigned char mz[2];
    return f->ops->seek(f, 0, kSeekSet) == 0 && f->ops->read(f, mz, 2) == 2 && mz[0] == 'M' && mz[1] == 'Z'
               ? kTypePluginMz
               : kTypePlugin;
}
} // namespace

const FSFormat kWcxFormat = {
    .cls = &kWcxClass,
    .setting_key = "wcx",
    .enabled_by_default = true,
    .probe = FSProbe::kUnsigned, // a plug-in's formats are not known here
    .types = kWcxTypes,
    .probe_type = plugin_type,
};

} // namespace tp::fs
