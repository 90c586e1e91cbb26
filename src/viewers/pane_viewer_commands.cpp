/*
 * Connects a pane's view and edit commands to the pane pair's viewer panel. Attach binds the four
 * open commands and wxID_OPEN on the pane. OnUpdate enables the commands only for a file entry.
 * OnOpen opens that file through the pane's location, fills an OpenRequest and hands it to
 * open_in_panel. The handler keeps only the pane pointer.
 */
#include "viewers/pane_viewer_commands.h"

#include <wx/msgdlg.h>

#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "panes/pane.h"
#include "resources/xrc.h"
#include "viewers/viewer_open.h"
#include "viewers/viewer_panel.h"

using tp::app::command_id;

CPaneViewerCommands* CPaneViewerCommands::Attach(CPane* pane) {
    auto* handler = new CPaneViewerCommands(pane);
    // All four names share one handler pair; OnOpen tells them apart by id.
    for (const char* name : {"view", "int_view", "edit", "int_edit"}) {
        pane->Bind(wxEVT_MENU, &CPaneViewerCommands::OnOpen, handler, command_id(name));
        pane->Bind(wxEVT_UPDATE_UI, &CPaneViewerCommands::OnUpdate, handler, command_id(name));
    }
    // wxID_OPEN goes straight to the choose-a-viewer dialog, whatever the current item is.
    pane->Bind(wxEVT_MENU, [pane](wxCommandEvent&) { tp::viewers::open_with_dialog(CViewerPanel::ForWindow(pane)); }, wxID_OPEN);
    return handler;
}

void CPaneViewerCommands::OnUpdate(wxUpdateUIEvent& event) {
    const tp::panes::PaneItem* item = pane_->GetCurrentItem();
    event.Enable(item && !item->is_parent() && !item->is_folder());
}

void CPaneViewerCommands::OnOpen(wxCommandEvent& event) {
    const tp::panes::PaneItem* item = pane_->GetCurrentItem();
    // Skipped so that a later handler can take the command for a folder or the parent entry.
    if (!item || item->is_parent() || item->is_folder()) {
        event.Skip();
        return;
    }
    const int id = event.GetId();
    // int_edit sets both flags: editing with internal viewers only.
    const bool edit = id == command_id("edit") || id == command_id("int_edit");
    const bool internal_only = id == command_id("int_view") || id == command_id("int_edit");
    CViewerPanel* panel = CViewerPanel::ForWindow(pane_);
    // Without a viewer panel nothing opens and no message is shown.
    if (!panel) return;

    tp::fs::CDPFileSystem& here = pane_->GetLocation();
    const std::string name = item->name();
    tp::viewers::OpenRequest request;
    request.stream = std::make_unique<tp::viewers::CFSInputStream>(here.open_file(name, tp::fs::kOpenRead));
    // A file the location cannot open is reported with its name, and nothing further is tried.
    if (!request.stream->IsOk()) {
        wxMessageBox(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgFailedToOpenFile), wxString::FromUTF8(name)),
                     tp::engine::kAppName, wxOK | wxICON_ERROR, pane_);
        return;
    }
    request.path = pane_->GetItemPath(*item);
    request.local_path = wxString::FromUTF8(pane_->GetLocalPath(*item));
    request.title = wxString::FromUTF8(name);
    request.size = item->entry.size;
    request.selected_count = static_cast<int>(pane_->GetSelection().size());
    request.access = edit ? tp::viewers::Access::Writable : tp::viewers::Access::ReadOnly;
    // The reopen function captures the pane and the name by value. When it runs later, for example
    // on reload, it reopens that name in the pane's location as it is at that moment.
    CPane* pane = pane_;
    request.reopen = [pane, name]() -> std::unique_ptr<tp::viewers::CFSInputStream> {
        return std::make_unique<tp::viewers::CFSInputStream>(pane->GetLocation().open_file(name, tp::fs::kOpenRead));
    };
    const auto result = tp::viewers::open_in_panel(panel, std::move(request), internal_only,
                                                   edit ? tp::viewers::OpenMode::Edit : tp::viewers::OpenMode::View);
    // Only Failed is reported; any other result shows nothing here.
    if (result == tp::viewers::OpenResult::Failed)
        wxMessageBox(tp::engine::catalogue_text(tp::engine::kMsgNoEditorForFile), tp::engine::kAppName, wxOK | wxICON_ERROR, pane_);
}
