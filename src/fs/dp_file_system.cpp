/*
 * Keeps a current location (a driver and a folder inside it), plus an optional file name, and
 * sends file operations to the driver class of that location. open resolves a path and replaces
 * the location; change_folder moves it relative to where it is. Each operation joins its name onto
 * the current folder and calls the matching function of the driver's class, after usable() checks
 * that there is a location and that the class has the function. release drops the location, and
 * operations after it fail until open succeeds again.
 */
#include "fs/dp_file_system.h"

#include "fs/host.h"
#include "fs/path_rules.h"

namespace tp::fs {

std::string CFileSystemDir::path_text(char sep) const {
    // Without a location the path is empty.
    return loc_.driver ? full_path(loc_.driver, loc_.folder, sep) : std::string();
}

bool CDPFileSystem::open(FSRoot* root, const std::string& path, const FSRegistry& reg) {
    FSResolved r;
    if (resolve(root, path, reg, &r) != 0) return false;
    // The old location is released only after resolve succeeds, so a failed open leaves the object
    // as it was.
    location_release(&loc_);
    loc_ = r.location;
    file_name_ = r.file_name;
    return true;
}

bool CDPFileSystem::change_folder(const std::string& relative, std::string* focus, const FSRegistry& reg) {
    // On failure the location and file name stay as they were; on success the file name is
    // cleared, as it named an entry in the old folder.
    if (tp::fs::change_folder(&loc_, relative, reg, focus) != 0) return false;
    file_name_.clear();
    return true;
}

std::string CDPFileSystem::path(bool with_file_name) const {
    std::string p = path_text('/');
    // The file name is appended with '/' only when asked for and when one is set.
    return with_file_name && !file_name_.empty() ? join_path(p, file_name_, '/') : p;
}

int CDPFileSystem::class_id() const {
    // kClassNone when there is no location.
    return loc_.driver ? class_id_of(loc_.driver->cls) : kClassNone;
}

std::string CDPFileSystem::inner(const std::string& name) const {
    return join_path(loc_.folder, name, '/');
}

namespace {
// Every operation needs a location, and a class that has the slot.
template <class Slot> bool usable(const FSDriver* d, Slot slot) {
    // Answers false with EINVAL when there is no location, or ENOTSUP when the class lacks the
    // function; callers then answer -1 or nullptr.
    if (d && slot) return true;
    errno = d ? ENOTSUP : EINVAL;
    return false;
}
} // namespace

int CDPFileSystem::stat(const std::string& name, FSEntry* out) const {
    FSDriver* d = loc_.driver;
    // The slot is read only when there is a driver.
    return usable(d, d ? d->cls->stat : nullptr) ? d->cls->stat(d, inner(name), out) : -1;
}

int CDPFileSystem::make_folder(const std::string& name, int64_t time) {
    FSDriver* d = loc_.driver;
    return usable(d, d ? d->cls->make_dir : nullptr) ? d->cls->make_dir(d, inner(name), time) : -1;
}

int CDPFileSystem::rename(const std::string& from, const std::string& to) {
    FSDriver* d = loc_.driver;
    // Both names are taken relative to the current folder.
    return usable(d, d ? d->cls->rename : nullptr) ? d->cls->rename(d, inner(from), inner(to)) : -1;
}

int CDPFileSystem::set_attr(const std::string& name, uint32_t value) {
    FSDriver* d = loc_.driver;
    return usable(d, d ? d->cls->set_attr : nullptr) ? d->cls->set_attr(d, inner(name), value) : -1;
}

int CDPFileSystem::set_time(const std::string& name, int64_t time) {
    FSDriver* d = loc_.driver;
    return usable(d, d ? d->cls->set_time : nullptr) ? d->cls->set_time(d, inner(name), time) : -1;
}

FSFile* CDPFileSystem::open_file(const std::string& name, int mode, const FSEntry* entry) {
    FSDriver* d = loc_.driver;
    return usable(d, d ? d->cls->open_file : nullptr) ? d->cls->open_file(d, inner(name), mode, entry)
                                                      : nullptr;
}

int CDPFileSystem::volume_label(std::string* out) const {
    FSDriver* d = loc_.driver;
    // Passing d as the slot checks only that there is a location; drivers other than the host
    // answer their class name as the label.
    if (!usable(d, d)) return -1;
    if (is_host(d)) return host_volume_label(d, loc_.folder, out);
    *out = d->cls->name;
    return 0;
}

int CDPFileSystem::free_space(uint64_t* total, uint64_t* free) const {
    FSDriver* d = loc_.driver;
    // Host drivers are asked directly, even when their class has no free_space function; for the
    // others the two extra results are dropped.
    if (d && is_host(d)) return host_free_space(d, loc_.folder, total, free);
    uint64_t extra1 = 0, extra2 = 0;
    return usable(d, d ? d->cls->free_space : nullptr) ? d->cls->free_space(d, total, free, &extra1, &extra2)
                                                       : -1;
}

void CDPFileSystem::release() {
    // Without a location, later operations fail with EINVAL.
    location_release(&loc_);
    file_name_.clear();
}

} // namespace tp::fs
