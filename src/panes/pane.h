// CPane: one of the two panes of a main window. It shows one folder of the file-system layer (a
// local folder, or a folder inside containers) in one of its views: the brief list, the full list
// (details) or the thumbnails; quick view (mode 2) keeps its place for the viewers. Above the view
// sits the caption with the path and its buttons, below it the status line; the view lives in a
// splitter whose left side takes the pane's folder tree when one is given.
//
// Hosting (the frame's side of the contract):
// - Create it with `new CPane(parent, side)`: side 0 is the left pane (settings group "Left"),
//   1 the right one ("Right"). The application's context must be set (engine/app_context.h:
//   options, store, file-system root) and the resources loaded. The constructor loads the pane's
//   persisted keys and opens its folder.
// - Link the two panes of a window with SetOpposite() on both.
// - The commands of the folders above the panes (file operations, compress and decompress) are
//   bound on the pane by the panes' window (app/pane_pair_host.h: attach_pane_commands); the pane
//   keeps their handlers (AdoptHandler).
// - Commands reach the pane through CCommandRouter: the router offers every menu command and
//   update-UI request to the active pane's event handler first; what the pane does not take goes on
//   to the panes' window. The pane carries out `panel_swap` on both panes itself; it leaves
//   `pane_drive`, `mode_quick`, `col_setup` and the commands of other features to the handlers
//   after it.
// - Activation: a pane becomes active when one of its views gets the keyboard focus (or through
//   Activate()); it then repaints both captions and sends wxEVT_PANE_ACTIVATED upwards.
// - Folder changes send wxEVT_PANE_FOLDER_CHANGED upwards (event string: the folder path), so that
//   trees and drive bars can follow.
// - The folder tree: SetTree() puts a window into the splitter (the splitter owns it from then on);
//   ShowTree() splits or unsplits. GetTreeState()/SetTreeState() is the persisted "Tree" value.
// - The pane saves its keys when it is destroyed and on wxID_NEW; SaveState() saves at once.
//
// Threads: everything here runs on the user-interface thread; the pane owns a watcher thread (local
// folders) and an icon worker thread, which only post events to it.
#pragma once

#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/timer.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/dp_file_system.h"
#include "panes/engine/dp_doc.h"
#include "panes/engine/folder_history.h"
#include "panes/pane_colours.h"
#include "panes/engine/pane_format.h"
#include "panes/engine/pane_state.h"

class CListViewImpl;
class CPaneCaption;
class CPaneStatus;
class CPanelListCtrl;
class CTarvelThumbnailCtrl;
class PaneView;
class wxThreadEvent;

namespace tp::panes {
class CFileSystemMonitor;
class CIconWorker;
class CPaneIcons;
struct IconRequest;
} // namespace tp::panes
namespace tp::engine {
struct LaunchRequest;
} // namespace tp::engine

// Sent upwards (command events) by a pane.
wxDECLARE_EVENT(wxEVT_PANE_ACTIVATED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_PANE_FOLDER_CHANGED, wxCommandEvent);

class CPane : public wxPanel {
  public:
    CPane(wxWindow* parent, int side);
    ~CPane() override;

    // 0 left, 1 right; the settings group "Left" or "Right".
    int GetSide() const { return side_; }
    wxString GetGroup() const { return side_ == 0 ? "Left" : "Right"; }
    void SetOpposite(CPane* other) { opposite_ = other; }
    CPane* GetOpposite() const { return opposite_; }
    // Every pane alive, in creation order.
    static const std::vector<CPane*>& All();

    bool IsActive() const { return active_; }
    // Makes this pane the active one of its pair and gives its view the keyboard focus.
    void Activate();

    // --- Location ---------------------------------------------------------------------------
    // Opens an absolute path (a folder, or a file whose folder is shown with the cursor on it).
    // On failure the old folder stays; with `report` "Failed to open folder %s" is shown.
    bool OpenPath(const wxString& path, bool report = true, const wxString& focus = {});
    // Shows another location (a copy of it is kept), the cursor to go on `focus`.
    void ShowLocation(const tp::fs::FSLocation& location, const std::string& focus);
    // Moves by a relative path ("..", a folder name, a container file name, "/" for the root).
    bool ChangeFolder(const std::string& relative);
    // Up one folder; at the root, the drive choice when "UpToDrive" is on.
    void GoUp();
    // Rereads the folder keeping the cursor on its name (or row) and the selection. Re-entrant.
    void Reread();
    // After a file operation: marks the pane for a reread when no change monitor watches it.
    void MarkNeedsReread() { needs_reread_ = true; }
    bool NeedsReread() const { return needs_reread_; }
    bool HasMonitor() const;
    // A file operation on an FTP location holds the pane's rereads off while it runs.
    void SetRereadAllowed(bool allowed) { reread_allowed_ = allowed; }
    // After a file operation: every pane without a monitor is marked, then every marked pane
    // that allows rereads rereads now.
    static void RefreshAfterOperation();

    tp::fs::CDPFileSystem& GetLocation() { return location_; }
    // The folder path ('/' separators; empty without a location).
    wxString GetPath() const;
    tp::panes::CDPDoc& GetDoc() { return doc_; }
    const tp::panes::CFolderHistory& GetHistory() const { return history_; }

    // --- Items --------------------------------------------------------------------------------
    const tp::panes::PaneItem* GetCurrentItem() const { return doc_.cursor_item(); }
    // The selected items in display order, or the current item when none is selected (never
    // the parent entry).
    std::vector<const tp::panes::PaneItem*> GetSelection() const;
    // The full path of an item (for the parent entry: the folder path).
    wxString GetItemPath(const tp::panes::PaneItem& item) const;
    // The item's path on the local disk, when the location is one (else empty).
    std::string GetLocalPath(const tp::panes::PaneItem& item) const;
    // Puts the cursor on the row of this name (nothing when it is not listed).
    void FocusName(const std::string& name);
    // Puts the cursor on a row.
    void SetCursorRow(int row);

    // --- Views --------------------------------------------------------------------------------
    int GetViewMode() const { return view_mode_; }
    void SetViewMode(int mode);
    uint32_t GetSortFlags() const { return doc_.sort_flags(); }
    // A sort command: an order bit (toggles the direction) or a full word. Answers whether the
    // new order is ascending.
    bool SetSort(uint32_t request);
    CPanelListCtrl* GetView() const;
    CListViewImpl* GetFullList() const { return full_; }
    CListViewImpl* GetBriefList() const { return brief_; }
    CTarvelThumbnailCtrl* GetThumbnails() const { return thumbs_; }

    // --- Folder tree slot ----------------------------------------------------------------------
    wxSplitterWindow* GetSplitter() const { return split_; }
    void SetTree(wxWindow* tree);
    wxWindow* GetTree() const { return tree_; }
    void ShowTree(bool show);
    bool IsTreeShown() const;
    int GetTreeState() const { return state_.tree; }
    void SetTreeState(int state) { state_.tree = state; }

    // --- Settings -------------------------------------------------------------------------------
    // Re-reads the options (fonts, colours, flags) and repaints.
    void ApplySettings();
    static void ApplySettingsToAll();
    void SaveState();
    // The command prompt's insertion (wxID_APPLY); without one the command goes on to the
    // application, which inserts into the active pane pair's prompt.
    void SetPromptInsert(std::function<void(const wxString&)> insert) { prompt_insert_ = std::move(insert); }
    // Keeps `handler`, which has bound its commands on this pane, for the pane's life.
    void AdoptHandler(std::unique_ptr<wxEvtHandler> handler) { adopted_.push_back(std::move(handler)); }

    // --- For the pane's views ------------------------------------------------------------------
    const tp::panes::PaneColours& Colours() const { return colours_; }
    const tp::panes::CellOptions& CellOpts() const { return cell_options_; }
    tp::panes::CPaneIcons& Icons() { return *icons_; }
    // The icon of a row for drawing: a known icon, or a placeholder while the worker computes it.
    int RowIcon(int row);
    // Queues a thumbnail for the icon worker (local image files).
    void RequestThumbnail(const tp::panes::IconRequest& request);
    // Fills the type text of an item once (the desktop's type name).
    void FillTypeText(tp::panes::PaneItem& item);
    // Reads the link time and version of an executable item once.
    void FillExecutableInfo(tp::panes::PaneItem& item);
    // The text of the status line.
    wxString GetStatusText() const;
    void ViewFocused();
    void ViewCursorMoved();
    // The default action of a view (double click, Enter in the quick search): file_openexplore,
    // or with `alternative` file_open.
    void ViewActivated(bool alternative = false);
    void ViewContextMenu(wxWindow* view, int row, const wxPoint& pt, bool ctrl);
    void ViewHeaderSort(int kind);
    void ViewHeaderMenu(wxWindow* view, int kind, const wxPoint& pt);
    void ViewColumnsChanged();
    // Tab in a view: the other pane becomes active.
    void SwitchToOpposite();
    // The frame's status line (the elapsed-time report).
    void SetFrameStatus(const wxString& text);

  private:
    class CRefreshTimer : public wxTimer {
      public:
        explicit CRefreshTimer(CPane* pane) : pane_(pane) {}
        void Notify() override;

      private:
        CPane* pane_;
    };

    void CreateControls();
    void LoadState();
    // 0, or the error number when the folder could not be enumerated.
    int ReadFolder();
    // After a read that failed with `error`: when the folder is gone, opens the nearest folder above
    // it that still opens, with the cursor to go on the entry it came up from; false when it stayed.
    bool LeaveGoneFolder(int error);
    void AfterRead(int old_row, const std::string& old_name);
    void StartMonitor();
    void StopMonitor();
    // The location changed: caption, monitor, history (unless `in_history`: back and forward),
    // and the event upwards.
    void FolderChanged(bool add_to_history = true);
    void RequestVisibleIcons();
    void UpdateStatus();
    void UpdateCaptions();
    void SetActive(bool active);
    bool OpenItem(bool run_first);
    bool EnterItem();
    int DetectContainer(tp::panes::PaneItem& item);
    bool RunItem(const tp::panes::PaneItem& item);
    // The launcher's request for the local file or folder `path`: started in this pane's folder,
    // with the pair's local folders (the other pane's first) for a console program's script.
    tp::engine::LaunchRequest LaunchRequestFor(const std::string& path) const;
    void SelectionChanged();
    std::string ItemInner(const tp::panes::PaneItem& item) const;
    void BindCommands();

    void OnIdle(wxIdleEvent& event);
    void OnThread(wxThreadEvent& event);
    void OnTooltipTimer(wxTimerEvent& event);

    // Commands (pane_commands.cpp).
    void OnOpenExplore(wxCommandEvent&);
    void OnFileOpen(wxCommandEvent&);
    void OnUp(wxCommandEvent&);
    void OnDown(wxCommandEvent&);
    void OnHome(wxCommandEvent&);
    void OnBackForward(wxCommandEvent&);
    void OnRefresh(wxCommandEvent&);
    void OnNotify(wxCommandEvent&);
    void OnError(wxCommandEvent&);
    void OnApply(wxCommandEvent&);
    void OnCopyFull(wxCommandEvent&);
    void OnCopyDir(wxCommandEvent&);
    void OnCopyRow(wxCommandEvent&);
    void OnQuickKey(wxCommandEvent&);
    void OnClone(wxCommandEvent&);
    void OnSwap(wxCommandEvent&);
    void OnToggle(wxCommandEvent&);
    void OnCompare(wxCommandEvent&);
    void OnExplorer(wxCommandEvent&);
    void OnDirCmd(wxCommandEvent&);
    void OnDir(wxCommandEvent&);
    void OnFolderDialog(wxCommandEvent&);
    void OnAssociate(wxCommandEvent&);
    void OnFont(wxCommandEvent&);
    void OnSaveState(wxCommandEvent&);
    void OnSortCommand(wxCommandEvent&);
    void OnSortColumn(wxCommandEvent&);
    void OnSelection(wxCommandEvent&);
    void OnSelectMask(wxCommandEvent&);
    void OnToggleRow(wxCommandEvent&);
    void OnViewMode(wxCommandEvent&);
    void OnListView(wxCommandEvent&);
    void OnModeTree(wxCommandEvent&);
    void OnInfo(wxCommandEvent&);
    void OnPulldown(wxCommandEvent&);
    void OnCaptionButton(wxCommandEvent&);
    void OnOpenWith(wxCommandEvent&);
    void OnUpdateLocal(wxUpdateUIEvent&);
    void OnUpdateSort(wxUpdateUIEvent&);
    void OnUpdateViewMode(wxUpdateUIEvent&);
    void OnUpdateHistory(wxUpdateUIEvent&);
    void OnUpdateDisabled(wxUpdateUIEvent&);
    void OnUpdateTree(wxUpdateUIEvent&);

    int side_;
    CPane* opposite_ = nullptr;
    bool active_ = false;
    tp::fs::CDPFileSystem location_;
    tp::panes::CDPDoc doc_;
    tp::panes::CFolderHistory history_;
    tp::panes::PaneState state_;
    int view_mode_ = tp::panes::kViewFull;
    std::string focus_name_; // the name to focus after the next reread
    bool needs_reread_ = false;
    bool reread_allowed_ = true;
    bool selection_changed_ = false;
    int reread_nesting_ = 0;
    bool header_menu_for_sort_ = false;
    int header_menu_kind_ = -1;
    std::vector<std::string> open_with_apps_; // the applications of the last "Open with" menu
    std::vector<std::string> open_with_paths_;

    CPaneCaption* caption_ = nullptr;
    CPaneStatus* status_ = nullptr;
    wxSplitterWindow* split_ = nullptr;
    wxWindow* list_panel_ = nullptr;
    wxWindow* tree_ = nullptr;
    CListViewImpl* full_ = nullptr;
    CListViewImpl* brief_ = nullptr;
    CTarvelThumbnailCtrl* thumbs_ = nullptr;

    tp::panes::PaneColours colours_;
    tp::panes::CellOptions cell_options_;
    std::unique_ptr<tp::panes::CPaneIcons> icons_;
    std::unique_ptr<tp::panes::CIconWorker> worker_;
    std::unique_ptr<tp::panes::CFileSystemMonitor> monitor_;
    size_t icon_scan_ = 0; // idle requests: the next item to look at

    CRefreshTimer refresh_timer_;
    wxTimer tooltip_timer_;
    int tooltip_row_ = -1;
    wxPoint tooltip_pos_;
    std::function<void(const wxString&)> prompt_insert_;
    PaneView* view_ = nullptr; // the pane's view in the document/view framework
    std::vector<std::unique_ptr<wxEvtHandler>> adopted_; // handlers bound on the pane, kept for its life
};
