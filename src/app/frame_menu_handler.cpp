/*
 * Carries out the frame-level commands of one wxFrame: full screen, the status bar and the
 * special-folder popup. The special-folder entries share one id range. folder_of maps an id back
 * to an index into special_folders() and keeps the folder only when it exists. Both the command
 * and its update handler go through folder_of, so an entry is disabled whenever its folder is
 * empty or missing.
 */
#include "app/frame_menu_handler.h"

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/xrc/xmlres.h>

#include <memory>

#include "app/tarvel_module.h"
#include "engine/command_table.h"
#include "panes/special_folder_menu.h"
#include "platform/user_folders.h"
#include "resources/xrc.h"

using tp::app::command_id;

CTarvelMenuHandler_Frame::CTarvelMenuHandler_Frame(wxFrame* frame, std::function<void(const wxString&)> open_folder)
    : frame_(frame), open_folder_(std::move(open_folder)) {
    Bind(wxEVT_MENU, &CTarvelMenuHandler_Frame::OnFullscreen, this, command_id("view_fullscreen"));
    Bind(wxEVT_UPDATE_UI, &CTarvelMenuHandler_Frame::OnUpdateFullscreen, this, command_id("view_fullscreen"));
    Bind(wxEVT_MENU, &CTarvelMenuHandler_Frame::OnStatusbar, this, command_id("statusbar"));
    Bind(wxEVT_UPDATE_UI, &CTarvelMenuHandler_Frame::OnUpdateStatusbar, this, command_id("statusbar"));
    Bind(wxEVT_MENU, &CTarvelMenuHandler_Frame::OnFolderMenu, this, command_id("folder"));
    const auto [low, high] = tp::engine::range_bounds(tp::app::command_ids(), tp::engine::kMenuRange);
    Bind(wxEVT_MENU, &CTarvelMenuHandler_Frame::OnSpecialFolder, this, low, high);
    Bind(wxEVT_UPDATE_UI, &CTarvelMenuHandler_Frame::OnUpdateSpecialFolder, this, low, high);
}

void CTarvelMenuHandler_Frame::OnFullscreen(wxCommandEvent&) {
    // Without a module or options the style falls back to wxFULLSCREEN_ALL; wxFULLSCREEN_NOBORDER
    // is always added.
    const int style = has_module() && module().has_options() ? module().options().FullScreenStyle : wxFULLSCREEN_ALL;
    frame_->ShowFullScreen(!frame_->IsFullScreen(), style | wxFULLSCREEN_NOBORDER);
    // GTK sends no full-screen event: the panes' windows learn of the change from here.
    wxFullScreenEvent changed(frame_->GetId(), frame_->IsFullScreen());
    changed.SetEventObject(frame_);
    frame_->HandleWindowEvent(changed);
}

void CTarvelMenuHandler_Frame::OnUpdateFullscreen(wxUpdateUIEvent& e) { e.Check(frame_->IsFullScreen()); }

void CTarvelMenuHandler_Frame::OnStatusbar(wxCommandEvent&) {
    if (wxStatusBar* bar = frame_->GetStatusBar()) {
        bar->Show(!bar->IsShown());
        // The size event makes the frame lay out its client area again after the bar appears or
        // disappears.
        frame_->SendSizeEvent();
    }
}

void CTarvelMenuHandler_Frame::OnUpdateStatusbar(wxUpdateUIEvent& e) {
    wxStatusBar* bar = frame_->GetStatusBar();
    // A frame without a status bar shows the item disabled and unchecked.
    e.Enable(bar != nullptr);
    e.Check(bar && bar->IsShown());
}

void CTarvelMenuHandler_Frame::OnFolderMenu(wxCommandEvent&) {
    // The popup menu is owned here and destroyed when this handler returns; a menu that fails to
    // load does nothing.
    std::unique_ptr<wxMenu> menu = load_folder_menu();
    if (!menu) return;
    // Entries without a folder are disabled by the update handler while the menu is shown.
    for (int i = 0; i < tp::engine::kSpecialFolders; ++i) {
        if (wxMenuItem* item = menu->FindItem(command_id(tp::engine::kMenuRange.name(i))))
            item->SetBitmap(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_MENU));
    }
    frame_->PopupMenu(menu.get());
}

namespace {

// The existing folder behind a "menu%d" command, or empty.
std::string folder_of(int command) {
    auto index = tp::engine::range_index(tp::app::command_ids(), tp::engine::kMenuRange, command);
    if (!index) return {};
    std::string folder = special_folders()[static_cast<size_t>(*index)];
    // An empty slot, or a path that is not an existing folder, yields an empty string.
    return !folder.empty() && tp::platform::is_folder(folder) ? folder : std::string();
}

} // namespace

void CTarvelMenuHandler_Frame::OnSpecialFolder(wxCommandEvent& e) {
    const std::string folder = folder_of(e.GetId());
    // Nothing happens without a callback, or when the folder has disappeared since the menu was
    // shown, because folder_of checks it again.
    if (!folder.empty() && open_folder_) open_folder_(wxString::FromUTF8(folder));
}

// The folder is checked on every update, so the entry follows folders as they appear or disappear.
void CTarvelMenuHandler_Frame::OnUpdateSpecialFolder(wxUpdateUIEvent& e) { e.Enable(!folder_of(e.GetId()).empty()); }
