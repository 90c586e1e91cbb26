/*
 * Builds a folder tree whose top-level sections come from the roots mask. Ordinary folders are
 * left to the generic directory control, while My Computer is filled here with drive nodes and the
 * Network node with computers and shares. FindChild steers the generic path search through these
 * nodes by longest prefix. The applying_ flag marks selection changes the tree makes itself, so
 * that SetTreePath, rebuilds and deletions never reach the open handler. OnSelChanged opens a
 * chosen folder only when it differs from the owner's folder. Drive notices update drives_ first
 * and then the matching node.
 */
#include "panes/tree_view.h"

#include <wx/treectrl.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include "panes/drive_entries.h"
#include "platform/network_places.h"
#include "platform/user_folders.h"

namespace {

// Maps the drive's icon kind to an image index of the generic control's icon table; a hard disk,
// and any kind not listed, falls through to the plain drive image.
int drive_image(const tp::platform::Volume& v) {
    switch (tp::panes::drive_icon(v)) {
    case tp::panes::DriveIcon::Floppy:
        return wxFileIconsTable::floppy;
    case tp::panes::DriveIcon::Removable:
        return wxFileIconsTable::removeable;
    case tp::panes::DriveIcon::CdRom:
        return wxFileIconsTable::cdrom;
    case tp::panes::DriveIcon::HardDisk:
        break;
    }
    return wxFileIconsTable::drive;
}

// Paths as the tree compares them: without trailing separators, "\" as "/", case ignored.
wxString comparable(wxString path) {
    path.Replace("\\", "/");
    // Example: "C:\Docs\" becomes "c:/docs", while "/" stays "/" because the loop stops at one
    // character.
    while (path.length() > 1 && path.EndsWith("/"))
        path.RemoveLast();
    return path.Lower();
}

} // namespace

CTarvelTree::CTarvelTree(wxWindow* parent, wxWindowID id, const std::vector<tp::platform::Volume>& drives,
                         int roots, const wxString& name)
    : drives_(drives), roots_(roots) {
    // drives_ and roots_ are set in the initializer list before Create runs, so the overridden
    // section setup can already use them.
    Create(parent, id, wxString(), wxDefaultPosition, wxDefaultSize,
           wxDIRCTRL_DIR_ONLY | wxDIRCTRL_EDIT_LABELS | wxNO_BORDER, wxString(), 0, name);
    GetTreeCtrl()->SetName("treeCtrl");
    Bind(wxEVT_TREE_SEL_CHANGED, &CTarvelTree::OnSelChanged, this);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CTarvelTree::OnBeginEdit, this);
}

// Each set bit adds one section under the hidden root, in the order Home, Desktop, Documents,
// Computer, drives, Network; the default 0x2E (0x02 + 0x04 + 0x08 + 0x20) gives Desktop,
// Documents, Computer and Network.
void CTarvelTree::SetupSections() {
    const wxString home = wxString::FromUTF8(tp::platform::home_folder());
    if (roots_ & kHome) AddSection(home, _("Home"), wxFileIconsTable::folder);
    if (roots_ & kDesktop)
        AddSection(wxString::FromUTF8(tp::platform::xdg_user_dir("DESKTOP")), _("Desktop"),
                   wxFileIconsTable::folder);
    if (roots_ & kDocuments)
        AddSection(wxString::FromUTF8(tp::platform::xdg_user_dir("DOCUMENTS")), _("Documents"),
                   wxFileIconsTable::folder);
    if (roots_ & kComputer) {
        // Its path, the root of everything, lets the generic search descend into the drives.
        computer_ = AddSection("/", _("Computer"), wxFileIconsTable::computer);
        // Expanding at once goes through ExpandDir below, which appends one drive node per volume
        // under My Computer.
        GetTreeCtrl()->Expand(computer_);
    }
    if (roots_ & kDrives) AddDriveNodes(GetRootId());
    // The Network section has an empty path, so FindChild skips it and a path search never enters
    // it; its children come only from AddNetworkNodes on expansion.
    if (roots_ & kNetwork) network_ = AddSection(wxString(), _("Network"), wxFileIconsTable::computer);
}

void CTarvelTree::AddDriveNodes(wxTreeItemId parent) {
    for (const tp::platform::Volume& v : drives_) {
        const wxString label = tp::panes::drive_node_label(v);
        // Each drive node carries the drive's root folder as its path and is marked as having
        // children, so it shows an expander before it has been read.
        wxTreeItemId node = AppendItem(parent, label, drive_image(v), -1,
                                       new wxDirItemData(tp::panes::drive_root(v), label, true));
        GetTreeCtrl()->SetItemHasChildren(node);
    }
}

void CTarvelTree::AddNetworkNodes(wxTreeItemId parent) {
    auto* data = static_cast<wxDirItemData*>(GetTreeCtrl()->GetItemData(parent));
    // The neighbourhood lists computers; a computer ("//host") lists its shares.
    const std::string uri = parent == network_ ? "network:///" : "smb:" + data->m_path.utf8_string() + "/";
    wxBusyCursor busy;
    for (const tp::platform::NetworkPlace& p : tp::platform::list_network(uri)) {
        wxString path = wxString::FromUTF8(p.uri);
        if (!path.StartsWith("smb://", &path)) continue;
        while (path.EndsWith("/"))
            path.RemoveLast();
        path = "//" + path;
        const wxString label = wxString::FromUTF8(p.name);
        wxTreeItemId node = AppendItem(
            parent, label, parent == network_ ? wxFileIconsTable::computer : wxFileIconsTable::folder, -1,
            new wxDirItemData(path, label, true));
        GetTreeCtrl()->SetItemHasChildren(node);
    }
}

// Only My Computer and network computers are filled here; a network computer is the Network node
// itself or a "//host" path with no further slash, so "//host/share" goes to the generic
// expansion.
void CTarvelTree::ExpandDir(wxTreeItemId parent) {
    auto* data = static_cast<wxDirItemData*>(GetTreeCtrl()->GetItemData(parent));
    const bool computer = parent == computer_;
    // A network computer is "//host"; its shares and their folders are ordinary folders.
    const bool network = parent == network_ || (data && data->m_path.StartsWith("//") &&
                                                data->m_path.Mid(2).Find('/') == wxNOT_FOUND);
    if (!data || (!computer && !network)) {
        wxGenericDirCtrl::ExpandDir(parent);
        return;
    }
    // The expanded flag keeps repeated expansions from appending the drives or computers a second
    // time.
    if (data->m_isExpanded) return;
    data->m_isExpanded = true;
    if (computer)
        AddDriveNodes(parent);
    else
        AddNetworkNodes(parent);
    // When nothing was appended the expander is removed, so the node no longer promises children.
    if (!GetTreeCtrl()->ItemHasChildren(parent) || GetTreeCtrl()->GetChildrenCount(parent, false) == 0)
        GetTreeCtrl()->SetItemHasChildren(parent, false);
}

wxTreeItemId CTarvelTree::FindChild(wxTreeItemId parent, const wxString& path, bool& done) {
    // The child whose folder is the longest prefix of the path: a drive mounted below another
    // drive's folder wins over that folder, My Computer ("/") loses to Desktop and Documents.
    const wxString want = comparable(path);
    wxTreeItemId best;
    size_t best_length = 0;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetTreeCtrl()->GetFirstChild(parent, cookie); child.IsOk();
         child = GetTreeCtrl()->GetNextChild(parent, cookie)) {
        auto* data = static_cast<wxDirItemData*>(GetTreeCtrl()->GetItemData(child));
        if (!data || data->m_path.empty()) continue;
        const wxString have = comparable(data->m_path);
        // "/" needs its own test because appending "/" to it would give "//", which no ordinary
        // path starts with.
        const bool prefix = have == "/" ? want.StartsWith("/") : want == have || want.StartsWith(have + "/");
        if (prefix && (!best.IsOk() || have.length() > best_length)) {
            best = child;
            best_length = have.length();
        }
    }
    if (best.IsOk()) {
        auto* data = static_cast<wxDirItemData*>(GetTreeCtrl()->GetItemData(best));
        // A drive or section node equal to the path is the end, unless a deeper node of the same
        // path follows (My Computer's "/" holds the root drive "/").
        done = comparable(data->m_path) == want && best != computer_;
    }
    return best;
}

bool CTarvelTree::IsSpecialNode(wxTreeItemId id) const {
    return id == computer_ || id == network_;
}

wxString CTarvelTree::GetTreePath() const {
    const wxTreeItemId sel = GetTreeCtrl()->GetSelection();
    // My Computer and Network yield no path, so choosing them never opens anything.
    if (!sel.IsOk() || IsSpecialNode(sel)) return {};
    auto* data = static_cast<wxDirItemData*>(GetTreeCtrl()->GetItemData(sel));
    return data ? data->m_path : wxString();
}

void CTarvelTree::SetTreePath(const wxString& path) {
    // Comparing with the current selection keeps a pane that already matches from re-expanding the
    // tree.
    if (applying_ || path.empty() || comparable(path) == comparable(GetTreePath())) return;
    applying_ = true;
    // The flag stays set while ExpandPath selects nodes, so the selection events it causes do not
    // call the open handler.
    ExpandPath(path);
    applying_ = false;
}

void CTarvelTree::OnSelChanged(wxTreeEvent& event) {
    event.Skip();
    if (applying_ || IsSpecialNode(event.GetItem())) return;
    const wxString path = GetTreePath();
    if (path.empty() || !open_) return;
    // A node equal to the owner's current folder is not opened again, as when the tree has just
    // followed that owner.
    if (folder_ && comparable(folder_()) == comparable(path)) return;
    wxBusyCursor busy;
    // The flag stays set while the handler runs, so a SetTreePath called back from the opening
    // pane returns at once.
    applying_ = true;
    open_(path);
    applying_ = false;
}

void CTarvelTree::OnBeginEdit(wxTreeEvent& event) {
    // Sections, My Computer, drives and network places are not folders to rename.
    const wxTreeItemId item = event.GetItem();
    const wxTreeItemId parent = GetTreeCtrl()->GetItemParent(item);
    auto* data = static_cast<wxDirItemData*>(GetTreeCtrl()->GetItemData(item));
    // Refuses top-level sections, drives under My Computer, the special nodes, and network paths
    // with at most one slash after "//": "//host" (0) and "//host/share" (1) are refused,
    // "//host/share/dir" (2) may be renamed.
    if (parent == GetRootId() || parent == computer_ || IsSpecialNode(item) ||
        (data && data->m_path.StartsWith("//") && data->m_path.Mid(2).Freq('/') <= 1)) {
        event.Veto();
        return;
    }
    event.Skip();
}

wxTreeItemId CTarvelTree::FindDriveNode(const std::string& mount_point) const {
    // Drives sit under My Computer when it exists, otherwise at the top level; the mount point is
    // compared exactly, without the comparable() normalising.
    const wxTreeItemId parent = computer_.IsOk() ? computer_ : GetTreeCtrl()->GetRootItem();
    const wxString want = wxString::FromUTF8(mount_point);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetTreeCtrl()->GetFirstChild(parent, cookie); child.IsOk();
         child = GetTreeCtrl()->GetNextChild(parent, cookie)) {
        auto* data = static_cast<wxDirItemData*>(GetTreeCtrl()->GetItemData(child));
        // My Computer is excluded because its path "/" would match a drive mounted at "/".
        if (data && data->m_path == want && child != computer_) return child;
    }
    return {};
}

void CTarvelTree::RebuildDrives(const std::vector<tp::platform::Volume>& drives) {
    drives_ = drives;
    // The selection is read before ReCreateTree discards the nodes; the flag keeps the rebuild's
    // own selection changes from opening folders, and the path is selected again afterwards.
    const wxString path = GetTreePath();
    applying_ = true;
    ReCreateTree();
    applying_ = false;
    if (!path.empty()) SetTreePath(path);
}

void CTarvelTree::RemoveDrive(const std::string& mount_point) {
    // drives_ is updated too, so a later rebuild or expansion of My Computer does not bring the
    // drive back.
    std::erase_if(drives_, [&](const tp::platform::Volume& v) { return v.mount_point == mount_point; });
    if (wxTreeItemId node = FindDriveNode(mount_point); node.IsOk()) {
        applying_ = true;
        // Deleting a selected node can move the selection, and the flag keeps that move from
        // opening a folder.
        GetTreeCtrl()->Delete(node);
        applying_ = false;
    }
}

void CTarvelTree::RelabelDrive(const tp::platform::Volume& drive) {
    for (tp::platform::Volume& v : drives_) {
        // The stored copy is replaced so that later rebuilds use the new label and icon too.
        if (v.mount_point == drive.mount_point) v = drive;
    }
    if (wxTreeItemId node = FindDriveNode(drive.mount_point); node.IsOk()) {
        GetTreeCtrl()->SetItemText(node, tp::panes::drive_node_label(drive));
        GetTreeCtrl()->SetItemImage(node, drive_image(drive));
    }
}
