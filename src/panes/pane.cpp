/*
 * Manages one file pane: a location (`location_`), the document of its items (`doc_`), three views
 * of that document (full list, brief list, thumbnails) with one shown at a time, a caption, a
 * status line and an optional tree in a splitter. Opening a folder runs ShowLocation or
 * ChangeFolder, then FolderChanged (history, caption, monitor, event), then Reread, which calls
 * ReadFolder and AfterRead to place the cursor. Icons are filled lazily: RowIcon queues requests
 * to a worker thread, OnThread takes the results, and OnIdle requests one more icon at a time.
 * Settings and the stored state are loaded at construction and written back at destruction. Two
 * one-second timers refresh the clock used for time texts, trigger pending rereads and drive
 * tooltips.
 */
#include "panes/pane.h"

#include <wx/busyinfo.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>
#include <wx/tooltip.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "engine/app_context.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "fs/containers/detect.h"
#include "fs/host.h"
#include "fs/path_rules.h"
#include "panes/desktop_types.h"
#include "panes/engine/pe_info.h"
#include "panes/file_system_monitor.h"
#include "panes/icon_worker.h"
#include "panes/launcher_shell.h"
#include "panes/list_view_impl.h"
#include "panes/pane_caption.h"
#include "panes/pane_doc_template.h"
#include "panes/pane_icons.h"
#include "panes/pane_launch.h"
#include "panes/pane_status.h"
#include "panes/search_handler.h"
#include "panes/thumbnail_ctrl.h"
#include "resources/xrc.h"

using namespace tp::panes;
using tp::app::command_id;

// Raised by ViewFocused only when the pane turns active, and by FolderChanged with the display
// path as the event string.
wxDEFINE_EVENT(wxEVT_PANE_ACTIVATED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_PANE_FOLDER_CHANGED, wxCommandEvent);

namespace {

// Registry of every live pane: the constructor appends and the destructor erases;
// ApplySettingsToAll and RefreshAfterOperation walk it. A function-local static exists before
// first use.
std::vector<CPane*>& all_panes() {
    static std::vector<CPane*> panes;
    return panes;
}

// Unix layouts hide names with a leading dot, except "..": ".profile" is hidden, ".." is not.
// Other layouts test the hidden attribute bit.
bool is_hidden(const tp::fs::FSEntry& e) {
    if (e.unix_layout) return !e.name.empty() && e.name[0] == '.' && e.name != "..";
    return (e.attributes & tp::fs::kAttrHidden) != 0;
}

} // namespace

const std::vector<CPane*>& CPane::All() {
    return all_panes();
}

// Runs each second (started in the constructor). It refreshes the "now" used for relative time
// texts and, if a reread is both pending and allowed, posts a refresh menu event to the pane
// instead of rereading here.
void CPane::CRefreshTimer::Notify() {
    pane_->cell_options_.now = time(nullptr);
    if (pane_->needs_reread_ && pane_->reread_allowed_)
        wxQueueEvent(pane_, new wxCommandEvent(wxEVT_MENU, wxID_REFRESH));
}

// LoadState runs before CreateControls because the controls take their column set and view mode
// from it. ApplySettings runs while the views are still null, and its loop skips them.
CPane::CPane(wxWindow* parent, int side) : side_(side), refresh_timer_(this), tooltip_timer_(this) {
    all_panes().push_back(this);
    icons_ = std::make_unique<CPaneIcons>();
    // Uses the "dp_pane" resource panel if it loads; otherwise it creates a plain panel, and
    // CreateControls builds the layout by hand.
    if (!wxXmlResource::Get()->LoadPanel(this, parent, "dp_pane")) Create(parent, wxID_ANY);
    SetName(GetGroup());
    LoadState();
    ApplySettings();
    CreateControls();
    BindCommands();
    Bind(wxEVT_IDLE, &CPane::OnIdle, this);
    Bind(wxEVT_THREAD, &CPane::OnThread, this);
    Bind(wxEVT_TIMER, &CPane::OnTooltipTimer, this, tooltip_timer_.GetId());

    // The document view exists only when a PaneDocTemplate is registered; if `view_` stays null,
    // activation and destruction skip the document manager.
    if (PaneDocTemplate* t = PaneDocTemplate::Get(wxDocManager::GetDocumentManager())) view_ = t->CreatePaneView(this);
    worker_ = std::make_unique<CIconWorker>(this);
    monitor_ = std::make_unique<CFileSystemMonitor>(this, command_id("filesystem_notify"));

    // The stored folder; else the documents folder; else the pane stays without a folder.
    wxString start = state_.has_dir ? state_.dir : wxStandardPaths::Get().GetDocumentsDir();
    // The focus name is used only with the stored folder. If the stored folder fails to open, the
    // documents folder is tried once more, without a focus.
    bool opened = !start.empty() && OpenPath(start, false, state_.has_dir ? state_.focus : wxString());
    if (!opened && state_.has_dir) opened = OpenPath(wxStandardPaths::Get().GetDocumentsDir(), false);
    tooltip_timer_.Start(1000);
    refresh_timer_.Start(1000);
    // The icon thread starts only if some folder opened and the IconThread option is on.
    if (opened && tp::engine::context().options().IconThread) worker_->start();
}

// State is saved first, while the views and the document still exist, because SaveState reads
// both. Timers, worker and monitor stop before anything is torn down, and the opposite pane's back
// link is cleared.
CPane::~CPane() {
    SaveState();
    refresh_timer_.Stop();
    tooltip_timer_.Stop();
    worker_->stop();
    monitor_->release();
    if (opposite_ && opposite_->opposite_ == this) opposite_->opposite_ = nullptr;
    if (view_) {
        // The view is deactivated in the document manager before it is deleted, so the manager is
        // not left with a deleted current view.
        if (wxDocManager* m = view_->GetDocumentManager(); m && m->GetCurrentView() == view_)
            m->ActivateView(view_, false);
        delete view_; // the document goes with its last view
    }
    // Pops and deletes the search handlers that CreateControls pushed onto each view.
    for (wxWindow* view :
         {static_cast<wxWindow*>(full_), static_cast<wxWindow*>(brief_), static_cast<wxWindow*>(thumbs_)})
        if (view) view->PopEventHandler(true);
    auto& panes = all_panes();
    panes.erase(std::remove(panes.begin(), panes.end(), this), panes.end());
    doc_.clear();
    location_.release();
}

// Either finds the caption placeholder, splitter and list panel in the resource panel, or builds a
// vertical caption / splitter / status layout. The splitter starts with the list panel alone;
// SetTree adds the tree later.
void CPane::CreateControls() {
    wxWindow* caption_place = FindWindow(command_id("caption"));
    split_ = tp::app::find_control<wxSplitterWindow>(this, "split");
    list_panel_ = FindWindow(command_id("panel_split"));
    const bool from_resource = split_ && list_panel_ && caption_place;
    if (!from_resource) {
        // Without the resource panel the pane builds the same layout itself.
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        split_ = new wxSplitterWindow(this, command_id("split"), wxDefaultPosition, wxDefaultSize,
                                      wxSP_LIVE_UPDATE | wxSP_3DSASH | wxSP_NOBORDER);
        list_panel_ = new wxPanel(split_, command_id("panel_split"));
        list_panel_->SetSizer(new wxBoxSizer(wxVERTICAL));
        split_->Initialize(list_panel_);
        caption_ = new CPaneCaption(this, this, command_id("caption"));
        status_ = new CPaneStatus(this, command_id("status"));
        sizer->Add(caption_, 0, wxEXPAND);
        sizer->Add(split_, 1, wxEXPAND);
        sizer->Add(status_, 0, wxEXPAND);
        SetSizer(sizer);
    } else {
        caption_ = new CPaneCaption(this, caption_place->GetParent(), wxID_ANY);
        status_ = new CPaneStatus(this, wxID_ANY);
        wxXmlResource::Get()->AttachUnknownControl("caption", caption_, this);
        wxXmlResource::Get()->AttachUnknownControl("status", status_, this);
        // The list panel must be the splitter's first window, because ShowTree splits with the
        // tree before it and unsplits the tree away.
        if (split_->GetWindow1() != list_panel_) split_->Initialize(list_panel_);
    }
    split_->SetMinimumPaneSize(40);
    // All three views share the list panel as parent; SetViewMode shows exactly one of them.
    full_ = new CListViewImpl(this, list_panel_, wxID_ANY, CTarvelListView::kReport);
    brief_ = new CListViewImpl(this, list_panel_, wxID_ANY, CTarvelListView::kList);
    thumbs_ = new CTarvelThumbnailCtrl(this, list_panel_, wxID_ANY);
    if (from_resource) {
        wxXmlResource::Get()->AttachUnknownControl("list_full", full_, this);
        wxXmlResource::Get()->AttachUnknownControl("list_brief", brief_, this);
        wxXmlResource::Get()->AttachUnknownControl("thumb", thumbs_, this);
    } else {
        for (wxWindow* w :
             {static_cast<wxWindow*>(full_), static_cast<wxWindow*>(brief_), static_cast<wxWindow*>(thumbs_)})
            list_panel_->GetSizer()->Add(w, 1, wxEXPAND);
    }
    full_->SetName("list_full");
    brief_->SetName("list_brief");
    thumbs_->SetName("thumb");
    caption_->SetName("caption");
    status_->SetName("status");
    // Each view gets a search handler on top of its handler stack, plus pointer tracking for the
    // tooltip timer. Leaving the window clears the position, so the next tick finds no row.
    for (wxWindow* view :
         {static_cast<wxWindow*>(full_), static_cast<wxWindow*>(brief_), static_cast<wxWindow*>(thumbs_)}) {
        view->PushEventHandler(new CSearchEvtHandlerImpl(this, view));
        view->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
            tooltip_pos_ = e.GetPosition();
            e.Skip();
        });
        view->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
            tooltip_pos_ = wxDefaultPosition;
            tooltip_row_ = -1;
            e.Skip();
        });
    }
    // Restores the report columns from state; empty widths let the view compute them.
    full_->SetColumnKinds(state_.columns, state_.widths);
    for (CPanelListCtrl* v : {static_cast<CPanelListCtrl*>(full_), static_cast<CPanelListCtrl*>(brief_),
                              static_cast<CPanelListCtrl*>(thumbs_)})
        v->ApplySettings();
    // `view_mode_` already equals the requested mode, so no reread happens here; this only shows
    // the right view and refreshes its rows.
    SetViewMode(view_mode_);
}

// Without a context or a store, `state_` keeps its defaults. The sort flags go to the document
// before any read, so the first read already sorts by them.
void CPane::LoadState() {
    if (tp::engine::has_context() && tp::engine::context().store())
        state_.load(*tp::engine::context().store(), GetGroup());
    doc_.set_sort_flags(state_.sort);
    view_mode_ = state_.view;
}

// Skips saving entirely without a store. Folder and focus are written only for reopenable
// locations, so FTP and driverless panes keep the previously stored folder. A parent entry under
// the cursor is saved as an empty focus.
void CPane::SaveState() {
    if (!tp::engine::has_context() || !tp::engine::context().store()) return;
    state_.sort = doc_.sort_flags();
    state_.view = view_mode_;
    if (full_) {
        state_.columns = full_->GetColumnKinds();
        state_.widths = full_->GetColumnWidths();
    }
    const bool reopenable = location_.driver() && location_.class_id() != tp::fs::kClassFtp;
    if (reopenable) {
        state_.dir = GetPath();
        const PaneItem* item = doc_.cursor_item();
        state_.focus = item && !item->is_parent() ? wxString::FromUTF8(item->name()) : wxString();
    }
    state_.save(*tp::engine::context().store(), GetGroup(), reopenable);
}

// Copies options into `cell_options_`, which cell texts, the status line and tooltips format with.
// The pane font changes only if the stored font description is non-empty and yields a valid font.
// The views and caption are null-checked because the constructor calls this before CreateControls.
void CPane::ApplySettings() {
    const auto& o = tp::engine::context().options();
    colours_ = scheme_colours(o.color_scheme, o.custom_scheme);
    cell_options_.size_format = o.SizeFormat;
    cell_options_.time.utc = o.EnableTime_UTC;
    cell_options_.time.today_yesterday = o.EnableTime_TodayYesterday;
    cell_options_.folder_create = o.EnableTime_FolderCreate;
    cell_options_.folder_upcase = o.EnableFolder_UpCase;
    cell_options_.folder_brackets = o.EnableFolder_Brackets;
    cell_options_.show_known_ext = o.EnableShowKnownExt;
    cell_options_.known_extension = [](std::string_view ext) { return is_known_extension(ext); };
    cell_options_.now = time(nullptr);
    wxFont font;
    if (!o.font_pane.empty()) font.SetNativeFontInfo(o.font_pane);
    if (font.IsOk()) SetFont(font);
    for (CPanelListCtrl* v : {static_cast<CPanelListCtrl*>(full_), static_cast<CPanelListCtrl*>(brief_),
                              static_cast<CPanelListCtrl*>(thumbs_)})
        if (v) v->ApplySettings();
    if (caption_) caption_->Refresh();
    Layout();
}

// Each pane is also reread, since options such as showing hidden entries change the listing
// itself.
void CPane::ApplySettingsToAll() {
    for (CPane* p : all_panes()) {
        p->ApplySettings();
        p->Reread();
    }
}

// ------------------------------------------------------------------------------------------------
// Activation

void CPane::SetActive(bool active) {
    // Does nothing if the state is unchanged, so the caption is not redrawn needlessly.
    if (active_ == active) return;
    active_ = active;
    if (caption_) caption_->SetActive(active);
}

// Moves keyboard focus only to a view that is on screen and not already focused; ViewFocused then
// updates activation.
void CPane::Activate() {
    if (wxWindow* view = GetView() ? GetView()->GetWindow() : nullptr) {
        if (view->IsShownOnScreen() && !view->HasFocus()) view->SetFocus();
    }
    ViewFocused();
}

// Makes this pane active and the opposite one inactive, and activates the document view. The
// activation event fires only on a change from inactive to active.
void CPane::ViewFocused() {
    const bool was = active_;
    SetActive(true);
    if (opposite_) opposite_->SetActive(false);
    if (view_ && view_->GetDocumentManager()) view_->GetDocumentManager()->ActivateView(view_, true);
    if (!was) {
        wxCommandEvent e(wxEVT_PANE_ACTIVATED, GetId());
        e.SetEventObject(this);
        ProcessWindowEvent(e);
    }
}

// A hidden opposite pane is never activated.
void CPane::SwitchToOpposite() {
    if (opposite_ && opposite_->IsShownOnScreen()) opposite_->Activate();
}

// Writes to field 0 of the enclosing frame's status bar, if the top-level parent is a frame that
// has one.
void CPane::SetFrameStatus(const wxString& text) {
    if (auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this)); frame && frame->GetStatusBar())
        frame->SetStatusText(text, 0);
}

// ------------------------------------------------------------------------------------------------
// Location

wxString CPane::GetPath() const {
    // The display form of the current location, built with '/' separators.
    return display_name(location_.path_text('/'));
}

bool CPane::HasMonitor() const {
    return monitor_ && monitor_->active();
}

// Opens into a separate filesystem object first, so a failed open leaves the current location
// untouched. If the path names a file, that file name becomes the focus and overrides the `focus`
// argument. An error box appears only when `report` is set.
bool CPane::OpenPath(const wxString& path, bool report, const wxString& focus) {
    tp::fs::CDPFileSystem next;
    const std::string utf8 = path.utf8_string();
    if (!next.open(&tp::engine::context().fs_root(), utf8)) {
        if (report)
            wxMessageBox(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgFailedToOpenFolder), path), tp::engine::kAppName,
                         wxOK | wxICON_ERROR, this);
        return false;
    }
    ShowLocation(next.location(), !next.file_name().empty() ? next.file_name() : focus.utf8_string());
    return true;
}

// The cursor name of the folder being left is stored in history first (a parent entry stores
// empty), because the document is cleared below. `focus_name_` is used once, by AfterRead.
void CPane::ShowLocation(const tp::fs::FSLocation& location, const std::string& focus) {
    if (const PaneItem* item = doc_.cursor_item())
        history_.set_focus(item->is_parent() ? std::string() : item->name());
    StopMonitor();
    location_.assign(location);
    focus_name_ = focus;
    doc_.clear();
    FolderChanged();
    Reread();
}

// The leaving name is taken before the change because the document is cleared afterwards. On
// failure it beeps and returns with location, history and document unchanged. The focus to use
// comes back from change_folder.
bool CPane::ChangeFolder(const std::string& relative) {
    if (!location_.driver()) return false;
    const PaneItem* item = doc_.cursor_item();
    const std::string leaving = item && !item->is_parent() ? item->name() : std::string();
    std::string focus;
    if (!location_.change_folder(relative, &focus)) {
        wxBell();
        return false;
    }
    history_.set_focus(leaving);
    StopMonitor();
    focus_name_ = focus;
    doc_.clear();
    FolderChanged();
    Reread();
    return true;
}

// Below the root it goes to "..". At the root, and only with the UpToDrive option, it sends the
// "pane_drive" command to the pane instead.
void CPane::GoUp() {
    if (!location_.driver()) return;
    if (!location_.is_root()) {
        ChangeFolder("..");
    } else if (tp::engine::context().options().UpToDrive) {
        wxCommandEvent e(wxEVT_MENU, command_id("pane_drive"));
        e.SetEventObject(this);
        ProcessWindowEvent(e);
    }
}

// FTP locations never enter history. The monitor is restarted for the new location, and the
// folder-changed event carries the display path.
void CPane::FolderChanged(bool add_to_history) {
    const wxString path = GetPath();
    if (add_to_history && location_.class_id() != tp::fs::kClassFtp)
        history_.visit(location_.path_text('/'), focus_name_);
    if (caption_) caption_->SetPath(path);
    StartMonitor();
    wxCommandEvent e(wxEVT_PANE_FOLDER_CHANGED, GetId());
    e.SetString(path);
    e.SetEventObject(this);
    ProcessWindowEvent(e);
}

void CPane::StartMonitor() {
    if (monitor_ && location_.driver()) monitor_->watch(location_);
}

void CPane::StopMonitor() {
    if (monitor_) monitor_->release();
}

// Re-entry guard. A nested call (for example LeaveGoneFolder → OpenPath → ShowLocation → Reread)
// only raises the counter and returns, and each raise buys one more loop round. Trace: the outer
// call sets 1, the nested call makes it 2, the outer call decrements to 1 and continues, reads the
// new folder, then decrements to 0 and stops. A round with rereads disallowed or no driver reads
// nothing.
void CPane::Reread() {
    if (reread_nesting_ > 0) {
        ++reread_nesting_;
        return;
    }
    reread_nesting_ = 1;
    while (reread_nesting_ > 0) {
        if (reread_allowed_ && location_.driver()) {
            needs_reread_ = false;
            const int row = doc_.cursor();
            const PaneItem* item = doc_.cursor_item();
            const std::string name = item ? item->name() : std::string();
            // The selection survives a reread of the same folder, name by name.
            std::unordered_set<std::string> selected;
            for (const PaneItem& i : doc_.items())
                if (i.selected) selected.insert(i.name());
            // Returns 0 or the errno of the failed read; the listing is sorted and pushed to the
            // views either way.
            const int error = ReadFolder();
            // The decrement balances the nested Reread that OpenPath caused. That round then reads
            // the ancestor folder with its own cursor and name, and the stale selection set is
            // dropped.
            if (error && LeaveGoneFolder(error)) {
                // Another folder is open: the next round reads it.
                --reread_nesting_;
                continue;
            }
            if (!selected.empty()) {
                for (PaneItem& i : doc_.items())
                    i.selected = selected.count(i.name()) != 0;
            }
            AfterRead(row, name);
        }
        --reread_nesting_;
    }
}

// Only "no such entry" and "not a directory" errors are handled. It climbs one component at a
// time, focusing the child it came from: "/a/b/c" tries "/a/b" with focus "c", then "/a" with "b",
// then "/" with "a". A path of "/" or one without '/' gives up. Success means OpenPath has reread.
bool CPane::LeaveGoneFolder(int error) {
    if (error != ENOENT && error != ENOTDIR) return false;
    std::string path = location_.path_text('/');
    for (;;) {
        const size_t cut = path.find_last_of('/');
        if (cut == std::string::npos || path.size() <= 1) return false;
        const std::string child = path.substr(cut + 1);
        path = cut == 0 ? "/" : path.substr(0, cut);
        if (OpenPath(wxString::FromUTF8(path), false, wxString::FromUTF8(child))) return true;
    }
}

// Reads and sorts the current folder and tells every view, stamping each one. The parent entry is
// listed only outside the root and outside thumbnail mode. The idle icon scan restarts at item 0,
// and the read time goes to the frame status when Timing is on.
int CPane::ReadFolder() {
    const auto& o = tp::engine::context().options();
    const auto started = std::chrono::steady_clock::now();
    wxBusyCursor busy;
    worker_->clear();
    CDPDoc::ReadOptions opt;
    opt.show_hidden = o.EnableHiddenSystem;
    opt.parent_entry = view_mode_ != kViewThumbs && !location_.is_root();
    const int error = doc_.read(location_.driver(), location_.folder(), opt) ? 0 : errno;
    SortOptions sort;
    sort.folder_create = o.EnableTime_FolderCreate;
    sort.natural = o.BetterSort;
    // Type texts are filled during sorting through the callback, because sorting by type needs
    // them.
    doc_.sort(sort, [this](PaneItem& item) { FillTypeText(item); });
    icon_scan_ = 0;
    cell_options_.now = time(nullptr);
    for (CPanelListCtrl* v : {static_cast<CPanelListCtrl*>(full_), static_cast<CPanelListCtrl*>(brief_),
                              static_cast<CPanelListCtrl*>(thumbs_)}) {
        v->RowsChanged();
        v->Stamp();
    }
    if (o.Timing) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        SetFrameStatus(timing_text(_("Read directory"), ms));
    }
    return error;
}

// A pending `focus_name_` wins over the previous cursor name. If the name is not found, the old
// row index is kept (0 if there was none). Example: the cursor sat on row 5, "x.txt", which was
// deleted, so the cursor stays at row 5. `focus_name_` is cleared so it applies to one read only.
void CPane::AfterRead(int old_row, const std::string& old_name) {
    const std::string& wanted = focus_name_.empty() ? old_name : focus_name_;
    int row = wanted.empty() ? -1 : doc_.find_row(wanted);
    if (row < 0) row = old_row < 0 ? 0 : old_row;
    focus_name_.clear();
    SetCursorRow(row);
    UpdateStatus();
    RequestVisibleIcons();
}

// Marks every pane without an active monitor, leaving monitored ones to their notifications, then
// rereads each marked pane that allows it. Marking everything first keeps the two passes
// independent of the order of panes.
void CPane::RefreshAfterOperation() {
    for (CPane* p : all_panes()) {
        if (!p->HasMonitor()) p->MarkNeedsReread();
    }
    for (CPane* p : all_panes()) {
        if (p->NeedsReread() && p->reread_allowed_) p->Reread();
    }
}

// ------------------------------------------------------------------------------------------------
// Items

std::vector<const PaneItem*> CPane::GetSelection() const {
    // The returned pointers refer to items held by `doc_`.
    std::vector<const PaneItem*> out;
    for (size_t row : doc_.selection_rows())
        out.push_back(&doc_.at_row(row));
    return out;
}

// The parent entry maps to the current folder itself, not to its parent.
std::string CPane::ItemInner(const PaneItem& item) const {
    return item.is_parent() ? location_.folder() : tp::fs::join_path(location_.folder(), item.name(), '/');
}

// Empty without a location; the parent entry yields the pane's own path.
wxString CPane::GetItemPath(const PaneItem& item) const {
    if (!location_.driver()) return {};
    if (item.is_parent()) return GetPath();
    return display_name(tp::fs::full_path(location_.driver(), ItemInner(item), '/'));
}

// Empty for anything not on the host filesystem, so RunItem refuses such items.
std::string CPane::GetLocalPath(const PaneItem& item) const {
    tp::fs::FSDriver* d = location_.driver();
    if (!d || !tp::fs::is_host(d)) return {};
    return tp::fs::host_local_path(d, ItemInner(item));
}

// An unknown name leaves the cursor where it is.
void CPane::FocusName(const std::string& name) {
    const int row = doc_.find_row(name);
    if (row >= 0) SetCursorRow(row);
}

// Both the old and the new row are redrawn so the cursor mark moves. The status update is deferred
// to OnIdle through ViewCursorMoved.
void CPane::SetCursorRow(int row) {
    const int old = doc_.cursor();
    doc_.set_cursor(row);
    if (CPanelListCtrl* v = GetView()) {
        v->RefreshRowOf(old);
        v->RefreshRowOf(doc_.cursor());
        v->ShowRow(doc_.cursor());
    }
    ViewCursorMoved();
}

// Only sets a flag; OnIdle updates the status once, however many moves happened in between.
void CPane::ViewCursorMoved() {
    selection_changed_ = true;
}

wxString CPane::GetStatusText() const {
    return status_ ? status_->GetStatus() : wxString();
}

// Unlike a cursor move, this redraws the whole view and updates the status at once.
void CPane::SelectionChanged() {
    selection_changed_ = true;
    if (CPanelListCtrl* v = GetView()) v->GetWindow()->Refresh();
    UpdateStatus();
}

// A selection summary takes precedence over the cursor item; with neither, the status is cleared.
void CPane::UpdateStatus() {
    if (!status_) return;
    if (doc_.has_selection()) {
        const CDPDoc::Summary s = doc_.selected_summary();
        status_->SetStatus(selection_status(s.bytes, s.files, s.folders));
    } else if (const PaneItem* item = doc_.cursor_item()) {
        status_->SetStatus(focus_status(*item, cell_options_));
    } else {
        status_->SetStatus({});
    }
}

// ------------------------------------------------------------------------------------------------
// Views

CPanelListCtrl* CPane::GetView() const {
    // Any mode other than brief or thumbnails maps to the full list.
    switch (view_mode_) {
    case kViewBrief:
        return brief_;
    case kViewThumbs:
        return thumbs_;
    default:
        return full_;
    }
}

// Unknown modes become the full list. Focus is checked on the old view before switching. Entering
// or leaving thumbnails changes whether the parent entry is listed, so that switch rereads: full →
// brief only refreshes rows, brief → thumbnails rereads. The new view takes the focus if the old
// one had it or the pane is active.
void CPane::SetViewMode(int mode) {
    if (mode != kViewBrief && mode != kViewThumbs) mode = kViewFull;
    const bool had_focus = GetView() && GetView()->GetWindow()->HasFocus();
    const bool parent_changes = (mode == kViewThumbs) != (view_mode_ == kViewThumbs);
    view_mode_ = mode;
    // Skipped while the views do not exist yet.
    if (full_) {
        full_->Show(mode == kViewFull);
        brief_->Show(mode == kViewBrief);
        thumbs_->Show(mode == kViewThumbs);
        list_panel_->Layout();
    }
    // The thumbnail view has no parent entry: the listing changes with it.
    if (parent_changes && location_.driver())
        Reread();
    else if (GetView())
        GetView()->RowsChanged();
    if (GetView()) {
        GetView()->ShowRow(doc_.cursor());
        if (had_focus || active_) GetView()->GetWindow()->SetFocus();
    }
    RequestVisibleIcons();
}

// Re-sorts and refreshes the views only when choose_sort_order returns true. The return value is
// whether the sort order now in effect is ascending, whether or not it changed.
bool CPane::SetSort(uint32_t request) {
    if (doc_.choose_sort_order(request)) {
        const auto& o = tp::engine::context().options();
        SortOptions sort;
        sort.folder_create = o.EnableTime_FolderCreate;
        sort.natural = o.BetterSort;
        wxBusyCursor busy;
        doc_.sort(sort, [this](PaneItem& item) { FillTypeText(item); });
        for (CPanelListCtrl* v : {static_cast<CPanelListCtrl*>(full_), static_cast<CPanelListCtrl*>(brief_),
                                  static_cast<CPanelListCtrl*>(thumbs_)})
            v->RowsChanged();
        if (GetView()) GetView()->ShowRow(doc_.cursor());
        RequestVisibleIcons();
    }
    return sort_ascending(doc_.sort_flags());
}

// Mirrors the report columns into `state_` so that SaveState stores them.
void CPane::ViewColumnsChanged() {
    state_.columns = full_->GetColumnKinds();
    state_.widths = full_->GetColumnWidths();
}

// Column kinds without a sort order (zero) are ignored.
void CPane::ViewHeaderSort(int kind) {
    if (const uint32_t order = column_sort_order(kind)) SetSort(order);
}

// ------------------------------------------------------------------------------------------------
// Tree slot

void CPane::SetTree(wxWindow* tree) {
    if (tree_ && tree_ != tree) {
        if (split_->IsSplit()) split_->Unsplit(tree_);
        tree_->Destroy();
    }
    tree_ = tree;
    if (tree_) {
        if (tree_->GetParent() != split_) tree_->Reparent(split_);
        tree_->Hide();
        ShowTree(state_.tree != 0);
    }
}

// `state_.tree` is both the shown flag and the width: hiding stores 0, and showing uses the stored
// width if it exceeds 40, else 200, then records the actual sash position.
void CPane::ShowTree(bool show) {
    if (!tree_) return;
    if (show && !split_->IsSplit()) {
        tree_->Show();
        split_->SplitVertically(tree_, list_panel_, state_.tree > 40 ? state_.tree : 200);
    } else if (!show && split_->IsSplit()) {
        state_.tree = 0;
        split_->Unsplit(tree_);
    }
    if (show) state_.tree = split_->GetSashPosition();
}

bool CPane::IsTreeShown() const {
    return tree_ && split_->IsSplit();
}

// ------------------------------------------------------------------------------------------------
// Icons, types and tooltips

void CPane::FillTypeText(PaneItem& item) {
    item.type_known = true;
    if (item.is_parent()) return;
    item.type_text = type_description(content_type_of_name(item.name(), item.is_folder())).utf8_string();
}

// Marked known before trying, so a failed open or a non-executable item is not tried again. Only
// non-folders with an executable extension are opened.
void CPane::FillExecutableInfo(PaneItem& item) {
    item.pe_known = true;
    if (item.is_folder() || !has_pe_extension(item.name())) return;
    tp::fs::CFSFile file(location_.open_file(item.name(), tp::fs::kOpenRead));
    if (file.is_open()) read_pe_info(file.get(), &item.pe_link_time, &item.pe_version);
}

// `item.icon` states: ≥0 final, -1 not yet asked, -2 requested from the worker. Parent entries
// and, unless host icons are enabled for local folders, all folders get fixed icons at once.
// Without the icon thread the placeholder becomes final. Otherwise a request goes out once and the
// placeholder is returned until OnThread stores the result.
int CPane::RowIcon(int row) {
    if (row < 0 || row >= static_cast<int>(doc_.rows())) return -1;
    PaneItem& item = doc_.at_row(row);
    if (item.icon >= 0) return item.icon;
    const bool hidden = is_hidden(item.entry);
    if (item.is_parent()) return item.icon = icons_->fixed(CPaneIcons::kParent, false);
    const bool local = location_.driver() && tp::fs::is_host(location_.driver());
    // Folders take fixed icons unless the desktop's icons are wanted for local folders.
    if (item.is_folder() && !(local && tp::engine::context().options().EnableHostIcons))
        return item.icon = icons_->fixed(CPaneIcons::kFolder, hidden);
    const int placeholder = icons_->fixed(item.is_folder() ? CPaneIcons::kFolder : CPaneIcons::kFile, hidden);
    if (!worker_ || !tp::engine::context().options().IconThread) return item.icon = placeholder;
    if (item.icon == -1) {
        item.icon = -2; // requested
        IconRequest r;
        r.generation = doc_.generation();
        // The request carries the item index, not the row, and the document generation; OnThread
        // uses both to find the item after re-sorting and to drop stale results.
        r.item = static_cast<int>(doc_.item_index(row));
        r.local = local;
        r.path = local ? GetLocalPath(item) : item.name();
        r.folder = item.is_folder();
        r.hidden = hidden;
        worker_->push(r);
    }
    return placeholder;
}

// Covers the visible rows plus one, capped at the row count: first 10, 20 shown, 25 rows gives
// rows 10..24. Files are requested before folders.
void CPane::RequestVisibleIcons() {
    CPanelListCtrl* v = GetView();
    if (!v || !tp::engine::context().options().EnableShowIcons) return;
    const int first = v->FirstShownRow();
    const int last = std::min<int>(static_cast<int>(doc_.rows()), first + v->ShownRows() + 1);
    // Files first, then folders.
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = first; row < last; ++row) {
            if (doc_.at_row(row).is_folder() == (pass == 1)) RowIcon(row);
        }
    }
}

void CPane::RequestThumbnail(const IconRequest& request) {
    if (worker_) worker_->push(request);
}

// Skips the event so other idle handlers still run. Deferred status updates happen here. In
// thumbnail mode one pending thumbnail loads per idle event. Otherwise one more icon is requested,
// only while the worker holds at most 2 requests, and RequestMore keeps idle events coming.
void CPane::OnIdle(wxIdleEvent& event) {
    event.Skip();
    if (selection_changed_) {
        selection_changed_ = false;
        UpdateStatus();
    }
    if (view_mode_ == kViewThumbs && thumbs_->LoadOnePending()) {
        event.RequestMore();
        return;
    }
    // One more icon per idle event, while the worker has little to do.
    if (!worker_ || !tp::engine::context().options().IconThread || !tp::engine::context().options().EnableShowIcons ||
        worker_->pending() > 2)
        return;
    auto& items = doc_.items();
    // `icon_scan_` is an item index that only moves forward, so each pass resumes where the last
    // one stopped.
    while (icon_scan_ < items.size() && items[icon_scan_].icon != -1)
        ++icon_scan_;
    if (icon_scan_ < items.size()) {
        RowIcon(doc_.row_of_item(icon_scan_));
        event.RequestMore();
    }
}

// Results from an older generation (before the last read) are dropped. Thumbnails go to the
// thumbnail view, and the item index is range-checked before the themed icon is stored and its row
// redrawn.
void CPane::OnThread(wxThreadEvent& event) {
    const IconResult r = event.GetPayload<IconResult>();
    if (r.generation != doc_.generation()) return;
    if (r.kind == IconRequest::kThumbnail) {
        thumbs_->SetThumbnail(r.generation, r.item, r.image);
        return;
    }
    if (r.item < 0 || r.item >= static_cast<int>(doc_.items().size())) return;
    doc_.items()[r.item].icon = icons_->themed(r.names, r.hidden);
    if (CPanelListCtrl* v = GetView()) v->RefreshRowOf(doc_.row_of_item(r.item));
}

// Runs once a second. A tooltip shows only when the pointer is over the same row on two ticks in a
// row: tick 1 on row 4 (previous -1) only records 4, tick 2 on row 4 shows it. A row change
// removes the tooltip. The text is set only when it differs, and the non-thumbnail views are the
// two CListViewImpl lists.
void CPane::OnTooltipTimer(wxTimerEvent&) {
    CPanelListCtrl* v = GetView();
    if (!v || !tp::engine::context().options().EnableToolTips) return;
    wxWindow* w = v->GetWindow();
    int row = -1;
    if (tooltip_pos_ != wxDefaultPosition) {
        if (w == thumbs_)
            row = thumbs_->HitTest(tooltip_pos_);
        else
            row = static_cast<CListViewImpl*>(w)->HitTest(tooltip_pos_);
    }
    if (row >= 0 && row == tooltip_row_) {
        const wxString text = item_description(doc_.at_row(row), cell_options_);
        if (!w->GetToolTip() || w->GetToolTipText() != text) w->SetToolTip(text);
    } else if (row != tooltip_row_) {
        w->UnsetToolTip();
    }
    tooltip_row_ = row;
}

// ------------------------------------------------------------------------------------------------
// Opening items

int CPane::DetectContainer(PaneItem& item) {
    if (item.container != tp::fs::kTypeNotComputed) return item.container;
    item.container = tp::fs::kTypeUnknown;
    if (item.is_folder() || item.entry.size == 0) return item.container;
    wxBusyCursor busy;
    tp::fs::CFSFile file(location_.open_file(item.name(), tp::fs::kOpenProbe));
    if (!file.is_open()) return item.container;
    item.container = tp::fs::detect(file.get(), tp::fs::registry());
    item.file = std::move(file);
    return item.container;
}

// Only host-filesystem items can run; a launch failure shows an error box and returns false.
bool CPane::RunItem(const PaneItem& item) {
    const std::string local = GetLocalPath(item);
    if (local.empty()) return false;
    if (!tp::app::launch(LaunchRequestFor(local), this)) {
        wxMessageBox(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgFailedToRun), GetItemPath(item)),
                     tp::engine::kAppName, wxOK | wxICON_ERROR, this);
        return false;
    }
    return true;
}

// The working folder is this pane's local folder (empty off the host). The folder list holds the
// opposite pane's local folder first, then this pane's, skipping empty ones: this pane on the host
// at "/home/u" and the opposite on FTP gives {"/home/u"}.
tp::engine::LaunchRequest CPane::LaunchRequestFor(const std::string& path) const {
    auto local_folder = [](const CPane* pane) {
        const tp::fs::FSDriver* d = pane ? pane->location_.driver() : nullptr;
        return d && tp::fs::is_host(d) ? wxString::FromUTF8(tp::fs::host_local_path(d, pane->location_.folder()))
                                       : wxString();
    };
    tp::engine::LaunchRequest request;
    request.program = wxString::FromUTF8(path);
    request.folder = local_folder(this);
    for (const wxString& folder : {local_folder(opposite_), request.folder}) {
        if (!folder.empty()) request.folders.push_back(folder);
    }
    return request;
}
