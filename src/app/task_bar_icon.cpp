/*
 * Puts the program's icon in the desktop tray and serves its menu. The constructor sets the icon
 * and binds a press on it and every menu command. The tray calls CreatePopupMenu each time the
 * menu opens, so the hot-key label and the tool entries follow the current options. A click and
 * the window_twinpane entry both go to RestoreMainWindow, which reaches the main frame through the
 * module. tray_exit posts exitnow to the top window, and any other entry goes to the application.
 */
#include "app/task_bar_icon.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "app/art_provider.h"
#include "resources/accelerators.h"
#include "app/tarvel_module.h"
#include "app/top_level_show.h"
#include "resources/xrc.h"
#include "engine/app_info.h"
#include "engine/command_table.h"

using tp::app::command_id;

CTaskBarIcon::CTaskBarIcon() {
    // The tray scales a larger image down to its own size.
    const wxIconBundle icons = tp::app::program_icons();
    // Without a usable bundle the icon is empty, and only the application name shows as tool tip.
    SetIcon(icons.IsOk() ? icons.GetIcon(wxSize(48, 48), wxIconBundle::FALLBACK_NEAREST_LARGER) : wxIcon(),
            tp::engine::kAppName);
    // GTK reports a click on the icon (its "activate") as a press only.
    Bind(wxEVT_TASKBAR_LEFT_DOWN, &CTaskBarIcon::OnClick, this);
    Bind(wxEVT_MENU, &CTaskBarIcon::OnMenu, this);
}

CTaskBarIcon::~CTaskBarIcon() {
    RemoveIcon();
}

bool CTaskBarIcon::Available() {
    return wxTaskBarIcon::IsAvailable();
}

wxMenu* CTaskBarIcon::CreatePopupMenu() {
    wxMenu* menu = wxXmlResource::Get()->LoadMenu("popup_tray");
    if (!menu) return nullptr;
    if (wxMenuItem* item = menu->FindItem(command_id("window_twinpane"))) {
        wxString label = tp::engine::kAppName;
        // The key text follows a tab, so it shows in the menu's accelerator column, and it is
        // added only when a key is set (key not 0).
        if (has_module() && module().has_options() && module().options().Hotkey.key != 0) {
            const auto& key = module().options().Hotkey;
            label = wxString::Format("%s\t%s", label, tp::engine::key_text(key.modifiers, key.key));
        }
        item->SetItemLabel(label);
    }
    if (wxMenuItem* item = menu->FindItem(command_id("window_twinpane_new")))
        item->SetItemLabel(wxString::Format(item->GetItemLabel(), tp::engine::kAppName));
    if (has_module()) {
        // The tools stand before the last separator, in the "dlltool%d" range.
        const auto& tools = module().tools().tools();
        // Counting back two puts the tools before the last separator and the item after it; with
        // six items, tool 0 goes at 4 and tool 1 at 5, pushing both down. The resource must hold
        // at least two items.
        const size_t at = menu->GetMenuItemCount() - 2;
        // Tools beyond the size of the dlltool range get no entry.
        for (size_t i = 0; i < tools.size() && static_cast<int>(i) < tp::engine::kDllToolRange.count(); ++i)
            menu->Insert(at + i, command_id(tp::engine::kDllToolRange.name(static_cast<int>(i))),
                         tools[i].name);
    }
    return menu;
}

void CTaskBarIcon::RestoreMainWindow() {
    if (!has_module()) return;
    wxFrame* frame = module().main_frame();
    if (!frame) return;
    // The window is shown first, then de-iconized and raised, so that a hidden or minimised frame
    // both come to the front.
    tp::app::show_top_level(frame);
    frame->Iconize(false);
    frame->Raise();
}

void CTaskBarIcon::OnClick(wxTaskBarIconEvent&) {
    RestoreMainWindow();
}

void CTaskBarIcon::OnMenu(wxCommandEvent& event) {
    if (event.GetId() == command_id("window_twinpane")) {
        RestoreMainWindow();
    } else if (event.GetId() == command_id("tray_exit")) {
        // Ends the program as `exitnow` does: without the tray question.
        if (wxWindow* top = wxTheApp->GetTopWindow())
            wxPostEvent(top, wxCommandEvent(wxEVT_MENU, command_id("exitnow")));
    } else if (wxTheApp) {
        // Tool entries (dlltool%d) and the other popup_tray commands are handled by the
        // application's own handlers.
        wxTheApp->ProcessEvent(event);
    }
}
