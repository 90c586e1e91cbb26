#include "app/tarvel_frame.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/docview.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/richmsgdlg.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <gdk/gdk.h>

#include "app/art_provider.h"
#include "resources/accelerators.h"
#include "app/command_router.h"
#include "app/favorites.h"
#include "app/frame_menu_handler.h"
#include "app/panel.h"
#include "app/status_bar.h"
#include "app/tarvel_module.h"
#include "app/task_bar_icon.h"
#include "app/two_panes.h"
#include "app/unbuilt_commands.h"
#include "resources/xrc.h"
#include "viewers/viewer_panel.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "engine/settings_store.h"
#include "engine/window_state.h"
#include "panes/pane.h"

using tp::app::command_id;
using tp::engine::WindowRect;

namespace {

constexpr const char* kStateKey = "/WndPos/Twinpane";

int ask_with_box(wxWindow* parent, const wxString& message, bool default_yes, bool& ask_again) {
    wxRichMessageDialog box(parent, message, tp::engine::kAppName,
                            wxYES_NO | wxCANCEL | wxICON_QUESTION |
                                (default_yes ? wxYES_DEFAULT : wxNO_DEFAULT));
    box.ShowCheckBox(tp::engine::library_text(tp::engine::kLibMsgAlwaysShowDialog), ask_again);
    const int answer = box.ShowModal();
    ask_again = box.IsCheckBoxChecked();
    return answer;
}

WindowRect to_rect(const wxRect& r) {
    return {r.x, r.y, r.width, r.height};
}
wxRect to_wx(const WindowRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// The work area of the display the window is on (the primary one when it is on none).
wxRect work_area(const wxWindow* window) {
    int index = wxDisplay::GetFromWindow(window);
    if (index == wxNOT_FOUND) index = 0;
    return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}

} // namespace

CTarvelFrame::TrayAsker& CTarvelFrame::Asker() {
    static TrayAsker asker = ask_with_box;
    return asker;
}

CTarvelFrame::CTarvelFrame(wxFrame* frame) : frame_(frame) {}

CTarvelFrame::~CTarvelFrame() {
    frame_->Hide();
    if (router_) frame_->PopEventHandler(true);
    // The chain link is one-way: undone before either handler goes.
    if (menu_handler_) menu_handler_->SetNextHandler(nullptr);
    if (has_module() && module().main_frame() == frame_) {
        module().set_main_frame(nullptr);
        // The tray icon keeps a hidden window of its own: with it the program would outlive the
        // main window (after `tray_exit`, `exitnow` or a close that the tray question let pass).
        module().delete_tray_icon();
    }
}

void CTarvelFrame::SetupFrame(bool close_instead_of_exit, CTwoPanes* pair) {
    wxTarvelModule& m = module();
    accelerators_ = tp::engine::build_accelerator_table(tp::app::command_ids(), close_instead_of_exit,
                                                        m.tools().tools().size());
    frame_->SetIcons(tp::app::program_icons());
    if (wxMenuBar* bar = wxXmlResource::Get()->LoadMenuBar("menubar")) {
        for (const char* name : {"help_website", "window_twinpane_new"}) {
            if (wxMenuItem* item = bar->FindItem(command_id(name)))
                item->SetItemLabel(wxString::Format(item->GetItemLabel(), tp::engine::kAppName));
        }
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            tp::app::show_keys_in_menu(bar->GetMenu(i), accelerators_);
        if (CFavorites* favorites = CFavorites::Get()) favorites->RebuildMenu(bar);
        frame_->SetMenuBar(bar);
    }

    status_bar_ = new CStatusBar(frame_, command_id("statusbar"));
    frame_->SetStatusBar(status_bar_);
    bool status_shown = true;
    if (m.store()) m.store()->read("/WndPos/EnableStatusbar", status_shown);
    status_bar_->Show(status_shown);

    menu_handler_ = std::make_unique<CTarvelMenuHandler_Frame>(frame_, [this](const wxString& folder) {
        if (CTwoPanes* p = ActivePair(); p && p->Panel())
            p->Panel()->OpenInPane(p->Panel()->GetActiveSide(), folder);
    });
    // The commands nothing carries out yet come right after the menu handler, in its stage of
    // the route. Neither is pushed on the frame: a pushed handler's chain would reach the frame's
    // own table there, ahead of the panes.
    unbuilt_ = std::make_unique<CUnbuiltCommands>();
    menu_handler_->SetNextHandler(unbuilt_.get());
    router_ = new CCommandRouter(frame_);
    router_->set_menu_handler(menu_handler_.get());
    router_->set_doc_manager(m.doc_manager());
    frame_->PushEventHandler(router_);

    if (pair && pair->SetupPanes("dp_frame", accelerators_)) {
        router_->set_viewer_panel(pair->ViewerPanel());
        router_->set_panes(pair->Panel(), [pair] { return pair->ActivePane(); });
    }

    if (m.store()) RestoreState(*m.store(), false);
    if (m.tray_icon()) frame_->Hide();
    if (m.options().EnableAlwaysOnTop)
        frame_->SetWindowStyleFlag(frame_->GetWindowStyleFlag() | wxSTAY_ON_TOP);
    // The whole table (F10 included) on the frame: keys work wherever the focus is in it.
    frame_->SetAcceleratorTable(tp::app::to_accelerator_table(accelerators_));

    frame_->Bind(wxEVT_CLOSE_WINDOW, &CTarvelFrame::OnClose, this);
    frame_->Bind(wxEVT_ICONIZE, &CTarvelFrame::OnIconize, this);
    frame_->Bind(wxEVT_ACTIVATE, &CTarvelFrame::OnActivate, this);
    frame_->Bind(wxEVT_CHAR_HOOK, &CTarvelFrame::OnCharHook, this);
    frame_->Bind(wxEVT_SIZE, &CTarvelFrame::OnGeometry, this);
    frame_->Bind(wxEVT_MOVE, &CTarvelFrame::OnGeometry, this);
    frame_->Bind(wxEVT_MENU, &CTarvelFrame::OnIconizeCommand, this, wxID_ICONIZE_FRAME);
    frame_->Bind(wxEVT_MENU, &CTarvelFrame::OnWindowTwinpane, this, command_id("window_twinpane"));
    frame_->Bind(wxEVT_MENU, &CTarvelFrame::OnCloseCommand, this, wxID_CLOSE);
    frame_->Bind(wxEVT_UPDATE_UI, &CTarvelFrame::OnUpdateCloseCommand, this, wxID_CLOSE);
    m.set_main_frame(frame_);
    // The settings switch (export, store change) writes the window state of the frame alive then.
    static bool saver_added = false;
    if (!saver_added) {
        saver_added = true;
        m.add_saver([](tp::engine::CSettingsStore& store) {
            if (auto* frame = dynamic_cast<CTarvelFrame*>(module().main_frame())) frame->SaveState(store);
        });
    }
}

void CTarvelFrame::RestoreState(tp::engine::CSettingsStore& store, bool full_screen) {
    wxString text;
    store.read(kStateKey, text);
    const wxRect area = work_area(frame_);
    const auto state = tp::engine::parse_window_state(text);
    const WindowRect rect = state ? tp::engine::clamp_to_area(state->rect, to_rect(area))
                                  : tp::engine::default_window_rect(to_rect(area));
    normal_rect_ = to_wx(rect);
    frame_->SetSize(normal_rect_);
    // The program is always started in the normal show state here (there is no start-up show
    // state to respect), so the stored state applies.
    if (!state) return;
    if (state->state == tp::engine::kWindowMinimised)
        frame_->Iconize();
    else if (state->state == tp::engine::kWindowMaximised) {
        maximise_pending_ = true;
        maximise_requested_ = std::chrono::steady_clock::now();
        frame_->Maximize();
    }
    else if (state->state == tp::engine::kWindowFullScreen && full_screen)
        wxPostEvent(frame_, wxCommandEvent(wxEVT_MENU, command_id("view_fullscreen")));
}

void CTarvelFrame::SaveState(tp::engine::CSettingsStore& store) {
    int state = tp::engine::kWindowNormal;
    if (frame_->IsFullScreen())
        state = tp::engine::kWindowFullScreen;
    else if (frame_->IsMaximized())
        state = tp::engine::kWindowMaximised;
    // A minimised window is saved as a normal one; the normal rectangle is kept apart as the
    // window is moved and sized, so no state has to be left to read it.
    if (normal_rect_.IsEmpty()) normal_rect_ = frame_->GetRect();
    store.write(kStateKey, tp::engine::format_window_state({state, to_rect(normal_rect_)}));
    if (status_bar_) store.write("/WndPos/EnableStatusbar", status_bar_->IsShown());
    if (CTwoPanes* pair = ActivePair(); pair && pair->Panel()) pair->Panel()->SaveLayout(store);
}

void CTarvelFrame::OnGeometry(wxEvent& event) {
    event.Skip();
    if (!frame_->IsShown() || frame_->IsIconized() || frame_->IsFullScreen()) return;
    if (frame_->IsMaximized()) {
        maximise_pending_ = false;
        was_maximised_ = true;
        return;
    }
    // Until the window manager has carried out a restored maximise, the window passes through
    // placements of its own (a few pixels wide, at the frame's border): they are no normal
    // rectangle. Without a window manager the maximise never comes, hence the time limit.
    if (maximise_pending_) {
        if (std::chrono::steady_clock::now() - maximise_requested_ < std::chrono::seconds(2)) return;
        maximise_pending_ = false;
    }
    // Leaving the maximised state the window takes its own normal rectangle back: the window
    // manager may have recorded one of those passing placements as the size to restore.
    if (was_maximised_) {
        was_maximised_ = false;
        if (frame_->GetRect() != normal_rect_) {
            frame_->CallAfter([this, normal = normal_rect_] { frame_->SetSize(normal); });
            return;
        }
    }
    normal_rect_ = frame_->GetRect();
}

CTarvelFrame::TrayAnswer CTarvelFrame::AskTray(int message, bool& option) {
    wxTarvelModule& m = module();
    if (m.tray_icon()) return TrayAnswer::Tray;
    if (!m.options().Confirm_EnableTray) return option ? TrayAnswer::Tray : TrayAnswer::NoTray;
    bool ask_again = true;
    const int answer = Asker()(frame_, tp::engine::catalogue_text(message), option, ask_again);
    if (answer == wxID_CANCEL) return TrayAnswer::Cancel;
    m.options().Confirm_EnableTray = ask_again;
    option = answer == wxID_YES;
    return option ? TrayAnswer::Tray : TrayAnswer::NoTray;
}

void CTarvelFrame::GoToTray() {
    if (!CTaskBarIcon::Available()) {
        // Without a tray the window would be out of reach: it is minimised instead.
        minimising_ = true;
        frame_->Iconize();
        minimising_ = false;
        return;
    }
    module().create_tray_icon();
    frame_->Hide();
}

void CTarvelFrame::Minimise() {
    if (module().tray_icon()) {
        minimising_ = true;
        frame_->Iconize();
        minimising_ = false;
        return;
    }
    switch (AskTray(tp::engine::kMsgMinimizeToTray, module().options().EnableTrayOnMinimize)) {
    case TrayAnswer::Tray:
        GoToTray();
        break;
    case TrayAnswer::NoTray:
        minimising_ = true;
        frame_->Iconize();
        minimising_ = false;
        break;
    case TrayAnswer::Cancel:
        break;
    }
}

void CTarvelFrame::OnIconizeCommand(wxCommandEvent&) {
    Minimise();
}

void CTarvelFrame::OnIconize(wxIconizeEvent& event) {
    event.Skip();
    // The window manager minimised the window already: the question decides what stays of it.
    if (!event.IsIconized() || minimising_ || module().tray_icon()) return;
    minimising_ = true;
    switch (AskTray(tp::engine::kMsgMinimizeToTray, module().options().EnableTrayOnMinimize)) {
    case TrayAnswer::Tray:
        GoToTray();
        break;
    case TrayAnswer::NoTray:
        break;
    case TrayAnswer::Cancel:
        frame_->Iconize(false);
        break;
    }
    minimising_ = false;
}

void CTarvelFrame::OnWindowTwinpane(wxCommandEvent&) {
    CTaskBarIcon::RestoreMainWindow();
}

void CTarvelFrame::OnCloseCommand(wxCommandEvent&) {
    if (wxWindow* child = ClosableChild()) child->Close();
}

void CTarvelFrame::OnUpdateCloseCommand(wxUpdateUIEvent& e) { e.Enable(ClosableChild() != nullptr); }

void CTarvelFrame::OnClose(wxCloseEvent& event) {
    wxTarvelModule& m = module();
    if (!m.exiting() && event.CanVeto()) {
        switch (AskTray(tp::engine::kMsgGoToTray, m.options().EnableTrayOnExit)) {
        case TrayAnswer::Tray:
            GoToTray();
            event.Veto();
            return;
        case TrayAnswer::Cancel:
            event.Veto();
            return;
        case TrayAnswer::NoTray:
            break;
        }
    }
    // A viewer's modified document asks before the program ends; Cancel keeps the program.
    for (CTwoPanes* pair : m.pane_pairs()) {
        CViewerPanel* viewer = pair->ViewerPanel();
        if (viewer && event.CanVeto() && !viewer->CloseViewer()) {
            event.Veto();
            return;
        }
    }
    m.tools().prepare_exit();
    if (tp::engine::CSettingsStore* store = m.store()) {
        if (wxDocManager* docs = m.doc_manager()) {
            store->config().SetPath("/MRU");
            docs->FileHistorySave(store->config());
            store->config().SetPath("/");
        }
        SaveState(*store);
    }
    event.Skip();
}

void CTarvelFrame::OnActivate(wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive() || !module().options().EnableFocusLostMinimize) return;
    // Our own dialogs take the focus too: minimise only when no window of the program has it.
    frame_->CallAfter([this] {
        if (!wxGetActiveWindow() && frame_->IsShown() && !frame_->IsIconized()) {
            minimising_ = true;
            frame_->Iconize();
            minimising_ = false;
        }
    });
}

void CTarvelFrame::OnCharHook(wxKeyEvent& event) {
    // Keys in a text field (a rename, the prompt) belong to the field.
    wxWindow* focus = wxWindow::FindFocus();
    const bool in_text = wxDynamicCast(focus, wxTextCtrl) || wxDynamicCast(focus, wxComboBox);
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE &&
        module().options().EnableEscCloses && !in_text) {
        frame_->Close();
        return;
    }
    // The toolkit names a key pressed with Shift by its unshifted key (Shift+8 on a US layout)
    // and finds no table entry that names the character typed ('*' for Shift+*): such a key is
    // looked up by its character, whatever key of the layout types it.
    if (!in_text && event.ShiftDown()) {
        const int typed = static_cast<int>(gdk_keyval_to_unicode(event.GetRawKeyCode()));
        if (typed > ' ' && typed < 127 && typed != event.GetKeyCode() && !wxIsalnum(typed)) {
            int flags = tp::engine::kAccelShift;
            if (event.ControlDown()) flags |= tp::engine::kAccelCtrl;
            if (event.AltDown()) flags |= tp::engine::kAccelAlt;
            if (auto entry = tp::engine::find_binding(accelerators_, flags, typed)) {
                wxCommandEvent command(wxEVT_MENU, entry->command);
                command.SetEventObject(frame_);
                frame_->HandleWindowEvent(command);
                return;
            }
        }
    }
    event.Skip();
}

CViewerPanel* CTarvelFrame::ActiveViewerPanel() {
    CTwoPanes* pair = ActivePair();
    return pair ? pair->ViewerPanel() : nullptr;
}

bool CTarvelFrame::OpenGiven(const wxString& given) {
    CTwoPanes* pair = ActivePair();
    CPanel* panel = pair ? pair->Panel() : nullptr;
    auto* pane = panel ? dynamic_cast<CPane*>(panel->GetPane(panel->GetActiveSide())) : nullptr;
    if (!pane) return false;
    wxFileName path = given.StartsWith("file:") ? wxFileSystem::URLToFileName(given) : wxFileName(given);
    path.MakeAbsolute();
    wxString full = path.GetFullPath();
    while (full.length() > 1 && full.EndsWith("/"))
        full.RemoveLast();
    if (wxDirExists(full)) return pane->OpenPath(full);
    // With a trailing "/" an archive or disk image opens as a folder (the desktop hands them over
    // to be opened so); any other file, and a name that is not there, opens its folder with the
    // cursor on it.
    if (wxFileExists(full) && pane->OpenPath(full + "/", false)) return true;
    return pane->OpenPath(path.GetPath(), true, path.GetFullName());
}
