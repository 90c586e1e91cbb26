#include "panes/drive_monitor.h"

#include <wx/utils.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <utility>

namespace {

wxDEFINE_EVENT(EVT_MOUNT_TABLE_CHANGED, wxThreadEvent);

// Waits until the root of a new drive answers, as the shell must be able to read it before a
// pane opens it.
void wait_for_root(const std::string& root) {
    using namespace std::chrono;
    struct stat st;
    if (stat(root.c_str(), &st) == 0) return;
    wxBusyCursor busy;
    const auto end = steady_clock::now() + seconds(2);
    while (steady_clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(400));
        if (stat(root.c_str(), &st) == 0) return;
    }
}

} // namespace

CDriveMonitor::CDriveMonitor(bool watch) : list_(&tp::platform::list_volumes) {
    volumes_ = list_();
    Bind(EVT_MOUNT_TABLE_CHANGED, &CDriveMonitor::OnTableChanged, this);
    if (watch) {
        watcher_ = std::make_unique<tp::platform::MountWatcher>(
            [this] { wxQueueEvent(this, new wxThreadEvent(EVT_MOUNT_TABLE_CHANGED)); });
    }
}

CDriveMonitor::~CDriveMonitor() {
    watcher_.reset();
}

int CDriveMonitor::AddListener(Listener listener) {
    listeners_[next_id_] = std::move(listener);
    return next_id_++;
}

void CDriveMonitor::RemoveListener(int id) {
    listeners_.erase(id);
}

void CDriveMonitor::OnTableChanged(wxThreadEvent&) {
    Update();
}

void CDriveMonitor::Update() {
    const std::vector<tp::platform::Volume> before = std::exchange(volumes_, list_());
    for (const tp::platform::VolumeNotice& notice : tp::platform::diff_volumes(before, volumes_)) {
        if (notice.change == tp::platform::VolumeChange::Added) wait_for_root(notice.volume.mount_point);
        Dispatch(notice, before);
    }
}

void CDriveMonitor::Dispatch(const tp::platform::VolumeNotice& notice,
                             const std::vector<tp::platform::Volume>& before) {
    // A listener may go away while it handles a notice (a frame that closes): work on a copy.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        if (listeners_.count(id)) listener(notice, before);
    }
}
