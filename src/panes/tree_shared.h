// CSharedTree: the frame's folder tree (the dockable "tree" pane). It works for the active pane:
// activating a pane makes it the owner, so that a node chosen here opens in that pane, and (with
// "Tree_Follow") the tree follows the active pane's folder.
#pragma once

#include "panes/tree_view.h"

class CSharedTree : public CTarvelTree {
  public:
    CSharedTree(wxWindow* parent, wxWindowID id, const std::vector<tp::platform::Volume>& drives);

    // Makes a pane the owner: `open` opens a chosen folder in it, `folder` tells its folder.
    void SetOwner(wxWindow* pane, std::function<void(const wxString&)> open,
                  std::function<wxString()> folder);
    wxWindow* GetOwner() const { return owner_; }

    // The active pane shows `folder`: followed when "Tree_Follow" is on.
    void Follow(const wxString& folder);

  private:
    wxWindow* owner_ = nullptr;
};
