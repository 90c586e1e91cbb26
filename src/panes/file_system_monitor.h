// CFileSystemMonitor: the change monitor of a pane's folder. On the local-disk driver a watcher
// thread (inotify, CFolderWatcher) reports changes of the folder itself; on any other driver the
// monitor installs itself as the innermost driver's change hook (keeping the hook that was there)
// and reports paths that lie in the folder. A report posts the command `filesystem_notify` to the
// pane; while one is waiting, further changes post nothing (a burst of changes is one notice).
// Created, used and released on the user-interface thread; the report may come from the watcher.
#pragma once

#include <wx/event.h>

#include <atomic>
#include <string>

#include "fs/dp_file_system.h"
#include "panes/engine/folder_watcher.h"

namespace tp::panes {

class CFileSystemMonitor {
  public:
    CFileSystemMonitor(wxEvtHandler* target, int command) : target_(target), command_(command) {}
    ~CFileSystemMonitor() { release(); }
    CFileSystemMonitor(const CFileSystemMonitor&) = delete;
    CFileSystemMonitor& operator=(const CFileSystemMonitor&) = delete;

    // Watches the location's folder; false when no change notification exists for it.
    bool watch(const fs::CDPFileSystem& location);
    // Stops the watcher thread or removes the hook.
    void release();
    bool active() const { return watcher_.running() || hooked_ != nullptr; }
    // The pane has taken the notice: the next change posts again.
    void consumed() { posted_ = false; }

  private:
    static void hook(fs::FSDriver* driver, const std::string& path, void* user);
    void report();

    wxEvtHandler* target_;
    int command_;
    CFolderWatcher watcher_;
    fs::FSDriver* hooked_ = nullptr;
    fs::FSChangeHook previous_hook_ = nullptr;
    void* previous_user_ = nullptr;
    std::string folder_;
    std::atomic<bool> posted_{false};
};

} // namespace tp::panes
