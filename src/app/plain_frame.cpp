/*
 * Builds the plain main window. It makes the accelerator table from the command ids and loads the
 * menu bar from the resources, putting the program name into two labels and each item's keys into
 * every menu. It adds a four-field status bar and keeps the plain function-key bar at the bottom
 * with a stretch spacer. The menu handler is pushed first and the router on top of it, so the
 * router sees each event before the menu handler does.
 */
#include "app/plain_frame.h"

#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "app/accelerators.h"
#include "app/favorites.h"
#include "app/tarvel_module.h"
#include "app/xrc.h"
#include "engine/app_info.h"

using tp::app::command_id;

CPlainFrame::CPlainFrame(wxTarvelModule& module)
    : wxFrame(nullptr, command_id("window_twinpane"), tp::engine::kAppName, wxDefaultPosition, wxSize(900, 600)) {
    SetIcon(wxArtProvider::GetIcon("appicon", wxART_FRAME_ICON));
    const auto table = tp::engine::build_accelerator_table(tp::app::command_ids(), false, module.tools().tools().size());
    SetAcceleratorTable(tp::app::to_accelerator_table(table));

    if (wxMenuBar* bar = wxXmlResource::Get()->LoadMenuBar("menubar")) {
        // These two labels are format strings that the program name fills in.
        for (const char* name : {"help_website", "window_twinpane_new"}) {
            if (wxMenuItem* item = bar->FindItem(command_id(name)))
                item->SetItemLabel(wxString::Format(item->GetItemLabel(), tp::engine::kAppName));
        }
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) tp::app::show_keys_in_menu(bar->GetMenu(i), table);
        if (CFavorites* favorites = CFavorites::Get()) favorites->RebuildMenu(bar);
        SetMenuBar(bar);
    }
    CreateStatusBar(4, wxSTB_DEFAULT_STYLE, command_id("statusbar"));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    key_bar_ = new CKeyBar(this, command_id("toolbar_f"), 0, table);
    sizer->Add(key_bar_, 0, wxEXPAND);
    SetSizer(sizer);

    menu_handler_ = new CTarvelMenuHandler_Frame(this, [this](const wxString& folder) { SetStatusText(folder, 0); });
    PushEventHandler(menu_handler_);
    router_ = new CCommandRouter(this);
    router_->set_menu_handler(menu_handler_);
    router_->set_doc_manager(module.doc_manager());
    PushEventHandler(router_);
    Bind(wxEVT_CLOSE_WINDOW, &CPlainFrame::OnClose, this);
}

CPlainFrame::~CPlainFrame() {
    // One pop for each pushed handler, the router first and then the menu handler; true deletes
    // each one.
    PopEventHandler(true);
    PopEventHandler(true);
}

void CPlainFrame::OnClose(wxCloseEvent& event) {
    // Skip lets the default close go on once the tools are ready to exit.
    if (has_module()) module().tools().prepare_exit();
    event.Skip();
}
