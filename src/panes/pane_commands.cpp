// The commands a pane carries out, its menus, and opening and entering items.
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dirdlg.h>
#include <wx/fontdlg.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <memory>

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "engine/app_context.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "fs/host.h"
#include "panes/desktop_types.h"
#include "panes/file_system_monitor.h"
#include "panes/launcher_shell.h"
#include "panes/list_view_impl.h"
#include "panes/pane.h"
#include "panes/pane_caption.h"
#include "panes/pane_icons.h"
#include "panes/pane_info_dialog.h"
#include "panes/pane_launch.h"
#include "panes/panel_dialog.h"
#include "panes/thumbnail_ctrl.h"
#include "panes/zip_exe_run_dialog.h"
#include "resources/accelerators.h"
#include "resources/xrc.h"

using namespace tp::panes;
using tp::app::command_id;
using tp::engine::catalogue_text;
using namespace tp::engine::messages;

namespace {

// The mask last entered for select group and deselect group (one for the whole program).
wxString& remembered_mask() {
    // A function-local static, initialised on first use and shared by every pane for the life of
    // the process.
    static wxString mask = "*.*";
    return mask;
}

bool is_container_kind(int kind) {
    // Results of DetectContainer from 0 to 15 count as enterable containers; any other value,
    // negative ones included, does not.
    return kind >= 0 && kind <= 15;
}

bool tree_has_focus() {
    // While a tree control has the focus, Enter-style commands belong to it and not to the list.
    return dynamic_cast<wxTreeCtrl*>(wxWindow::FindFocus()) != nullptr;
}

void error_box(wxWindow* parent, const wxString& text) {
    wxMessageBox(text, tp::engine::kAppName, wxOK | wxICON_ERROR, parent);
}

wxString quoted_if_blank(const wxString& s) {
    // Only a space triggers quoting, so "/a b/c" becomes "\"/a b/c\"" and "/ab/c" stays as it is.
    return s.Find(' ') != wxNOT_FOUND ? "\"" + s + "\"" : s;
}

} // namespace

void CPane::BindCommands() {
    // Every command is a wxEVT_MENU binding on the pane for one id; several ids share a handler
    // that tells them apart with event.GetId(). Handlers that call Skip leave the command to the
    // handlers after the pane.
    auto on = [this](const char* name, void (CPane::*handler)(wxCommandEvent&)) {
        Bind(wxEVT_MENU, handler, this, command_id(name));
    };
    auto on_id = [this](int id, void (CPane::*handler)(wxCommandEvent&)) {
        Bind(wxEVT_MENU, handler, this, id);
    };
    on("file_openexplore", &CPane::OnOpenExplore);
    on("file_open", &CPane::OnFileOpen);
    on_id(wxID_UP, &CPane::OnUp);
    on_id(wxID_DOWN, &CPane::OnDown);
    on_id(wxID_HOME, &CPane::OnHome);
    on_id(wxID_BACKWARD, &CPane::OnBackForward);
    on_id(wxID_FORWARD, &CPane::OnBackForward);
    on_id(wxID_REFRESH, &CPane::OnRefresh);
    on("filesystem_notify", &CPane::OnNotify);
    on("error", &CPane::OnError);
    on_id(wxID_APPLY, &CPane::OnApply);
    on("copy_full", &CPane::OnCopyFull);
    on("copy_dir", &CPane::OnCopyDir);
    on("copy_row", &CPane::OnCopyRow);
    on("copy_cell", &CPane::OnCopyRow);
    on("quick_key", &CPane::OnQuickKey);
    on("panel_clone", &CPane::OnClone);
    on("panel_swap", &CPane::OnSwap);
    on("toggle", &CPane::OnToggle);
    on("cmp_dir", &CPane::OnCompare);
    on("explorer", &CPane::OnExplorer);
    on("dir_cmd", &CPane::OnDirCmd);
    on("dir", &CPane::OnDir);
    on("cmd_tree", &CPane::OnFolderDialog);
    on("network_nethood", &CPane::OnFolderDialog);
    on("file_associate", &CPane::OnAssociate);
    on("font", &CPane::OnFont);
    on_id(wxID_NEW, &CPane::OnSaveState);
    // The sort ids are bound for both the command and its update-UI request, so menu check marks
    // follow doc_'s sort flags.
    for (int id : {static_cast<int>(wxID_VIEW_SORTNAME), static_cast<int>(wxID_VIEW_SORTTYPE),
                   static_cast<int>(wxID_VIEW_SORTDATE), static_cast<int>(wxID_VIEW_SORTSIZE),
                   command_id("sort_create"), command_id("sort_type"), command_id("sort_none")}) {
        on_id(id, &CPane::OnSortCommand);
        Bind(wxEVT_UPDATE_UI, &CPane::OnUpdateSort, this, id);
    }
    on("sort_a", &CPane::OnSortColumn);
    on("sort_d", &CPane::OnSortColumn);
    on("sort", &CPane::OnSortColumn);
    on_id(wxID_SELECTALL, &CPane::OnSelection);
    on("selection_none", &CPane::OnSelection);
    on("selection_inv", &CPane::OnSelection);
    on_id(wxID_ADD, &CPane::OnSelectMask);
    on_id(wxID_REMOVE, &CPane::OnSelectMask);
    on("selection_toggle", &CPane::OnToggleRow);
    on_id(wxID_UNDERLINE, &CPane::OnToggleRow);
    for (int id :
         {static_cast<int>(wxID_VIEW_DETAILS), static_cast<int>(wxID_VIEW_LIST), command_id("mode_thumb")}) {
        on_id(id, &CPane::OnViewMode);
        Bind(wxEVT_UPDATE_UI, &CPane::OnUpdateViewMode, this, id);
    }
    on("listview", &CPane::OnListView);
    on("mode_tree", &CPane::OnModeTree);
    Bind(wxEVT_UPDATE_UI, &CPane::OnUpdateTree, this, command_id("mode_tree"));
    on("pane_info", &CPane::OnInfo);
    on("pulldown", &CPane::OnPulldown);
    on("caption_menu", &CPane::OnPulldown);
    on("caption_maximize", &CPane::OnCaptionButton);
    on("caption_close", &CPane::OnCaptionButton);
    // The open-with entries occupy one contiguous id range; a single range binding covers them,
    // and OnOpenWith maps an id back to its index.
    const auto [lo, hi] = tp::engine::range_bounds(tp::app::command_ids(), tp::engine::kExpCtxRange);
    Bind(wxEVT_MENU, &CPane::OnOpenWith, this, lo, hi);
    for (const char* name : {"explorer", "dir"})
        Bind(wxEVT_UPDATE_UI, &CPane::OnUpdateLocal, this, command_id(name));
    Bind(wxEVT_UPDATE_UI, &CPane::OnUpdateHistory, this, wxID_BACKWARD);
    Bind(wxEVT_UPDATE_UI, &CPane::OnUpdateHistory, this, wxID_FORWARD);
    // Highlighting a menu item shows its help text in the frame's status line; Skip lets other
    // handlers still see the event.
    Bind(wxEVT_MENU_HIGHLIGHT, [this](wxMenuEvent& e) {
        if (wxMenu* menu = e.GetMenu()) {
            if (wxMenuItem* item = menu->FindItem(e.GetMenuId())) SetFrameStatus(item->GetHelp());
        }
        e.Skip();
    });
}

// ------------------------------------------------------------------------------------------------
// Opening and entering

bool CPane::OpenItem(bool run_first) {
    PaneItem* item = doc_.cursor_item();
    // The result is true when something was run, opened or entered. Without a cursor item or a
    // driver nothing happens.
    if (!item || !location_.driver()) return false;
    const bool local = tp::fs::is_host(location_.driver());
    if (item->is_folder()) {
        // With run_first, a local folder other than the parent entry is launched instead of
        // entered. The result is true even when the launch failed and the error box was shown.
        if (run_first && local && !item->is_parent()) {
            if (!tp::app::launch(LaunchRequestFor(GetLocalPath(*item)), this))
                error_box(this, wxString::Format(catalogue_text(kMsgFailedToRun), GetItemPath(*item)));
            return true;
        }
        // The parent entry becomes "..", so ChangeFolder performs the move up.
        return ChangeFolder(item->is_parent() ? ".." : item->name());
    }
    // Empty files are neither run nor entered.
    if (item->entry.size == 0) return false;
    const int kind = DetectContainer(*item);
    // The run-first path tries to launch. When nothing starts, a non-container gets the open-with
    // chooser (only when no application was found) or an error; a container goes on to be entered
    // below.
    if (run_first && local) {
        // Run first; an archive that nothing runs or opens is entered instead.
        const tp::engine::LaunchOutcome outcome = tp::app::try_launch(LaunchRequestFor(GetLocalPath(*item)));
        if (outcome.started()) return true;
        if (!is_container_kind(kind)) {
            if (outcome.status == tp::engine::LaunchStatus::NoApplication &&
                tp::app::open_with(this, wxString::FromUTF8(outcome.document)))
                return true;
            error_box(this, wxString::Format(catalogue_text(kMsgFailedToRun), GetItemPath(*item)));
            return false;
        }
    } else if (local && (kind == 1 || kind == 3 || kind == 13 || kind == 15)) {
        CZipExeRunDialog ask(this, display_name(item->name()), Icons().large(RowIcon(doc_.cursor()), 32));
        if (ask.ShowModal() != wxID_OK) return false;
        if (ask.GetChoice() == CZipExeRunDialog::kOpen) return RunItem(*item);
    }
    const std::string name = item->name();
    if (is_container_kind(kind) && ChangeFolder(name)) return true;
    // When entering is not possible or fails, a local file is run; on other locations the result
    // is false. The cursor item is fetched again here because ChangeFolder ran in between.
    return local && RunItem(*doc_.cursor_item());
}

bool CPane::EnterItem() {
    // With a tree focused, Down expands the selected node if it has children and reports true
    // without touching the list.
    if (auto* tree = dynamic_cast<wxTreeCtrl*>(wxWindow::FindFocus())) {
        const wxTreeItemId node = tree->GetSelection();
        if (node.IsOk() && tree->ItemHasChildren(node)) tree->Expand(node);
        return true;
    }
    PaneItem* item = doc_.cursor_item();
    // The parent entry is refused, so Down never moves up a level.
    if (!item || item->is_parent()) return false;
    if (item->is_folder()) return ChangeFolder(item->name());
    // A file that is not a container, or one that fails to open as one, shows the "not an archive"
    // message.
    if (is_container_kind(DetectContainer(*item)) && ChangeFolder(item->name())) return true;
    wxMessageBox(catalogue_text(kMsgNotAnArchive), tp::engine::kAppName, wxOK | wxICON_INFORMATION, this);
    return false;
}

void CPane::ViewActivated(bool alternative) {
    // A plain activation opens or enters the item; `alternative` runs it first.
    OpenItem(alternative);
}

void CPane::OnOpenExplore(wxCommandEvent& event) {
    if (tree_has_focus()) {
        // The handlers after the pane deal with Enter for a focused tree.
        event.Skip();
        return;
    }
    // During label editing the command is swallowed without Skip, so it opens nothing.
    if ((full_ && full_->IsEditing()) || (brief_ && brief_->IsEditing())) return;
    OpenItem(false);
}

void CPane::OnFileOpen(wxCommandEvent&) {
    // On non-local locations file_open does nothing.
    if (location_.driver() && tp::fs::is_host(location_.driver())) OpenItem(true);
}

// ------------------------------------------------------------------------------------------------
// Navigation

void CPane::OnUp(wxCommandEvent&) {
    GoUp();
}

void CPane::OnDown(wxCommandEvent&) {
    EnterItem();
}

void CPane::OnHome(wxCommandEvent&) {
    // Goes to the root of the current location, only when not already there.
    if (location_.driver() && !location_.is_root() && !location_.folder().empty()) ChangeFolder("/");
}

void CPane::OnBackForward(wxCommandEvent& event) {
    // Before moving, the current cursor name is stored in the current history entry so that coming
    // back restores it; the parent entry is stored as an empty name.
    if (const PaneItem* item = doc_.cursor_item())
        history_.set_focus(item->is_parent() ? std::string() : item->name());
    const CFolderHistory::Entry* entry =
        event.GetId() == wxID_BACKWARD ? history_.back() : history_.forward();
    if (!entry) return;
    const std::string folder = entry->folder, focus = entry->focus;
    tp::fs::CDPFileSystem next;
    // The folder is opened into a temporary location first, so a failure leaves the pane's own
    // location untouched.
    if (!next.open(&tp::engine::context().fs_root(), folder)) {
        error_box(this, wxString::Format(catalogue_text(kMsgFailedToOpenFolder), display_name(folder)));
        return;
    }
    // The monitor is stopped before location_ changes. FolderChanged(false) keeps this move out of
    // the history, and Reread fills the cleared doc_ and puts the cursor on focus_name_.
    StopMonitor();
    location_.assign(next.location());
    focus_name_ = focus;
    doc_.clear();
    FolderChanged(false);
    Reread();
}

void CPane::OnRefresh(wxCommandEvent&) {
    Reread();
}

void CPane::OnNotify(wxCommandEvent&) {
    // A watcher notification only marks the pane; the reread happens later, when the pane checks
    // needs_reread_.
    needs_reread_ = true;
    if (monitor_) monitor_->consumed();
}

void CPane::OnError(wxCommandEvent&) {
    // On an error the history is dropped and the pane falls back to the root path "/".
    history_.clear();
    OpenPath("/");
}

// ------------------------------------------------------------------------------------------------
// Paths to the prompt and the clipboard

void CPane::OnApply(wxCommandEvent& event) {
    // Without a prompt of its own, the pane leaves the command to the application's prompt
    // handler.
    if (!prompt_insert_) { // the application's prompt commands insert it
        event.Skip();
        return;
    }
    const PaneItem* item = doc_.cursor_item();
    // Inserts the cursor item's path, or the folder path when there is no item, quoted when it
    // contains a space.
    prompt_insert_(quoted_if_blank(item ? GetItemPath(*item) : GetPath()));
}

void CPane::OnCopyFull(wxCommandEvent&) {
    const PaneItem* item = doc_.cursor_item();
    const wxString text = item ? GetItemPath(*item) : GetPath();
    // Unlike copy_dir and copy_row, a clipboard that cannot be opened is reported here.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    } else {
        error_box(this, catalogue_text(kMsgFailedToCopyToClipboard));
    }
}

void CPane::OnCopyDir(wxCommandEvent&) {
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(GetPath()));
        wxTheClipboard->Close();
    }
}

void CPane::OnCopyRow(wxCommandEvent& event) {
    // copy_row and copy_cell read from the brief list in brief mode and from the full list in
    // every other mode.
    CListViewImpl* list = view_mode_ == kViewBrief ? brief_ : full_;
    const bool cell = event.GetId() == command_id("copy_cell");
    const int row = cell ? list->LastClickRow() : doc_.cursor();
    // A row of -1 (no click yet, or no cursor) or one past the end copies nothing.
    if (row < 0 || row >= static_cast<int>(doc_.rows())) return;
    wxString text;
    if (cell) {
        text = list->CellTextOf(row, std::max(0, list->LastClickColumn()));
    } else {
        // In report form all columns are joined with tabs: three columns give "a\tb\tc". Other
        // forms copy column 0 only.
        const int columns =
            list->GetForm() == CTarvelListView::kReport ? static_cast<int>(list->GetColumnKinds().size()) : 1;
        for (int c = 0; c < columns; ++c)
            text += (c ? "\t" : "") + list->CellTextOf(row, c);
    }
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
}

// ------------------------------------------------------------------------------------------------
// The other pane

void CPane::OnQuickKey(wxCommandEvent&) {
    if (!opposite_) return;
    // Sends mode_quick to the other pane's handler chain rather than to this pane's own.
    wxCommandEvent e(wxEVT_MENU, command_id("mode_quick"));
    e.SetEventObject(this);
    opposite_->GetEventHandler()->ProcessEvent(e);
}

void CPane::OnClone(wxCommandEvent&) {
    if (!opposite_ || !location_.driver()) return;
    const PaneItem* item = doc_.cursor_item();
    const wxString focus = item && !item->is_parent() ? wxString::FromUTF8(item->name()) : wxString();
    // The other pane takes this pane's sort flags and view mode, then reopens this folder by its
    // path text, with the cursor on the current item's name (the parent entry gives none).
    opposite_->doc_.set_sort_flags(doc_.sort_flags());
    if (opposite_->view_mode_ != view_mode_) opposite_->SetViewMode(view_mode_);
    opposite_->OpenPath(wxString::FromUTF8(location_.path_text('/')), true, focus);
}

void CPane::OnSwap(wxCommandEvent&) {
    if (!opposite_ || !location_.driver() || !opposite_->location_.driver()) return;
    auto focus_of = [](const CPane* pane) {
        const PaneItem* item = pane->doc_.cursor_item();
        return item && !item->is_parent() ? item->name() : std::string();
    };
    // Cursor names are taken before either pane moves.
    const std::string mine = focus_of(this), theirs = focus_of(opposite_);
    // Each pane takes the other's location as it is (an archive or a site stays open).
    tp::fs::CDPFileSystem kept;
    // This pane's location is copied first, because ShowLocation replaces location_ before the
    // other pane needs it.
    kept.assign(location_.location());
    ShowLocation(opposite_->location_.location(), theirs);
    opposite_->ShowLocation(kept.location(), mine);
}

void CPane::OnToggle(wxCommandEvent&) {
    if (wxWindow* top = wxGetTopLevelParent(this)) {
        wxCommandEvent e(wxEVT_MENU, command_id(side_ == 0 ? "left_toggle" : "right_toggle"));
        e.SetEventObject(this);
        // The toggle is posted to the top-level window, so it runs after this handler returns.
        wxPostEvent(top->GetEventHandler(), e);
    }
}

void CPane::OnCompare(wxCommandEvent&) {
    if (!opposite_) return;
    wxBusyCursor busy;
    // Compares the two folders (folder creation times only when that option is on) and changes
    // both documents, so both panes refresh their selection.
    compare_folders(doc_, opposite_->doc_, tp::engine::context().options().EnableTime_FolderCreate);
    SelectionChanged();
    opposite_->SelectionChanged();
}

// ------------------------------------------------------------------------------------------------
// The desktop: file browser, terminal, folder choice, open with

void CPane::OnExplorer(wxCommandEvent&) {
    if (!location_.driver() || !tp::fs::is_host(location_.driver())) return;
    wxString error;
    // Opens the pane's folder, converted to the host's local path, in the desktop file browser;
    // non-local locations do nothing.
    const std::string folder = tp::fs::host_local_path(location_.driver(), location_.folder());
    if (!open_in_file_browser(folder, &error))
        error_box(this, wxString::Format(catalogue_text(kMsgFailedToRun), GetPath()));
}

void CPane::OnDirCmd(wxCommandEvent&) {
    const bool local = location_.driver() && tp::fs::is_host(location_.driver());
    // On non-local locations the terminal opens in the home folder; its title is "<Terminal> -
    // <folder>".
    const std::string folder = local ? tp::fs::host_local_path(location_.driver(), location_.folder())
                                     : wxGetHomeDir().utf8_string();
    wxString error;
    const wxString title = wxString::Format("%s - %s", catalogue_text(kMsgTerminal), wxString::FromUTF8(folder));
    if (!open_terminal(folder, title, {}, &error))
        error_box(this, wxString::Format(catalogue_text(kMsgFailedToRun), error));
}

void CPane::OnDir(wxCommandEvent&) {
    if (!location_.driver() || !tp::fs::is_host(location_.driver())) return;
    const std::string folder = tp::fs::host_local_path(location_.driver(), location_.folder());
    wxString error;
    // Runs "ls -l" on the folder in a terminal; "--" keeps a folder name that starts with '-' from
    // being read as an option.
    if (!open_terminal(folder, "ls", {"ls", "-l", "--", folder}, &error))
        error_box(this, wxString::Format(catalogue_text(kMsgFailedToRun), error));
}

void CPane::OnFolderDialog(wxCommandEvent& event) {
    // cmd_tree and network_nethood share the dialog; network_nethood has its own title and a fixed
    // 450x550 size. The dialog starts at the pane's folder on local locations and at the home
    // folder otherwise.
    const bool nethood = event.GetId() == command_id("network_nethood");
    const bool local = location_.driver() && tp::fs::is_host(location_.driver());
    wxDirDialog dlg(this, nethood ? catalogue_text(kMsgNetwork) : wxString(wxDirSelectorPromptStr),
                    local ? GetPath() : wxGetHomeDir(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (nethood) dlg.SetSize(450, 550);
    if (dlg.ShowModal() == wxID_OK) OpenPath(dlg.GetPath());
}

void CPane::OnAssociate(wxCommandEvent&) {
    const PaneItem* item = doc_.cursor_item();
    // Folders and an empty cursor do nothing.
    if (!item || item->is_folder()) return;
    std::string path = GetLocalPath(*item);
    tp::fs::CFSFile local;
    if (path.empty()) {
        // A file that is not on a local disk is copied to the temporary folder first.
        tp::fs::CFSFile source(location_.open_file(item->name(), tp::fs::kOpenRead));
        // `local` stays open until the end of the function, so the temporary copy's handle lives
        // through the dialog and the launch.
        if (source.is_open()) local = tp::fs::CFSFile(tp::fs::local_copy(source.get(), "open", &path));
        if (!local.is_open()) {
            error_box(this, wxString::Format(catalogue_text(kMsgFailedToRun), GetItemPath(*item)));
            return;
        }
    }
    // The chooser gets the pane's GTK top-level as its parent only when that is a window;
    // gtk_dialog_run blocks until the user answers.
    GtkWidget* top = GetHandle() ? gtk_widget_get_toplevel(static_cast<GtkWidget*>(GetHandle())) : nullptr;
    GFile* file = g_file_new_for_path(path.c_str());
    GtkWidget* dlg = gtk_app_chooser_dialog_new(top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                                                GTK_DIALOG_MODAL, file);
    if (gtk_dialog_run(GTK_DIALOG(dlg)) == GTK_RESPONSE_OK) {
        if (GAppInfo* app = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dlg))) {
            GList* files = g_list_append(nullptr, file);
            GError* err = nullptr;
            if (!g_app_info_launch(app, files, nullptr, &err))
                error_box(this, wxString::Format(catalogue_text(kMsgFailedToRun), wxString::FromUTF8(path)));
            if (err) g_error_free(err);
            // g_list_free frees only the list nodes; `file` and `app` are released separately.
            g_list_free(files);
            g_object_unref(app);
        }
    }
    gtk_widget_destroy(dlg);
    g_object_unref(file);
}

void CPane::OnOpenWith(wxCommandEvent& event) {
    const auto index =
        tp::engine::range_index(tp::app::command_ids(), tp::engine::kExpCtxRange, event.GetId());
    // Ids outside the range, or beyond the applications of the last context menu, do nothing; the
    // launch passes every path collected for that menu.
    if (!index || *index >= static_cast<int>(open_with_apps_.size())) return;
    wxString error;
    if (!launch_app(open_with_apps_[*index], open_with_paths_, &error))
        error_box(this, wxString::Format(catalogue_text(kMsgFailedToRun), error));
}

// ------------------------------------------------------------------------------------------------
// Settings of the pane

void CPane::OnFont(wxCommandEvent&) {
    auto& o = tp::engine::context().options();
    wxFontData data;
    wxFont current;
    // The dialog starts from the stored font when that description yields a valid font, else from
    // the pane's current font.
    if (!o.font_pane.empty()) current.SetNativeFontInfo(o.font_pane);
    data.SetInitialFont(current.IsOk() ? current : GetFont());
    wxFontDialog dlg(this, data);
    if (dlg.ShowModal() != wxID_OK) return;
    // Cancel leaves the options alone; a chosen font is stored and every pane re-applies its
    // settings.
    o.font_pane = dlg.GetFontData().GetChosenFont().GetNativeFontInfoDesc();
    for (CPane* p : All())
        p->ApplySettings();
}

void CPane::OnSaveState(wxCommandEvent&) {
    SaveState();
    // Saves this pane's keys and flushes the store when a context and a store exist.
    if (tp::engine::has_context() && tp::engine::context().store()) tp::engine::context().store()->flush();
}

// ------------------------------------------------------------------------------------------------
// Sorting

namespace {

// The sort order a sort command stands for (kSortNone for another command).
uint32_t order_of_command(int id) {
    if (id == wxID_VIEW_SORTNAME) return kSortName;
    if (id == wxID_VIEW_SORTTYPE) return kSortExt;
    if (id == wxID_VIEW_SORTDATE) return kSortTime;
    if (id == wxID_VIEW_SORTSIZE) return kSortSize;
    if (id == command_id("sort_create")) return kSortCreate;
    if (id == command_id("sort_type")) return kSortType;
    // Every other id, sort_none included, maps to kSortNone.
    return kSortNone;
}

} // namespace

void CPane::OnSortCommand(wxCommandEvent& event) {
    // An order bit toggles the direction (see SetSort).
    SetSort(order_of_command(event.GetId()));
}

void CPane::OnSortColumn(wxCommandEvent& event) {
    const uint32_t order = column_sort_order(header_menu_kind_);
    // header_menu_kind_ is the column whose header menu was opened last. The plain "sort" item,
    // the type column and unsortable columns do nothing.
    if (!order || header_menu_kind_ == kColType || event.GetId() == command_id("sort")) return;
    // The order gets an explicit direction bit, so this sets the direction instead of toggling it.
    SetSort(order | (event.GetId() == command_id("sort_a") ? kSortAscending : kSortDescending));
}

void CPane::OnUpdateSort(wxUpdateUIEvent& event) {
    // A command is checked when its order is the current one; sort_none is checked when the
    // document is unsorted.
    event.Check(sort_order(doc_.sort_flags()) == order_of_command(event.GetId()));
}

void CPane::ViewHeaderMenu(wxWindow* view, int kind, const wxPoint& pt) {
    std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu("popup_column"));
    if (!menu) return;
    header_menu_kind_ = kind;
    const uint32_t order = column_sort_order(kind);
    // Only sortable columns other than the type column enable "ascending" and "descending".
    const bool sortable = order != 0 && kind != kColType;
    const uint32_t flags = doc_.sort_flags();
    for (const char* name : {"sort_a", "sort_d"}) {
        wxMenuItem* item = menu->FindItem(command_id(name));
        if (!item) continue;
        item->Enable(sortable);
    }
    // Exactly one of the three radio items is checked: this column's direction when it is the
    // current order, else "sort".
    const bool ours = sortable && sort_order(flags) == order;
    if (ours && sort_ascending(flags))
        menu->Check(command_id("sort_a"), true);
    else if (ours)
        menu->Check(command_id("sort_d"), true);
    else
        menu->Check(command_id("sort"), true);
    // The point is converted from the view's client coordinates to the pane's, because the menu
    // pops up on the pane.
    PopupMenu(menu.get(), ScreenToClient(view->ClientToScreen(pt)));
}

// ------------------------------------------------------------------------------------------------
// Selection

void CPane::OnSelection(wxCommandEvent& event) {
    // The option decides whether folders take part in select all, select none and invert.
    const bool folders = tp::engine::context().options().EnableFolder_Select;
    const int id = event.GetId();
    if (id == wxID_SELECTALL)
        doc_.select_all(true, folders);
    else if (id == command_id("selection_none"))
        doc_.select_all(false, folders);
    else
        doc_.invert_selection(folders);
    SelectionChanged();
}

void CPane::OnSelectMask(wxCommandEvent& event) {
    // wxID_ADD selects by mask and wxID_REMOVE deselects. Cancel leaves both the remembered mask
    // and the selection unchanged.
    const bool select = event.GetId() == wxID_ADD;
    CPanelDialog dlg(this, select ? catalogue_text(kMsgSelectFiles) : _("Deselect files"), "panel_mask");
    auto* edit = tp::app::find_control<wxTextCtrl>(dlg.GetPanel(), "edit");
    if (!edit) return;
    edit->SetValue(remembered_mask());
    edit->SelectAll();
    edit->SetFocus();
    if (dlg.ShowModal() != wxID_OK) return;
    remembered_mask() = edit->GetValue();
    doc_.select_mask(remembered_mask().utf8_string(), select, tp::engine::context().options().EnableFolder_Select);
    SelectionChanged();
}

void CPane::OnToggleRow(wxCommandEvent& event) {
    const int row = doc_.cursor();
    if (row < 0) return;
    doc_.toggle_row(row);
    // Only the toggled row is repainted.
    if (CPanelListCtrl* v = GetView()) v->RefreshRowOf(row);
    // wxID_UNDERLINE also moves the cursor down one row, except on the last row.
    if (event.GetId() == wxID_UNDERLINE && row + 1 < static_cast<int>(doc_.rows())) SetCursorRow(row + 1);
    SelectionChanged();
}

// ------------------------------------------------------------------------------------------------
// Views, tree, information, menus

void CPane::OnViewMode(wxCommandEvent& event) {
    const int id = event.GetId();
    // Any id other than list and details means thumbnails.
    SetViewMode(id == wxID_VIEW_LIST ? kViewBrief : (id == wxID_VIEW_DETAILS ? kViewFull : kViewThumbs));
}

void CPane::OnListView(wxCommandEvent&) {
    // The icon toolbar's list button: between the detailed and the brief list.
    SetViewMode(view_mode_ == kViewFull ? kViewBrief : kViewFull);
}

void CPane::OnUpdateViewMode(wxUpdateUIEvent& event) {
    const int id = event.GetId();
    const int mode = id == wxID_VIEW_LIST ? kViewBrief : (id == wxID_VIEW_DETAILS ? kViewFull : kViewThumbs);
    event.Check(view_mode_ == mode);
}

void CPane::OnModeTree(wxCommandEvent& event) {
    // Without a tree slot, mode_tree and its update-UI request go on to the handlers after the
    // pane.
    if (!tree_) {
        event.Skip();
        return;
    }
    ShowTree(!IsTreeShown());
}

void CPane::OnUpdateTree(wxUpdateUIEvent& event) {
    if (!tree_) {
        event.Skip();
        return;
    }
    event.Check(IsTreeShown());
}

void CPane::OnInfo(wxCommandEvent&) {
    CPaneInfoDialog dlg(this, this);
    dlg.ShowModal();
}

void CPane::OnPulldown(wxCommandEvent&) {
    std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu("popup_pane"));
    if (!menu) return;
    if (tp::engine::has_context()) {
        // The table is a local copy; the aliases added to it only affect the keys this menu shows.
        auto table = tp::engine::context().accelerators();
        // The menu's `toggle` and `pane_drive` show the keys of this side's commands.
        const int toggle = command_id(side_ == 0 ? "left_toggle" : "right_toggle");
        const int drive = command_id(side_ == 0 ? "left_drive" : "right_drive");
        for (auto& entry : table) {
            if (entry.command == toggle) table.push_back({entry.flags, entry.key, command_id("toggle")});
            if (entry.command == drive) table.push_back({entry.flags, entry.key, command_id("pane_drive")});
        }
        tp::app::show_keys_in_menu(menu.get(), table);
    }
    // The menu drops down just below the caption, or at the pane's corner when there is no
    // caption.
    PopupMenu(menu.get(),
              caption_ ? caption_->GetPosition() + wxPoint(0, caption_->GetSize().y) : wxPoint(0, 0));
}

void CPane::OnCaptionButton(wxCommandEvent& event) {
    const bool close = event.GetId() == command_id("caption_close");
    // In quick view the close button leaves quick view instead of hiding the pane.
    if (close && view_mode_ == kViewQuick) {
        wxCommandEvent e(wxEVT_MENU, command_id("mode_quick"));
        ProcessWindowEvent(e);
        return;
    }
    // Close hides this pane; maximize hides the other one.
    const int side = close ? side_ : 1 - side_;
    if (wxWindow* top = wxGetTopLevelParent(this)) {
        wxCommandEvent e(wxEVT_MENU, command_id(side == 0 ? "left_toggle" : "right_toggle"));
        e.SetEventObject(this);
        wxPostEvent(top->GetEventHandler(), e);
    }
}

void CPane::OnUpdateLocal(wxUpdateUIEvent& event) {
    // popup_dp's submenu "explorer" (the applications) shares the name of the command.
    if (auto* menu = dynamic_cast<wxMenu*>(event.GetEventObject())) {
        // For the submenu item, enabled means the submenu has at least one application.
        if (wxMenuItem* item = menu->FindItem(event.GetId()); item && item->IsSubMenu()) {
            event.Enable(item->GetSubMenu()->GetMenuItemCount() > 0);
            return;
        }
    }
    // Otherwise explorer and dir are enabled on local locations only.
    event.Enable(location_.driver() && tp::fs::is_host(location_.driver()));
}

void CPane::OnUpdateHistory(wxUpdateUIEvent& event) {
    event.Enable(event.GetId() == wxID_BACKWARD ? history_.can_back() : history_.can_forward());
}

void CPane::ViewContextMenu(wxWindow* view, int row, const wxPoint& pt, bool ctrl) {
    const auto& o = tp::engine::context().options();
    // The ctrl variant has its own option. 2 toggles the row's selection instead of showing a
    // menu, and 1 shows only the applications when there are any.
    const int action = ctrl ? o.ContextCtrl : o.Context;
    const wxPoint at = ScreenToClient(view->ClientToScreen(pt));
    // A click below the rows shows the list background menu.
    if (row < 0) {
        std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu("popup_listview"));
        if (menu) PopupMenu(menu.get(), at);
        return;
    }
    if (action == 2) {
        doc_.toggle_row(row);
        if (CPanelListCtrl* v = GetView()) v->RefreshRowOf(row);
        SelectionChanged();
        return;
    }
    // The cursor moves to the clicked row unless that row is the cursor or is selected, so a
    // selection stays intact when its rows are right-clicked.
    if (row != doc_.cursor() && !doc_.at_row(row).selected) SetCursorRow(row);
    // The applications that open the selection ("Open with"), on local disks only.
    open_with_apps_.clear();
    open_with_paths_.clear();
    std::vector<std::string> types;
    if (location_.driver() && tp::fs::is_host(location_.driver())) {
        // Collects the local paths of the selection and each distinct content type once; on
        // non-local locations both stay empty and no applications are offered.
        for (const PaneItem* item : GetSelection()) {
            open_with_paths_.push_back(GetLocalPath(*item));
            const std::string type = content_type_of_name(item->name(), item->is_folder());
            if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
        }
    }
    wxMenu apps;
    int n = 0;
    for (const DesktopApp& app : apps_for_types(types)) {
        // At most kExpCtxRange.last + 1 applications get ids, and open_with_apps_[n] matches the
        // n-th id in the range.
        if (n > tp::engine::kExpCtxRange.last) break;
        apps.Append(command_id(tp::engine::kExpCtxRange.name(n)), app.name, app.description);
        open_with_apps_.push_back(app.id);
        ++n;
    }
    if (action == 1 && n > 0) {
        PopupMenu(&apps, at);
        return;
    }
    // The context menu with the program's keys shown, loaded afresh: its `explorer` submenu is
    // filled for this folder below.
    std::unique_ptr<wxMenu> owned(wxXmlResource::Get()->LoadMenu("popup_dp"));
    wxMenu* menu = owned.get();
    if (!menu) return;
    if (tp::engine::has_context()) tp::app::show_keys_in_menu(menu, tp::engine::context().accelerators());
    wxMenuItem* explorer = tp::app::find_menu_item(menu, "explorer");
    wxMenu* sub = explorer ? explorer->GetSubMenu() : nullptr;
    if (sub) {
        // The explorer submenu is emptied and refilled with the application items under the same
        // ids, and disabled when there are none.
        while (sub->GetMenuItemCount() > 0)
            sub->Destroy(sub->FindItemByPosition(0));
        for (wxMenuItem* item : apps.GetMenuItems())
            sub->Append(item->GetId(), item->GetItemLabelText(), item->GetHelp());
        explorer->Enable(n > 0);
    }
    PopupMenu(menu, at);
}
