/*
 * Implements the host interface over the two panes of a window. The active pane is chosen by each
 * pane's own IsActive flag, and the left pane is the default. Handlers bound on the window keep
 * the process-wide active host and the prompt's folder label current. The destructor unbinds them
 * and clears each pane's prompt-insert callback, because that callback captures this host.
 */
#include "app/pane_pair_host.h"

#include <memory>

#include "app/prompt.h"
#include "archive/pane_archive_commands.h"
#include "fs/host.h"
#include "ops/pane_operations.h"
#include "panes/pane.h"
#include "viewers/pane_viewer_commands.h"

void attach_pane_commands(CPane* pane) {
    // Each Attach result is wrapped in a unique_ptr and handed to the pane, so the pane owns the
    // handlers from here on.
    pane->AdoptHandler(std::unique_ptr<wxEvtHandler>(CPaneOperations::Attach(pane)));
    pane->AdoptHandler(std::unique_ptr<wxEvtHandler>(CPaneArchiveCommands::Attach(pane)));
    pane->AdoptHandler(std::unique_ptr<wxEvtHandler>(CPaneViewerCommands::Attach(pane)));
}

CPanePairHost::CPanePairHost(wxWindow* window, CPane* left, CPane* right)
    : window_(window), panes_{left, right} {
    // The panes' events travel up to the window; the window's own handlers see them as well.
    window_->Bind(wxEVT_PANE_ACTIVATED, &CPanePairHost::OnActivated, this);
    window_->Bind(wxEVT_PANE_FOLDER_CHANGED, &CPanePairHost::OnFolderChanged, this);
    // Becomes the active host when there is none yet, or when its own active pane already has
    // activation.
    if (Active() == nullptr || ActivePane()->IsActive()) SetActive(this);
}

CPanePairHost::~CPanePairHost() {
    window_->Unbind(wxEVT_PANE_ACTIVATED, &CPanePairHost::OnActivated, this);
    window_->Unbind(wxEVT_PANE_FOLDER_CHANGED, &CPanePairHost::OnFolderChanged, this);
    for (CPane* pane : panes_)
        pane->SetPromptInsert(nullptr);
}

CPrompt* CPanePairHost::CreatePrompt(wxWindow* parent) {
    prompt_ = CPrompt::Load(parent, this);
    if (!prompt_) return nullptr;
    // The prompt writes the focused name by its own quoting rules; the pane only asks for it.
    for (CPane* pane : panes_)
        pane->SetPromptInsert([this](const wxString&) { prompt_->InsertFocused(); });
    ShowFolder();
    return prompt_;
}

CPane* CPanePairHost::ActivePane() const {
    // The right pane is returned only when it is active. In every other case, including when
    // neither pane is active, the left pane is returned.
    return panes_[1]->IsActive() ? panes_[1] : panes_[0];
}

CPane* CPanePairHost::Pane(bool active) const {
    CPane* pane = ActivePane();
    return active ? pane : (pane == panes_[0] ? panes_[1] : panes_[0]);
}

wxString CPanePairHost::HostPaneFolder(bool active) const {
    CPane* pane = Pane(active);
    tp::fs::CDPFileSystem& location = pane->GetLocation();
    // A pane on the local disk gives its local path, built from its driver and folder. Any other
    // location gives the pane's own path string.
    if (HostPaneOnDisk(active))
        return wxString::FromUTF8(tp::fs::host_local_path(location.driver(), location.folder()));
    return pane->GetPath();
}

bool CPanePairHost::HostPaneOnDisk(bool active) const {
    const tp::fs::FSDriver* driver = Pane(active)->GetLocation().driver();
    return driver && tp::fs::is_host(driver);
}

bool CPanePairHost::HostOpenFolder(const wxString& path) {
    return ActivePane()->OpenPath(path);
}

wxString focused_item_name(const CPane* pane) {
    const tp::panes::PaneItem* item = pane->GetCurrentItem();
    return item && !item->is_parent() ? wxString::FromUTF8(item->name()) : wxString();
}

wxString CPanePairHost::HostFocusedName() const {
    return focused_item_name(ActivePane());
}

void CPanePairHost::HostFocusPane() {
    ActivePane()->Activate();
}

void CPanePairHost::ShowFolder() {
    if (prompt_) prompt_->SetFolder(HostPaneFolder(true));
}

void CPanePairHost::OnActivated(wxCommandEvent& event) {
    event.Skip();
    // Activation events from windows other than these two panes are ignored. The Skip() above
    // still lets other handlers see them.
    if (event.GetEventObject() != panes_[0] && event.GetEventObject() != panes_[1]) return;
    SetActive(this);
    ShowFolder();
}

void CPanePairHost::OnFolderChanged(wxCommandEvent& event) {
    event.Skip();
    if (event.GetEventObject() == ActivePane()) ShowFolder();
}
