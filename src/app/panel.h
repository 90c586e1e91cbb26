// CPanel: the panes' window. It owns a dockable-layout manager with the bars and the panes:
//   "tb0" icon toolbar (top), "tb1" drive toolbar (top, row 1), "keybar" the plain function-key
//   bar (bottom; the Ctrl, Alt and Shift layers exist hidden), "prompt" (bottom, layer 1, fixed
//   height), "tree" the shared folder tree (left, layer 1, position 1) and "pane0"/"pane1" the two
//   panes (centre), each the other's opposite pane.
// It tracks the active pane (the route offers it every command first), carries the commands that
// show and hide bars, trees and panes, the drive commands, `view_resetlayout` and the window
// switcher `ctrltab`, follows the active pane with the trees and the drive toolbar, records the
// work folder of each drive, and passes drive notices on to its panes, trees and drive toolbar.
// The layout and the bar switches persist in group "WndPos". User-interface thread only.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/panel.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/pane_host.h"
#include "engine/command_table.h"
#include "platform/volumes.h"

class CDriveToolbar;
class CKeyBar;
class CSharedTree;
class CTarvelTree;
class wxAuiPerspective;
class wxAuiToolBarEx;
class wxAuiToolBarEvent;
class wxFrame;
namespace tp::engine {
class CSettingsStore;
}

class CPanel : public wxPanel, public CPaneHost {
  public:
    CPanel(); // made by the resources ("pane" of "dp_frame" and "dp_mdi"); Build() follows
    ~CPanel() override;

    // Builds the layout (steps: toolbars, key bars, prompt, shared tree, panes, perspective,
    // captions). `accelerators`: the frame's table, whose keys the bars' tool tips show.
    void Build(const std::vector<tp::engine::AccelEntry>& accelerators);
    // The layout settings: the bar switches and the perspective "WndPos1".
    void LoadLayout(tp::engine::CSettingsStore& store);
    void SaveLayout(tp::engine::CSettingsStore& store);

    wxAuiManager& Aui() { return aui_; }
    wxAuiPerspective& Perspective() { return *perspective_; }
    wxWindow* GetPane(int side) const { return panes_[side]; }
    int GetActiveSide() const { return active_; }
    wxWindow* GetActivePane() const { return panes_[active_]; }
    // Makes a pane the active one and gives it the focus (showing it when it is hidden).
    void ActivatePane(int side);
    bool IsPaneShown(int side);
    void ShowPane(int side, bool show);

    // The folder a pane shows ("" without one); whether it is a folder of the local disk.
    wxString GetPaneFolder(int side) const;
    bool IsPaneOnHost(int side) const;
    // Opens a folder in a pane (false when it failed; the pane then reported it).
    bool OpenInPane(int side, const wxString& path);

    CSharedTree* GetSharedTree() const { return shared_tree_; }
    CTarvelTree* GetPaneTree(int side) const { return pane_trees_[side]; }
    bool IsPaneTreeShown(int side) const;
    void ShowPaneTree(int side, bool show);
    wxAuiToolBarEx* GetIconToolbar() const { return icon_bar_; }
    CDriveToolbar* GetDriveToolbar() const { return drive_bar_; }
    CKeyBar* GetKeyBar(int layer) const { return key_bars_[layer]; }
    wxWindow* GetPrompt() const { return prompt_; }

    // The pane pair for the prompt, the favourites and the user menu (CPaneHost); the window
    // that last had the focus in it is the active pair.
    wxString HostPaneFolder(bool active) const override {
        return GetPaneFolder(active ? active_ : 1 - active_);
    }
    bool HostPaneOnDisk(bool active) const override { return IsPaneOnHost(active ? active_ : 1 - active_); }
    bool HostOpenFolder(const wxString& path) override { return OpenInPane(active_, path); }
    wxString HostFocusedName() const override;
    void HostFocusPane() override { ActivatePane(active_); }
    CPrompt* HostPrompt() override;
    wxWindow* HostWindow() override { return this; }

    // Whether a layout pane is shown ("tb0", "tb1", "keybar", "prompt", "tree").
    bool IsBarShown(const wxString& name);
    void ShowBar(const wxString& name, bool show);

    // A drive notice: the panes react as the drive rules say, the trees and the drive toolbar
    // follow. `before`: the drives as they were before the notice.
    void OnDriveNotice(const tp::platform::VolumeNotice& notice,
                       const std::vector<tp::platform::Volume>& before);

    // Told the active pane's folder whenever it changes (the frame shows it in its title).
    void SetFolderShown(std::function<void(const wxString&)> shown) { folder_shown_ = std::move(shown); }

    // The active pane opened a folder or became active: trees, drive toolbar, work folders and
    // the title follow.
    void ActivePaneChanged();
    void PaneFolderChanged(int side);

    // The six focus targets of `ctrltab` in the order of kMsgFocusTargets, and which of them
    // has the focus now (-1 for none).
    wxWindow* FocusTarget(int index) const;
    int CurrentFocusTarget() const;
    void FocusTargetShow(int index);

  private:
    void CreatePanes();
    void AlignAfterLayoutChange();
    void ArrangePanes();
    void KeepPaneShares();
    int RightDockSize();
    void SetRightDockSize(int size);
    void RebuildDriveBar();
    void OnChildFocus(wxChildFocusEvent& event);
    void OnToggle(wxCommandEvent& event);
    void OnUpdateToggle(wxUpdateUIEvent& event);
    void OnDriveDialog(wxCommandEvent& event);
    void OnDriveButton(wxCommandEvent& event);
    void OnUpdateDriveButton(wxUpdateUIEvent& event);
    void OnCtrlTab(wxCommandEvent&);
    void OnBarMenu(wxAuiToolBarEvent& event);
    void OnPaneClose(wxAuiManagerEvent& event);
    void OnFullScreen(bool full);

    wxAuiManager aui_;
    std::unique_ptr<wxAuiPerspective> perspective_;
    std::array<wxWindow*, 2> panes_{};
    std::array<CTarvelTree*, 2> pane_trees_{};
    int active_ = 0;
    CSharedTree* shared_tree_ = nullptr;
    wxAuiToolBarEx* icon_bar_ = nullptr;
    CDriveToolbar* drive_bar_ = nullptr;
    std::array<CKeyBar*, 4> key_bars_{};
    wxWindow* prompt_ = nullptr;
    int prompt_width_ = 0;
    int drive_listener_ = 0;
    std::function<void(const wxString&)> folder_shown_;
    std::vector<wxString> hidden_for_full_screen_;
    bool full_screen_ = false;
    // Per pane: the drive that opened itself there and the folder the pane showed before, where
    // the pane goes back when that drive goes away.
    struct DriveVisit {
        std::string mount_point;
        wxString before;
    };
    DriveVisit drive_visits_[2];
    bool built_ = false;
    // The right pane's share of the width, kept when the window changes size, and the width it
    // was last applied to (0 before the first layout).
    double right_share_ = 0.5;
    int laid_out_width_ = 0;
    bool share_pending_ = false;
    bool stored_layout_ = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CPanel);
};
