/*
 * Keeps the single active host in a file-level pointer and builds the launcher's folder list from
 * a host's two panes. A destroyed host clears the pointer only if it was the active one.
 */
#include "app/pane_host.h"

namespace {

CPaneHost* active_host = nullptr;

} // namespace

CPaneHost::~CPaneHost() {
    if (active_host == this) active_host = nullptr;
}

std::vector<wxString> CPaneHost::HostLocalFolders() const {
    std::vector<wxString> folders;
    for (bool active : {false, true}) {
        if (HostPaneOnDisk(active) && !HostPaneFolder(active).empty()) folders.push_back(HostPaneFolder(active));
    }
    return folders;
}

CPaneHost* CPaneHost::Active() { return active_host; }

void CPaneHost::SetActive(CPaneHost* host) { active_host = host; }
