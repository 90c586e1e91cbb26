// CDriveMonitor: the drives of this system as the program knows them, kept current from the
// mount table. When the table changes (or Update() is called, after commands that map or unmap
// network drives) it compares the drives letter by letter - mount point by mount point here - and
// hands a notice for each drive added, removed or with a changed medium to every listener (the
// panes' windows, which pass them on to their panes, trees and drive toolbars).
//
// Owned by the application module; user-interface thread only (the watcher thread only posts).
#pragma once

#include <wx/event.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/volumes.h"

class CDriveMonitor : public wxEvtHandler {
  public:
    // `watch`: follow the mount table (off in tests that feed notices themselves).
    explicit CDriveMonitor(bool watch = true);
    ~CDriveMonitor() override;

    const std::vector<tp::platform::Volume>& Volumes() const { return volumes_; }

    // A listener gets each notice and the drives as they were before it.
    using Listener = std::function<void(const tp::platform::VolumeNotice&,
                                        const std::vector<tp::platform::Volume>& before)>;
    int AddListener(Listener listener);
    void RemoveListener(int id);

    // Reads the drives again and sends the notices for what changed. A drive that is added is
    // announced once its root can be read (polled every 400 ms for at most 2 seconds, with the
    // busy cursor) or when the time is up.
    void Update();
    // Reads the drives through `list` from now on (tests).
    void SetSource(std::function<std::vector<tp::platform::Volume>()> list) { list_ = std::move(list); }

    // Sends one notice to every listener.
    void Dispatch(const tp::platform::VolumeNotice& notice, const std::vector<tp::platform::Volume>& before);

  private:
    void OnTableChanged(wxThreadEvent&);

    std::function<std::vector<tp::platform::Volume>()> list_;
    std::vector<tp::platform::Volume> volumes_;
    std::map<int, Listener> listeners_;
    int next_id_ = 1;
    std::unique_ptr<tp::platform::MountWatcher> watcher_;
};
