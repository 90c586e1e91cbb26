/*
 * CFileSystemMonitor watches a folder through a local watcher thread, or chains itself into a
 * driver's change hook. Either way it posts one command per burst of changes.
 */
#include "panes/file_system_monitor.h"

#include "fs/host.h"

namespace tp::panes {

namespace {

// This strips the slashes at both ends so paths compare alike: "/a/b/" becomes "a/b".
std::string trimmed(std::string path) {
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    size_t start = 0;
    while (start < path.size() && path[start] == '/')
        ++start;
    return path.substr(start);
}

} // namespace

bool CFileSystemMonitor::watch(const fs::CDPFileSystem& location) {
    // Releasing first means a second watch puts back the hook of the previously hooked driver.
    release();
    fs::FSDriver* d = location.driver();
    if (!d) return false;
    posted_ = false;
    if (fs::is_host(d))
        return watcher_.start(fs::host_local_path(d, location.folder()), [this] { report(); });
    previous_hook_ = d->change_hook;
    previous_user_ = d->hook_user;
    d->change_hook = &CFileSystemMonitor::hook;
    d->hook_user = this;
    hooked_ = d;
    fs::driver_add_ref(d);
    folder_ = trimmed(location.folder());
    return true;
}

void CFileSystemMonitor::release() {
    watcher_.stop();
    if (hooked_) {
        // The old hook is restored only while this monitor is still the driver's hook, so a hook
        // installed later is not overwritten.
        if (hooked_->hook_user == this) {
            hooked_->change_hook = previous_hook_;
            hooked_->hook_user = previous_user_;
        }
        fs::driver_release(&hooked_);
    }
}

void CFileSystemMonitor::hook(fs::FSDriver* driver, const std::string& path, void* user) {
    auto* self = static_cast<CFileSystemMonitor*>(user);
    // The chained hook runs first, so whoever hooked the driver earlier keeps getting every
    // change.
    if (self->previous_hook_) self->previous_hook_(driver, path, self->previous_user_);
    const std::string p = trimmed(path);
    const size_t slash = p.rfind('/');
    // For "/a/b/c" the parent is "a/b", which is reported when it equals folder_.
    const std::string parent = slash == std::string::npos ? std::string() : p.substr(0, slash);
    if (parent == self->folder_) self->report();
}

void CFileSystemMonitor::report() {
    // Only the first change posts; consumed() clears the flag.
    if (posted_.exchange(true)) return;
    wxQueueEvent(target_, new wxCommandEvent(wxEVT_MENU, command_));
}

} // namespace tp::panes
