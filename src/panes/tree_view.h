// CTarvelTree: a folder tree of the program: the tree beside a pane's list (in the pane's
// splitter) and, as CSharedTree, the frame's shared tree. It shows folders only and renames them
// in place (label editing). Its root nodes are chosen by a bit mask:
//   0x01 Home, 0x02 Desktop, 0x04 My Documents, 0x08 My Computer (one node per drive, expanded at
//   once), 0x10 the drives themselves as top-level nodes, 0x20 Network Computers (the computers
//   and shares the desktop's network browsing offers; empty without it).
// Choosing a node (other than My Computer and Network Computers) opens its folder through the
// open handler, when it differs from the owner's folder; SetTreePath() follows the owner.
// User-interface thread only.
#pragma once

#include <wx/treectrl.h>
#include <wx/dirctrl.h>

#include <functional>
#include <vector>

#include "platform/volumes.h"

class CTarvelTree : public wxGenericDirCtrl {
  public:
    enum Roots : int {
        kHome = 0x01,
        kDesktop = 0x02,
        kDocuments = 0x04,
        kComputer = 0x08,
        kDrives = 0x10,
        kNetwork = 0x20
    };
    static constexpr int kDefaultRoots = 0x2E;

    CTarvelTree(wxWindow* parent, wxWindowID id, const std::vector<tp::platform::Volume>& drives,
                int roots = kDefaultRoots, const wxString& name = "newtree");

    // Where a chosen folder opens, and the folder the owner shows now.
    void SetOpenHandler(std::function<void(const wxString&)> open) { open_ = std::move(open); }
    void SetFolderSource(std::function<wxString()> folder) { folder_ = std::move(folder); }

    // Selects and expands the node of `path` (a folder; trailing separators ignored). Does
    // nothing while a selection is being applied or when the tree shows that path already.
    void SetTreePath(const wxString& path);
    // The folder of the selected node ("" for none or a node without a folder).
    wxString GetTreePath() const;

    // Drive notices: a new list of drives rebuilds the drive nodes; a drive that went is removed;
    // a drive with a new medium is relabelled.
    void RebuildDrives(const std::vector<tp::platform::Volume>& drives);
    void RemoveDrive(const std::string& mount_point);
    void RelabelDrive(const tp::platform::Volume& drive);

    // The drive node of a mount point, or an invalid id.
    wxTreeItemId FindDriveNode(const std::string& mount_point) const;
    wxTreeItemId ComputerNode() const { return computer_; }
    wxTreeItemId NetworkNode() const { return network_; }

  protected:
    void SetupSections() override;
    void ExpandDir(wxTreeItemId parent) override;
    wxTreeItemId FindChild(wxTreeItemId parent, const wxString& path, bool& done) override;

  private:
    void AddDriveNodes(wxTreeItemId parent);
    void AddNetworkNodes(wxTreeItemId parent);
    void OnSelChanged(wxTreeEvent& event);
    void OnBeginEdit(wxTreeEvent& event);
    bool IsSpecialNode(wxTreeItemId id) const;

    std::vector<tp::platform::Volume> drives_;
    int roots_;
    wxTreeItemId computer_, network_;
    bool applying_ = false; // a selection change is being applied (re-entrance guard)
    std::function<void(const wxString&)> open_;
    std::function<wxString()> folder_;
};
