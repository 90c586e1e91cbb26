/*
 * Lays out one pane pair's window with wxAuiManager. It holds the icon and drive toolbars, four
 * key bars of which only the first is laid out, the prompt, a shared tree hidden at first, and two
 * panes, each with its own tree. Build() must run once before any other use: it creates the
 * children, binds commands and drive notices, and records the starting layout. The active side in
 * active_ drives the trees, the prompt's folder, the drive's work folder and folder_shown_ through
 * ActivePaneChanged(). Layouts are saved as perspective strings, and the right dock's width is
 * kept as a share of the window width.
 */
#include "app/panel.h"

#include <algorithm>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/choicdlg.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "resources/accelerators.h"
#include "app/aui_perspective.h"
#include "app/aui_toolbar_ex.h"
#include "app/drive_toolbar.h"
#include "app/key_bar.h"
#include "app/pane_pair_host.h"
#include "app/prompt.h"
#include "app/tarvel_module.h"
#include "resources/xrc.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "engine/settings_store.h"
#include "fs/fs.h"
#include "panes/drive_dialog.h"
#include "panes/drive_monitor.h"
#include "panes/engine/drive_reaction.h"
#include "panes/list_view_impl.h"
#include "panes/pane.h"
#include "panes/thumbnail_ctrl.h"
#include "panes/tree_shared.h"
#include "platform/user_folders.h"

using tp::app::command_id;

wxIMPLEMENT_DYNAMIC_CLASS(CPanel, wxPanel);

namespace {

// Indexed by key-bar layer 0 to 3. Each name serves both as the bar's command name and as its
// window name.
constexpr const char* kKeyBarNames[4] = {"toolbar_f", "toolbar_f_c", "toolbar_f_a", "toolbar_f_s"};

CPane* pane_of(wxWindow* pane) {
    // The cast relies on panes_ being filled with CPane objects in CreatePanes().
    return static_cast<CPane*>(pane);
}

bool read_flag(tp::engine::CSettingsStore& store, const char* key, bool fallback) {
    // value starts as the fallback and is returned unchanged unless the store's read overwrites
    // it.
    bool value = fallback;
    store.read(wxString("/WndPos/") + key, value);
    return value;
}

} // namespace

CPanel::CPanel() = default;

CPanel::~CPanel() {
    // The listener is removed only when one was added and the module still exists. The perspective
    // handler is popped before the manager is uninitialised.
    if (drive_listener_ && has_module()) module().drives().RemoveListener(drive_listener_);
    if (perspective_) RemoveEventHandler(perspective_.get());
    if (built_) aui_.UnInit();
}

void CPanel::Build(const std::vector<tp::engine::AccelEntry>& accelerators) {
    aui_.SetManagedWindow(this);
    aui_.SetFlags(wxAUI_MGR_DEFAULT | wxAUI_MGR_LIVE_RESIZE);
    // built_ tells the destructor that the manager has a managed window to release.
    built_ = true;
    // The volume list is read once here and shared by the drive bar and the shared tree.
    const std::vector<tp::platform::Volume>& drives = module().drives().Volumes();

    icon_bar_ = new wxAuiToolBarEx(this, accelerators);
    aui_.AddPane(icon_bar_, wxAuiPaneInfo()
                                .Name("tb0")
                                .ToolbarPane()
                                .Top()
                                .Row(0)
                                .LeftDockable(false)
                                .RightDockable(false)
                                .CloseButton(false));
    drive_bar_ = new CDriveToolbar(this);
    drive_bar_->Rebuild(drives);
    aui_.AddPane(
        drive_bar_,
        wxAuiPaneInfo().Name("tb1").ToolbarPane().Top().Row(1).LeftDockable(false).RightDockable(false));

    // All four key bars are created hidden, each with the right-click menu bound. Only layer 0 is
    // shown and added to the layout, under the name keybar.
    for (int layer = 0; layer < 4; ++layer) {
        key_bars_[layer] = new CKeyBar(this, command_id(kKeyBarNames[layer]), layer, accelerators);
        key_bars_[layer]->SetName(kKeyBarNames[layer]);
        key_bars_[layer]->Hide();
        key_bars_[layer]->Bind(wxEVT_AUITOOLBAR_RIGHT_CLICK, &CPanel::OnBarMenu, this);
    }
    key_bars_[0]->Show();
    aui_.AddPane(
        key_bars_[0],
        wxAuiPaneInfo().Name("keybar").ToolbarPane().Bottom().LeftDockable(false).RightDockable(false));

    // Loaded with this panel as both the prompt's parent and its host.
    prompt_ = CPrompt::Load(this, this);
    if (!prompt_) prompt_ = new wxPanel(this, wxID_ANY); // resources without the prompt: an empty place
    // The best height sets both the minimum and the maximum, so the prompt cannot be resized
    // vertically.
    const int prompt_height = prompt_->GetBestSize().y;
    aui_.AddPane(prompt_, wxAuiPaneInfo()
                              .Name("prompt")
                              .Bottom()
                              .Layer(1)
                              .CaptionVisible(false)
                              .CloseButton(false)
                              .MinSize(-1, prompt_height)
                              .MaxSize(-1, prompt_height)
                              .Fixed()
                              .PaneBorder(false));

    // Added hidden. ShowBar, OnPaneClose and AlignAfterLayoutChange keep the window's own
    // visibility in step with its pane.
    shared_tree_ = new CSharedTree(this, wxID_ANY, drives);
    aui_.AddPane(shared_tree_,
                 wxAuiPaneInfo().Name("tree").Left().Layer(1).Position(1).BestSize(FromDIP(220), -1).Hide());

    CreatePanes();

    for (wxAuiToolBar* bar : {static_cast<wxAuiToolBar*>(icon_bar_), static_cast<wxAuiToolBar*>(drive_bar_)})
        bar->Bind(wxEVT_AUITOOLBAR_RIGHT_CLICK, &CPanel::OnBarMenu, this);
    // The prompt's folder label takes a share of the prompt's width: measured again when the
    // width changes (the prompt is first laid out before the window has its size).
    prompt_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        // Only a change of width triggers a new measurement; height changes pass through.
        // CallAfter sets the label after the size event has been handled.
        if (e.GetSize().x == prompt_width_) return;
        prompt_width_ = e.GetSize().x;
        if (CPrompt* prompt = HostPrompt()) prompt->CallAfter([this, prompt] { prompt->SetFolder(GetPaneFolder(active_)); });
    });
    prompt_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
        // A right-click on the prompt shows the module's toolbar popup, when the module has one.
        if (has_module() && module().popup_toolbars()) PopupMenu(module().popup_toolbars());
    });

    // The helper is pushed as an event handler on this panel, and it realigns the panes after any
    // layout it restores.
    perspective_ = std::make_unique<wxAuiPerspective>(aui_);
    perspective_->SetOnRestored([this] { AlignAfterLayoutChange(); });
    PushEventHandler(perspective_.get());
    AlignAfterLayoutChange();
    // Records the layout as built, after alignment. KeepPaneShares records again after its first
    // even split.
    perspective_->Record();
    // The panes keep their shares of the width when the window changes size: both grow when it
    // is maximised. The window manager's passing sizes while it maps the frame are let by.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        // share_pending_ folds a burst of size events into one KeepPaneShares call, which runs
        // after they have been handled.
        if (share_pending_) return;
        share_pending_ = true;
        CallAfter([this] {
            share_pending_ = false;
            KeepPaneShares();
        });
    });

    Bind(wxEVT_CHILD_FOCUS, &CPanel::OnChildFocus, this);
    Bind(wxEVT_AUI_PANE_CLOSE, &CPanel::OnPaneClose, this);
    for (const char* name : {"left_toggle", "right_toggle", "left_tree", "right_tree", "toolbar",
                             "toolbar_drive", "toolbar_f", "tree", "view_prompt"}) {
        Bind(wxEVT_MENU, &CPanel::OnToggle, this, command_id(name));
        Bind(wxEVT_UPDATE_UI, &CPanel::OnUpdateToggle, this, command_id(name));
    }
    for (const char* name : {"left_drive", "right_drive", "pane_drive"})
        Bind(wxEVT_MENU, &CPanel::OnDriveDialog, this, command_id(name));
    // One range binding covers every drive button id, so buttons added by later drive-bar rebuilds
    // need no new bindings.
    const auto [low, high] = tp::engine::range_bounds(tp::app::command_ids(), tp::engine::kDriveRange);
    Bind(wxEVT_MENU, &CPanel::OnDriveButton, this, low, high);
    Bind(wxEVT_UPDATE_UI, &CPanel::OnUpdateDriveButton, this, low, high);
    Bind(wxEVT_MENU, &CPanel::OnCtrlTab, this, command_id("ctrltab"));
    // Full-screen changes are followed only when the panel has a top-level parent at build time.
    if (wxWindow* top = wxGetTopLevelParent(this))
        top->Bind(wxEVT_FULLSCREEN, [this](wxFullScreenEvent& e) {
            e.Skip();
            OnFullScreen(e.IsFullScreen());
        });

    // The listener also receives the volume list as it was before the change; OnDriveNotice needs
    // that list for removals.
    drive_listener_ = module().drives().AddListener(
        [this](const tp::platform::VolumeNotice& n, const std::vector<tp::platform::Volume>& before) {
            OnDriveNotice(n, before);
        });
    ActivatePane(0);
    // The focus given before the frame shows is lost: the active pane takes it again once shown.
    CallAfter([this] { ActivatePane(active_); });
}

void CPanel::CreatePanes() {
    for (int side = 0; side < 2; ++side) {
        // The pane opens the folder it showed last (its stored keys).
        auto* pane = new CPane(this, side);
        attach_pane_commands(pane);
        panes_[side] = pane;
        // Each tree is a child of its pane and opens folders only on its own side, through
        // OpenInPane.
        pane_trees_[side] = new CTarvelTree(pane, wxID_ANY, module().drives().Volumes());
        pane->SetTree(pane_trees_[side]);
        pane_trees_[side]->SetOpenHandler([this, side](const wxString& path) { OpenInPane(side, path); });
        pane_trees_[side]->SetFolderSource([this, side] { return GetPaneFolder(side); });
        // Folder changes of either pane reach PaneFolderChanged with the side captured here.
        pane->Bind(wxEVT_PANE_FOLDER_CHANGED, [this, side](wxCommandEvent&) { PaneFolderChanged(side); });
        // Tab in a pane's list goes to the other pane before the toolkit's focus walk sees it.
        pane->Bind(wxEVT_CHAR_HOOK, [this, side, pane](wxKeyEvent& e) {
            const wxWindow* focus = wxWindow::FindFocus();
            const bool in_view = focus && (focus == static_cast<wxWindow*>(pane->GetFullList()) ||
                                           focus == static_cast<wxWindow*>(pane->GetBriefList()) ||
                                           focus == static_cast<wxWindow*>(pane->GetThumbnails()));
            // Only a plain Tab switches panes, and only when the focus is in one of the pane's
            // three list views and the other pane is shown. Anything else is passed on.
            if (e.GetKeyCode() == WXK_TAB && !e.HasAnyModifiers() && in_view && IsPaneShown(1 - side))
                ActivatePane(1 - side);
            else
                e.Skip();
        });
        pane->Bind(wxEVT_PANE_ACTIVATED, [this, side](wxCommandEvent& e) {
            e.Skip();
            // An activation of the side that is already active causes no update. Otherwise active_
            // changes before ActivePaneChanged reads it.
            if (side == active_) return;
            active_ = side;
            ActivePaneChanged();
        });
        wxAuiPaneInfo info = wxAuiPaneInfo()
                                 .Name(wxString::Format("pane%d", side))
                                 .CaptionVisible(false)
                                 .CloseButton(false)
                                 .PaneBorder(false)
                                 .Floatable(false)
                                 .Movable(false)
                                 .MinSize(FromDIP(120), -1);
        // The left pane fills the centre; the right one stands beside it at half the width.
        if (side == 0)
            info.CenterPane().PaneBorder(false);
        else
            info.Right().Layer(0).BestSize(GetClientSize().x / 2, -1);
        // The names pane0 and pane1 are the keys that every later lookup in the manager uses.
        aui_.AddPane(pane, info);
    }
    // Each pane is given the other as its opposite.
    pane_of(panes_[0])->SetOpposite(pane_of(panes_[1]));
    pane_of(panes_[1])->SetOpposite(pane_of(panes_[0]));
    // A pane with no folder of its own (first start, or its folder is gone) shows the documents.
    const wxString documents = wxString::FromUTF8(tp::platform::xdg_user_dir("DOCUMENTS"));
    for (int side = 0; side < 2; ++side) {
        if (!GetPaneFolder(side).empty()) continue;
        // When the documents folder cannot be opened, the home folder is tried next; the result of
        // that attempt is not checked.
        if (!OpenInPane(side, documents)) OpenInPane(side, wxString::FromUTF8(tp::platform::home_folder()));
    }
}

void CPanel::ArrangePanes() {
    // The centre of the layout never stays empty: with the left pane hidden, the right one
    // takes the centre until the left one comes back.
    wxAuiPaneInfo& right = aui_.GetPane("pane1");
    // Nothing changes when the right pane's dock already matches the rule: centre while the left
    // pane is hidden, right dock while it is shown.
    const bool left_shown = aui_.GetPane("pane0").IsShown();
    // Only the pane info is changed here. The callers apply it with aui_.Update(): ShowPane does
    // so directly, and AlignAfterLayoutChange does so through RebuildDriveBar.
    if (!left_shown && right.dock_direction != wxAUI_DOCK_CENTER) {
        right.CenterPane().PaneBorder(false);
    } else if (left_shown && right.dock_direction == wxAUI_DOCK_CENTER) {
        // Moving back to the right dock resets the row and the position, and sets half the client
        // width as the best size.
        right.Right()
            .Layer(0)
            .Row(0)
            .Position(0)
            .CaptionVisible(false)
            .CloseButton(false)
            .PaneBorder(false)
            .BestSize(GetClientSize().x / 2, -1);
    }
}

namespace {

// The stored size of the right pane's dock (right, layer 0, row 0) in a layout string, and where
// its number stands.
const wxString& right_dock_key() {
    static const wxString key = wxString::Format("dock_size(%d,0,0)=", wxAUI_DOCK_RIGHT);
    return key;
}

} // namespace

int CPanel::RightDockSize() {
    const wxString layout = aui_.SavePerspective();
    // The number runs from the end of the key up to the next '|'. For example,
    // "...dock_size(<right>,0,0)=400|..." yields 400. -1 means the key is absent or the number
    // cannot be parsed.
    const int at = layout.Find(right_dock_key());
    long size = 0;
    if (at == wxNOT_FOUND ||
        !layout.Mid(static_cast<size_t>(at) + right_dock_key().length()).BeforeFirst('|').ToLong(&size))
        return -1;
    return static_cast<int>(size);
}

void CPanel::SetRightDockSize(int size) {
    wxString layout = aui_.SavePerspective();
    const int at = layout.Find(right_dock_key());
    if (at == wxNOT_FOUND) return;
    const size_t start = static_cast<size_t>(at) + right_dock_key().length();
    // Everything from the key's end up to the next '|', or to the end of the string when none
    // follows, is replaced. The whole layout is then reloaded with an immediate update.
    const size_t end = layout.find('|', start);
    layout.replace(start, end == wxString::npos ? wxString::npos : end - start, wxString::Format("%d", size));
    aui_.LoadPerspective(layout, true);
}

void CPanel::KeepPaneShares() {
    const wxSize size = GetClientSize();
    // A client area that is too small, such as the passing sizes while the frame maps, is ignored
    // and leaves the share unchanged.
    if (size.x < FromDIP(200) || size.y < FromDIP(100)) return;
    const wxAuiPaneInfo& right = aui_.GetPane("pane1");
    // Only the usual arrangement is kept in proportion: both panes shown and the right pane in the
    // right dock.
    if (!right.IsShown() || right.dock_direction != wxAUI_DOCK_RIGHT || !aui_.GetPane("pane0").IsShown()) return;
    const int dock = RightDockSize();
    if (dock < 0) return;
    if (laid_out_width_ > 0) {
        // Since the last layout the sash may have been dragged: the dock's size says where to.
        right_share_ = std::clamp(static_cast<double>(dock) / laid_out_width_, 0.05, 0.95);
    } else if (stored_layout_) {
        // A stored layout brings its own widths for the window's restored size.
        right_share_ = std::clamp(static_cast<double>(dock) / size.x, 0.05, 0.95);
        // The stored widths are taken as they are, and nothing is resized on this pass.
        laid_out_width_ = size.x;
        return;
    }
    const bool first = laid_out_width_ == 0;
    laid_out_width_ = size.x;
    // The dock is resized to the share of the new width, rounded: a share of 0.4 at width 1500
    // asks for 600. Only a different size reloads the layout.
    const int wanted = static_cast<int>(right_share_ * size.x + 0.5);
    if (wanted != dock) SetRightDockSize(wanted);
    // The first even split is the layout that view_resetlayout goes back to.
    if (first) perspective_->Record();
}

void CPanel::AlignAfterLayoutChange() {
    ArrangePanes();
    // Captions are set again after every layout that was loaded: the settings may hold another
    // language's.
    aui_.GetPane("tb0").Caption(tp::engine::catalogue_text(tp::engine::kMsgToolbar));
    aui_.GetPane("tb1").Caption(tp::engine::catalogue_text(tp::engine::kMsgDrivesToolbar));
    aui_.GetPane("keybar").Caption(tp::engine::catalogue_text(tp::engine::kMsgKeybar));
    // list_element picks the focus-target name by its index: 5 is the prompt and 0 is the shared
    // tree, matching FocusTarget().
    aui_.GetPane("prompt").Caption(tp::engine::list_element(tp::engine::catalogue_text(tp::engine::kMsgFocusTargets), 5));
    aui_.GetPane("tree").Caption(tp::engine::list_element(tp::engine::catalogue_text(tp::engine::kMsgFocusTargets), 0));
    // The tree window is shown or hidden to match its pane, which a loaded layout may have
    // changed.
    if (shared_tree_) shared_tree_->Show(aui_.GetPane("tree").IsShown());
    // RebuildDriveBar ends with aui_.Update(), which also applies the changes above.
    RebuildDriveBar();
}

void CPanel::RebuildDriveBar() {
    if (!drive_bar_) return;
    // Without the module the bar is rebuilt empty.
    drive_bar_->Rebuild(has_module() ? module().drives().Volumes() : std::vector<tp::platform::Volume>{});
    wxAuiPaneInfo& pane = aui_.GetPane("tb1");
    // The pane's best size follows the rebuilt bar when the pane exists.
    if (pane.IsOk()) pane.BestSize(drive_bar_->GetBestSize());
    aui_.Update();
}

void CPanel::LoadLayout(tp::engine::CSettingsStore& store) {
    wxString perspective;
    store.read("/WndPos/WndPos1", perspective);
    // stored_layout_ is set only when a non-empty layout loads; it makes the first KeepPaneShares
    // take the stored widths. The layout is loaded without an update, and AlignAfterLayoutChange
    // applies it.
    if (!perspective.empty() && aui_.LoadPerspective(perspective, false)) stored_layout_ = true;
    // Each flag defaults to the current visibility, so a missing key leaves that bar as it is.
    aui_.GetPane("keybar").Show(read_flag(store, "EnableToolbar", aui_.GetPane("keybar").IsShown()));
    aui_.GetPane("prompt").Show(read_flag(store, "EnablePrompt", aui_.GetPane("prompt").IsShown()));
    aui_.GetPane("tb0").Show(read_flag(store, "EnableIconToolbar", aui_.GetPane("tb0").IsShown()));
    // The panes are the pair's own: a layout never hides both.
    if (!aui_.GetPane("pane0").IsShown() && !aui_.GetPane("pane1").IsShown()) aui_.GetPane("pane0").Show();
    AlignAfterLayoutChange();
}

void CPanel::SaveLayout(tp::engine::CSettingsStore& store) {
    store.write("/WndPos/EnableToolbar", aui_.GetPane("keybar").IsShown());
    store.write("/WndPos/EnablePrompt", aui_.GetPane("prompt").IsShown());
    store.write("/WndPos/EnableIconToolbar", aui_.GetPane("tb0").IsShown());
    // The perspective also records visibility, but LoadLayout reads these flags after loading it,
    // so the flags decide.
    store.write("/WndPos/WndPos1", aui_.SavePerspective());
}

bool CPanel::IsBarShown(const wxString& name) {
    wxAuiPaneInfo& pane = aui_.GetPane(name);
    return pane.IsOk() && pane.IsShown();
}

void CPanel::ShowBar(const wxString& name, bool show) {
    wxAuiPaneInfo& pane = aui_.GetPane(name);
    if (!pane.IsOk()) return;
    pane.Show(show);
    // The tree window is shown or hidden along with its pane. When shown, it is moved to the
    // active pane's folder.
    if (name == "tree" && shared_tree_) {
        shared_tree_->Show(show);
        if (show) shared_tree_->SetTreePath(GetPaneFolder(active_));
    }
    aui_.Update();
}

bool CPanel::IsPaneShown(int side) {
    return IsBarShown(wxString::Format("pane%d", side));
}

void CPanel::ShowPane(int side, bool show) {
    if (show == IsPaneShown(side)) return;
    aui_.GetPane(wxString::Format("pane%d", side)).Show(show);
    ArrangePanes();
    aui_.Update();
    // Showing a pane also activates it. Hiding the active pane moves activity to the other pane
    // when that one is shown.
    if (show)
        ActivatePane(side);
    else if (active_ == side && IsPaneShown(1 - side))
        ActivatePane(1 - side);
}

void CPanel::ActivatePane(int side) {
    // ShowPane calls ActivatePane back for this side. By the next line active_ may already equal
    // side, so changed is false and the update is not repeated.
    if (!IsPaneShown(side)) ShowPane(side, true);
    const bool changed = active_ != side;
    active_ = side;
    pane_of(panes_[side])->Activate();
    if (changed) ActivePaneChanged();
}

wxString CPanel::GetPaneFolder(int side) const {
    return pane_of(panes_[side])->GetPath();
}

bool CPanel::IsPaneOnHost(int side) const {
    tp::fs::FSDriver* d = pane_of(panes_[side])->GetLocation().driver();
    // A pane without a driver counts as not on the host.
    return d && tp::fs::class_id_of(d->cls) == tp::fs::kClassHost;
}

bool CPanel::OpenInPane(int side, const wxString& path) {
    return pane_of(panes_[side])->OpenPath(path);
}

bool CPanel::IsPaneTreeShown(int side) const {
    return pane_of(panes_[side])->IsTreeShown();
}

void CPanel::ShowPaneTree(int side, bool show) {
    pane_of(panes_[side])->ShowTree(show);
    if (show) pane_trees_[side]->SetTreePath(GetPaneFolder(side));
}

void CPanel::PaneFolderChanged(int side) {
    // The active side updates everything through ActivePaneChanged. The other side only moves its
    // own tree, and only while that tree is shown.
    if (side == active_)
        ActivePaneChanged();
    else if (pane_trees_[side] && IsPaneTreeShown(side))
        pane_trees_[side]->SetTreePath(GetPaneFolder(side));
}

void CPanel::ActivePaneChanged() {
    const wxString folder = GetPaneFolder(active_);
    if (pane_trees_[active_] && IsPaneTreeShown(active_)) pane_trees_[active_]->SetTreePath(folder);
    if (shared_tree_) {
        const int side = active_;
        // The shared tree is handed to the active pane with callbacks bound to this side, so its
        // later opens go to the pane that is active now.
        shared_tree_->SetOwner(
            panes_[side], [this, side](const wxString& path) { OpenInPane(side, path); },
            [this, side] { return GetPaneFolder(side); });
        shared_tree_->Follow(folder);
    }
    // This panel becomes the active host for the application-level commands.
    SetActive(this);
    if (CPrompt* prompt = HostPrompt()) prompt->SetFolder(folder);
    // The work folder of the drive the active pane shows.
    if (has_module() && IsPaneOnHost(active_)) {
        if (const tp::platform::Volume* v =
                tp::platform::volume_of(module().drives().Volumes(), folder.utf8_string()))
            tp::engine::context().set_work_dir(wxString::FromUTF8(v->mount_point), folder);
    }
    // folder_shown_ is optional; when it is unset, nothing more is notified.
    if (folder_shown_) folder_shown_(folder);
}

wxString CPanel::HostFocusedName() const {
    return focused_item_name(pane_of(panes_[active_]));
}

CPrompt* CPanel::HostPrompt() {
    // Null when Build put a plain wxPanel in the prompt's place because the resources had no
    // prompt.
    return dynamic_cast<CPrompt*>(prompt_);
}

void CPanel::OnChildFocus(wxChildFocusEvent& event) {
    event.Skip();
    // Any focus inside the panel makes it the active host. GetWindow() names the panel's child
    // that holds the focus, so focus anywhere inside a pane matches that pane.
    SetActive(this);
    for (int side = 0; side < 2; ++side) {
        if (event.GetWindow() == panes_[side] && side != active_) {
            active_ = side;
            ActivePaneChanged();
        }
    }
}

void CPanel::OnToggle(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id == command_id("left_toggle") || id == command_id("right_toggle")) {
        const int side = id == command_id("left_toggle") ? 0 : 1;
        ShowPane(side, !IsPaneShown(side));
    } else if (id == command_id("left_tree") || id == command_id("right_tree")) {
        const int side = id == command_id("left_tree") ? 0 : 1;
        ShowPaneTree(side, !IsPaneTreeShown(side));
    } else {
        // Any id not matched above falls through to the prompt, which covers view_prompt.
        const wxString bar = id == command_id("toolbar")         ? "tb0"
                             : id == command_id("toolbar_drive") ? "tb1"
                             : id == command_id("toolbar_f")     ? "keybar"
                             : id == command_id("tree")          ? "tree"
                                                                 : "prompt";
        ShowBar(bar, !IsBarShown(bar));
    }
}

void CPanel::OnUpdateToggle(wxUpdateUIEvent& event) {
    const int id = event.GetId();
    if (id == command_id("left_toggle"))
        event.Check(IsPaneShown(0));
    else if (id == command_id("right_toggle"))
        event.Check(IsPaneShown(1));
    else if (id == command_id("left_tree"))
        event.Check(IsPaneTreeShown(0));
    else if (id == command_id("right_tree"))
        event.Check(IsPaneTreeShown(1));
    else if (id == command_id("toolbar"))
        event.Check(IsBarShown("tb0"));
    else if (id == command_id("toolbar_drive"))
        event.Check(IsBarShown("tb1"));
    else if (id == command_id("toolbar_f"))
        event.Check(IsBarShown("keybar"));
    else if (id == command_id("view_prompt"))
        event.Check(IsBarShown("prompt"));
    else if (id == command_id("tree")) {
        // Without a shared tree the command has nothing to show.
        event.Enable(shared_tree_ != nullptr);
        event.Check(IsBarShown("tree"));
    }
}

void CPanel::OnDriveDialog(wxCommandEvent& event) {
    // pane_drive acts on the active side.
    const int side = event.GetId() == command_id("left_drive")    ? 0
                     : event.GetId() == command_id("right_drive") ? 1
                                                                  : active_;
    const wxString folder =
        ChooseDrive(wxGetTopLevelParent(this), module().drives().Volumes(), GetPaneFolder(side), {}, side);
    // The pane is activated only when a folder was chosen and opened.
    if (!folder.empty() && OpenInPane(side, folder)) ActivatePane(side);
}

void CPanel::OnDriveButton(wxCommandEvent& event) {
    const tp::platform::Volume* v = drive_bar_ ? drive_bar_->DriveOf(event.GetId()) : nullptr;
    if (!v || !has_module()) return;
    const wxString root = wxString::FromUTF8(v->mount_point);
    // The drive's work folder, set by ActivePaneChanged, is opened when present; otherwise the
    // mount point is opened.
    const wxString work = tp::engine::context().work_dir(root);
    OpenInPane(active_, work.empty() ? root : work);
}

void CPanel::OnUpdateDriveButton(wxUpdateUIEvent& event) {
    const tp::platform::Volume* v = drive_bar_ ? drive_bar_->DriveOf(event.GetId()) : nullptr;
    event.Enable(v != nullptr);
    // A drive button is checked when the active pane's folder lies on that drive.
    event.Check(v && has_module() &&
                tp::panes::is_on_drive(IsPaneOnHost(active_), GetPaneFolder(active_).utf8_string(),
                                       v->mount_point, module().drives().Volumes()));
}

// The indices follow the order of the names that OnCtrlTab lists. Indices outside 0 to 5 give
// null.
wxWindow* CPanel::FocusTarget(int index) const {
    switch (index) {
    case 0:
        return shared_tree_;
    case 1:
        return pane_trees_[0];
    case 2:
        return panes_[0];
    case 3:
        return pane_trees_[1];
    case 4:
        return panes_[1];
    case 5:
        return prompt_;
    }
    return nullptr;
}

int CPanel::CurrentFocusTarget() const {
    // The trees lie inside the panes: look at them first.
    for (int index : {0, 1, 3, 2, 4, 5}) {
        wxWindow* target = FocusTarget(index);
        // Walks up from the focused window through its parents. Null targets are skipped, and -1
        // means the focus lies outside every target.
        for (wxWindow* w = wxWindow::FindFocus(); w && target; w = w->GetParent()) {
            if (w == target) return index;
        }
    }
    return -1;
}

void CPanel::FocusTargetShow(int index) {
    switch (index) {
    case 0:
        if (!shared_tree_) return;
        if (!IsBarShown("tree")) ShowBar("tree", true);
        shared_tree_->GetTreeCtrl()->SetFocus();
        return;
    case 1:
    case 3: {
        const int side = index == 1 ? 0 : 1;
        ActivatePane(side);
        if (!IsPaneTreeShown(side)) ShowPaneTree(side, true);
        // The pane is activated and its tree shown before the focus is moved into it.
        pane_trees_[side]->GetTreeCtrl()->SetFocus();
        return;
    }
    case 2:
    case 4:
        ActivatePane(index == 2 ? 0 : 1);
        return;
    case 5:
        if (!IsBarShown("prompt")) ShowBar("prompt", true);
        // The focus goes to the prompt's child named command. Without such a child, nothing
        // receives the focus.
        if (wxWindow* field = prompt_->FindWindow("command")) field->SetFocus();
        return;
    }
}

void CPanel::OnCtrlTab(wxCommandEvent&) {
    const wxString entry = tp::engine::catalogue_text(tp::engine::kMsgFocusTargets);
    wxArrayString targets;
    // Six names, one for each focus-target index.
    for (size_t i = 0; i < 6; ++i)
        targets.Add(tp::engine::list_element(entry, i));
    // Read before the dialog exists: making it moves the focus to its list.
    const int current = CurrentFocusTarget();
    wxSingleChoiceDialog dialog(wxGetTopLevelParent(this), wxString(), tp::engine::kAppName, targets);
    // The current target is preselected; with the focus outside every target, the dialog keeps its
    // default.
    if (current >= 0) dialog.SetSelection(current);
    if (dialog.ShowModal() == wxID_OK) FocusTargetShow(dialog.GetSelection());
}

void CPanel::OnBarMenu(wxAuiToolBarEvent& event) {
    wxAuiToolBar* bar = wxDynamicCast(event.GetEventObject(), wxAuiToolBar);
    if (!bar || !has_module()) return;
    const bool key_bar = dynamic_cast<CKeyBar*>(bar) != nullptr;
    // The key bar lists the user menu's items on its own button.
    if (key_bar && event.GetToolId() == command_id("usermenu")) {
        // Skip lets the event continue to other handlers instead of showing a menu here.
        event.Skip();
        return;
    }
    const wxPoint at = bar->ScreenToClient(wxGetMousePosition());
    // The key bar's delete button gets the popup_del menu below the button rather than at the
    // mouse.
    if (key_bar && event.GetToolId() == wxID_CLEAR) {
        // The loaded menu is owned here and freed once the popup returns.
        std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu("popup_del"));
        const wxRect r = bar->GetToolRect(wxID_CLEAR);
        if (menu) bar->PopupMenu(menu.get(), r.GetBottomLeft());
        return;
    }
    if (module().popup_toolbars()) bar->PopupMenu(module().popup_toolbars(), at);
}

void CPanel::OnPaneClose(wxAuiManagerEvent& event) {
    // A bar closed by its own button: the tree window follows its pane.
    if (event.GetPane() && event.GetPane()->name == "tree" && shared_tree_) shared_tree_->Hide();
}

void CPanel::OnFullScreen(bool full) {
    // The frame's command reports the change, and a toolkit that reports it too must not undo it.
    if (full == full_screen_) return;
    full_screen_ = full;
    if (!full) {
        // Leaving full screen shows only the bars that entering it hid.
        for (const wxString& name : hidden_for_full_screen_)
            aui_.GetPane(name).Show();
        hidden_for_full_screen_.clear();
        aui_.Update();
        return;
    }
    // "No toolbar" of the full-screen style applies to the icon and drive toolbars.
    const int style = has_module() && module().has_options() ? module().options().FullScreenStyle : 0;
    // Without the no-toolbar style nothing is hidden, but full_screen_ has already been updated.
    if (!(style & wxFULLSCREEN_NOTOOLBAR)) return;
    for (const char* name : {"tb0", "tb1"}) {
        // Bars that are already hidden are not recorded, so leaving full screen leaves them
        // hidden.
        if (!IsBarShown(name)) continue;
        hidden_for_full_screen_.push_back(name);
        aui_.GetPane(name).Hide();
    }
    aui_.Update();
}

void CPanel::OnDriveNotice(const tp::platform::VolumeNotice& notice,
                           const std::vector<tp::platform::Volume>& before) {
    using tp::platform::VolumeChange;
    const auto& now = module().drives().Volumes();
    // For a removal the list from before the change is used, because the removed volume is no
    // longer in the current list.
    const auto& volumes = notice.change == VolumeChange::Removed ? before : now;
    const tp::panes::DevChgOptions options{module().options().EnableDevChgUSB,
                                           module().options().EnableDevChgCD,
                                           module().options().EnableDevChgNetworkMap};
    // on[side] records whether that side's folder lies on the notice's drive. It is computed
    // before any pane moves.
    bool on[2];
    for (int side = 0; side < 2; ++side)
        on[side] = tp::panes::is_on_drive(IsPaneOnHost(side), GetPaneFolder(side).utf8_string(),
                                          notice.volume.mount_point, volumes);
    const bool shown = IsShownOnScreen();
    const wxString root = wxString::FromUTF8(notice.volume.mount_point);
    // The active pane decides first: it may hand the new drive to the other pane.
    const int active = active_;
    for (int side : {active, 1 - active}) {
        // A pane counts as visible only while the panel itself is shown on screen.
        tp::panes::PaneSituation s{side == active, shown && IsPaneShown(side), on[side], on[1 - side], false};
        DriveVisit& visit = drive_visits_[side];
        // pane_reaction decides from the notice, this pane's situation and the user's
        // device-change options.
        switch (tp::panes::pane_reaction(notice, s, options)) {
        case tp::panes::DriveAction::OpenRoot: {
            const wxString before = GetPaneFolder(side);
            // A pane that was not already on the drive remembers its previous folder so it can go
            // back there later. A pane already on the drive keeps no record.
            if (OpenInPane(side, root) && !on[side]) visit = {notice.volume.mount_point, before};
            break;
        }
        case tp::panes::DriveAction::ActivateOther:
            ActivatePane(1 - side);
            break;
        case tp::panes::DriveAction::OpenFallback: {
            const std::string before =
                visit.mount_point == notice.volume.mount_point ? visit.before.utf8_string() : "";
            const std::string target = tp::panes::folder_after_drive(
                before, notice.volume.mount_point, tp::platform::home_folder(),
                [](const std::string& p) { return wxDirExists(wxString::FromUTF8(p)); });
            OpenInPane(side, wxString::FromUTF8(target));
            break;
        }
        case tp::panes::DriveAction::None:
            break;
        }
        // A removal of the remembered drive clears the record, whatever action was taken.
        if (notice.change == VolumeChange::Removed && visit.mount_point == notice.volume.mount_point)
            visit = {};
    }
    // Every tree gets the change: additions rebuild from the current list, removals drop the drive
    // by mount point, and other changes relabel it.
    std::vector<CTarvelTree*> trees = {pane_trees_[0], pane_trees_[1]};
    if (shared_tree_) trees.push_back(shared_tree_);
    for (CTarvelTree* tree : trees) {
        if (notice.change == VolumeChange::Added)
            tree->RebuildDrives(now);
        else if (notice.change == VolumeChange::Removed)
            tree->RemoveDrive(notice.volume.mount_point);
        else
            tree->RelabelDrive(notice.volume);
    }
    // Media changes leave the drive bar as it is.
    if (notice.change != VolumeChange::MediaChanged) RebuildDriveBar();
}
