// Turning text paths into driver chains: resolution, change folder and the full path of a place.
#include <strings.h>

#include "fs/classes.h"
#include "fs/path_rules.h"

namespace tp::fs {

namespace {

std::string strip_trailing(std::string s) {
    while (!s.empty() && is_separator(s.back()))
        s.pop_back();
    return s;
}

// The folder above `folder` ("" above a top-level name).
std::string parent_folder(const std::string& folder) {
    std::string f = strip_trailing(folder);
    size_t slash = f.find_last_of('/');
    return slash == std::string::npos ? std::string() : strip_trailing(f.substr(0, slash));
}

std::string last_name(const std::string& path) {
    std::string p = strip_trailing(path);
    return p.substr(p.find_last_of('/') + 1);
}

// The name a driver reports, which may carry folders in front: the stored form of `asked`.
std::string stored_name(const FSEntry& e, const std::string& asked) {
    if (e.name.empty()) return asked;
    std::string n = last_name(e.name);
    return n.empty() ? asked : n;
}

// Offers the file at `path` of `current` to the registered classes (nothing current: the first
// component of a path, offered to the root classes). The file is opened once in `current` (or in
// the root's host driver) and handed to each class that mounts open files, from offset 0; a
// container class that only mounts paths gets the path. Host is never offered a file inside a
// driver, and classes with empty slots are passed over. Answers the new driver or nullptr.
FSDriver* offer_to_classes(FSRoot* root, FSDriver* current, const std::string& path, const FSRegistry& reg) {
    FSDriver* opener = current ? current : root->host;
    FSFile* file = opener ? opener->cls->open_file(opener, path, kOpenProbe, nullptr) : nullptr;
    for (const FSDriverClass* cls : reg.classes) {
        bool container = (cls->capabilities & kCapContainer) != 0;
        if (current && cls == &kHostClass) continue;
        FSDriver* d = nullptr;
        if (file && cls->mount_file) {
            if (file->ops->seek(file, 0, kSeekSet) != 0) continue;
            d = cls->mount_file(file);
            if (d) return d; // the driver owns the file now
        } else if (cls->mount_path && container == (current != nullptr)) {
            d = cls->mount_path(root, current, path, kOpenProbe, {});
            if (d) {
                file_close(&file);
                return d;
            }
        }
    }
    file_close(&file);
    return nullptr;
}

// `..` at the root of a container: the location moves to the parent driver, onto the folder that
// holds the container file. Answers the container's file name.
std::string pop_container(FSLocation* loc) {
    FSDriver* child = loc->driver;
    FSDriver* parent = child->parent;
    std::string name = last_name(child->path);
    std::string folder = parent_folder(child->path);
    driver_add_ref(parent);
    loc->driver = parent;
    loc->folder = folder;
    driver_release(&child);
    return name;
}

bool is_dots(const std::string& name) {
    return name == "..";
}

bool is_ftp_url(const std::string& path) {
    return path.size() > 6 && strncasecmp(path.c_str(), "ftp://", 6) == 0;
}

// A path's components; an FTP address "ftp://[user@]host[:port]/" is one, the root of its site.
std::vector<std::string> components_of(const std::string& path) {
    if (!is_ftp_url(path)) return split_components(path);
    size_t slash = path.find('/', 6);
    std::vector<std::string> comps{slash == std::string::npos ? path + "/" : path.substr(0, slash + 1)};
    if (slash != std::string::npos)
        for (std::string& c : split_components(path.substr(slash + 1)))
            comps.push_back(std::move(c));
    return comps;
}

// The first component of a path: an FTP site goes to the ftp class alone.
FSDriver* mount_first(FSRoot* root, const std::string& comp, const FSRegistry& reg) {
    if (!is_ftp_url(comp)) return offer_to_classes(root, nullptr, comp, reg);
    if (!reg.contains(kClassFtp)) {
        errno = ENOTSUP;
        return nullptr;
    }
    return kFtpClass.mount_path(root, nullptr, comp, kOpenProbe, {});
}

} // namespace

int resolve(FSRoot* root, const std::string& path, const FSRegistry& reg, FSResolved* out) {
    FSLocation loc;
    std::string file_name;
    int saved = 0;
    auto fail = [&](int err) {
        saved = err;
        location_release(&loc);
        errno = saved;
        return -1;
    };
    std::vector<std::string> comps = components_of(path);
    if (comps.empty()) return fail(ENOENT);
    for (size_t i = 0; i < comps.size(); ++i) {
        const std::string& comp = comps[i];
        if (!loc.driver) {
            errno = 0;
            FSDriver* d = mount_first(root, comp, reg);
            if (!d) return fail(errno ? errno : ENOENT);
            loc.driver = d;
            continue;
        }
        std::string name = strip_trailing(comp);
        if (name.empty() || name == ".") continue;
        if (!file_name.empty()) return fail(ENOTDIR); // a file that no class took has no inside
        if (is_dots(name)) {
            if (loc.folder.empty() && loc.driver->parent) {
                pop_container(&loc);
            } else {
                loc.folder = parent_folder(loc.folder);
            }
            continue;
        }
        std::string inner = join_path(loc.folder, name, '/');
        FSEntry e;
        if (loc.driver->cls->stat(loc.driver, inner, &e) != 0) return fail(errno ? errno : ENOENT);
        std::string stored = stored_name(e, name);
        if (e.opens_as_folder()) {
            loc.folder = join_path(loc.folder, stored, '/');
            continue;
        }
        inner = join_path(loc.folder, stored, '/');
        FSDriver* d = offer_to_classes(root, loc.driver, inner, reg);
        if (!d) {
            file_name = stored;
            continue;
        }
        driver_release(&loc.driver); // the new driver holds its parent
        loc.driver = d;
        loc.folder.clear();
    }
    out->location = loc;
    out->file_name = file_name;
    return 0;
}

int change_folder(FSLocation* loc, const std::string& relative, const FSRegistry& reg,
                  std::string* focus_name) {
    if (!loc->driver) {
        errno = EINVAL;
        return -1;
    }
    FSLocation work;
    location_copy(&work, *loc);
    std::string focus;
    std::vector<std::string> comps = split_components(relative);
    for (size_t i = 0; i < comps.size(); ++i) {
        std::string name = strip_trailing(comps[i]);
        if (name.empty()) {
            if (i == 0) work.folder.clear(); // a leading separator: the driver root
            continue;
        }
        if (name == ".") continue;
        if (is_dots(name)) {
            if (work.folder.empty()) {
                if (work.driver->parent) focus = pop_container(&work);
            } else {
                focus = last_name(work.folder);
                work.folder = parent_folder(work.folder);
            }
            continue;
        }
        focus.clear();
        std::string inner = join_path(work.folder, name, '/');
        FSEntry e;
        if (work.driver->cls->stat(work.driver, inner, &e) != 0) {
            int saved = errno;
            location_release(&work);
            errno = saved;
            return -1;
        }
        std::string stored = stored_name(e, name);
        if (e.opens_as_folder()) {
            work.folder = join_path(work.folder, stored, '/');
            continue;
        }
        FSDriver* d =
            offer_to_classes(work.driver->root, work.driver, join_path(work.folder, stored, '/'), reg);
        if (!d) {
            location_release(&work);
            errno = ENOTDIR;
            return -1;
        }
        driver_release(&work.driver);
        work.driver = d;
        work.folder.clear();
    }
    location_release(loc);
    *loc = std::move(work);
    if (focus_name) *focus_name = focus;
    return 0;
}

std::string full_path(FSDriver* d, const std::string& inner, char sep) {
    if (!d) return inner;
    std::string base = d->parent ? full_path(d->parent, d->path, sep) : d->path;
    return inner.empty() ? base : join_path(base, inner, sep);
}

} // namespace tp::fs
