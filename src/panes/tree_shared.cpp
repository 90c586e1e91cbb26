/*
 * Binds the shared tree to whichever pane is active: SetOwner passes that pane's open and folder
 * callbacks to the base tree, and Follow moves the selection to the pane's folder.
 */
#include "panes/tree_shared.h"

#include "engine/app_context.h"

CSharedTree::CSharedTree(wxWindow* parent, wxWindowID id, const std::vector<tp::platform::Volume>& drives)
    : CTarvelTree(parent, id, drives, kDefaultRoots, "tree") {}

void CSharedTree::SetOwner(wxWindow* pane, std::function<void(const wxString&)> open,
                           std::function<wxString()> folder) {
    owner_ = pane;
    SetOpenHandler(std::move(open));
    SetFolderSource(std::move(folder));
}

void CSharedTree::Follow(const wxString& folder) {
    // Without an application context or options the tree follows by default; a hidden tree is
    // never moved.
    const bool follow = !tp::engine::has_context() || !tp::engine::context().has_options() ||
                        tp::engine::context().options().Tree_Follow;
    if (follow && IsShown()) SetTreePath(folder);
}
