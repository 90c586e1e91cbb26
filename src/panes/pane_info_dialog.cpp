/*
 * Builds the label and value lines of a pane's properties and shows them in a two-column list.
 * Describe first counts the pane document's folders and files. It then takes one of two paths. For
 * a host driver it reads the mount table, free space, the volume label and statvfs. For any other
 * driver it reports the driver's type, where its container lies, the packed and unpacked sizes and
 * the driver's own lines. The constructor calls Describe once and copies its lines into the list
 * control.
 */
#include "panes/pane_info_dialog.h"

#include <wx/listctrl.h>

#include <sys/statvfs.h>

#include <fstream>

#include "resources/xrc.h"
#include "engine/catalogue.h"
#include "fs/driver_calls.h"
#include "fs/host.h"
#include "fs/mount_table.h"
#include "fs/path_rules.h"
#include "panes/pane.h"

using namespace tp::panes;
using tp::engine::catalogue_text;
using namespace tp::engine::messages;
using tp::engine::list_element;

namespace {

// Positions in the kMsgDriveInfoLabels list, read through label(); the enum's order is the list's
// order, so inserting a value shifts every label after it.
enum Label {
    kDriveType,
    kNetworkPath,
    kCapacity,
    kFree,
    kVolumeLabel,
    kCurrentDir,
    kFileSystem,
    kSerial,
    kFolders,
    kFiles,
    kType,
    kLocation,
    kName,
    kSystem
};

// The entry at position `which` of the drive-information message list.
wxString label(int which) {
    return list_element(catalogue_text(kMsgDriveInfoLabels), which);
}

// Matches the mount's file system type exactly against a fixed list, with no prefix matching,
// which is why "nfs" and "nfs4" both need entries.
bool is_network(const std::string& type) {
    for (const char* t :
         {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs", "ceph", "fuse.gvfsd-fuse"})
        if (type == t) return true;
    return false;
}

// The drive type of a mount: removable, disk, network share, optical disc or RAM disk.
int drive_type(const tp::fs::MountInfo& m) {
    // The returned number is a position in the kMsgDriveKinds list: 0 removable, 1 disk, 2 network
    // share, 3 optical, 4 RAM disk. Describe tests for 2 to add the network path.
    if (is_network(m.fs_type)) return 2;
    if (m.fs_type == "iso9660" || m.fs_type == "udf") return 3;
    if (m.fs_type == "tmpfs" || m.fs_type == "ramfs") return 4;
    // Only sources under /dev are probed; any other source counts as a fixed disk.
    if (m.source.rfind("/dev/", 0) == 0) {
        // /sys/class/block/<dev>/removable, or that of the disk the partition belongs to.
        std::string dev = m.source.substr(5);
        // At most two tries: the device itself, then the disk name left after stripping trailing
        // digits and a following 'p'. For example, "sda1" becomes "sda", and "nvme0n1p2" becomes
        // "nvme0n1".
        for (int tries = 0; tries < 2 && !dev.empty(); ++tries) {
            std::ifstream in("/sys/class/block/" + dev + "/removable");
            int removable = 0;
            // A readable nonzero value means removable media (0); zero means a fixed disk (1).
            if (in >> removable) return removable ? 0 : 1;
            while (!dev.empty() && isdigit(static_cast<unsigned char>(dev.back())))
                dev.pop_back();
            if (!dev.empty() && dev.back() == 'p') dev.pop_back();
        }
    }
    // No readable attribute after both tries, or a source outside /dev, gives a disk.
    return 1;
}

} // namespace

// With no driver behind the location the result is empty, and the dialog then shows no rows.
std::vector<std::pair<wxString, wxString>> CPaneInfoDialog::Describe(CPane* pane) {
    std::vector<std::pair<wxString, wxString>> lines;
    tp::fs::CDPFileSystem& loc = pane->GetLocation();
    tp::fs::FSDriver* d = loc.driver();
    if (!d) return lines;
    int64_t folders = 0, files = 0;
    // The parent-folder entry is left out of both counts.
    for (const PaneItem& item : pane->GetDoc().items()) {
        if (item.is_parent()) continue;
        (item.is_folder() ? folders : files)++;
    }
    if (tp::fs::is_host(d)) {
        const std::string local = tp::fs::host_local_path(d, loc.folder());
        tp::fs::MountInfo m;
        // find_mount fills m. The drive type, the network path and the file system line all depend
        // on it, so none of them appear when the path has no mount entry.
        const bool mounted = tp::fs::find_mount(local, &m);
        if (mounted) {
            const int type = drive_type(m);
            lines.emplace_back(label(kDriveType), list_element(catalogue_text(kMsgDriveKinds), type));
            if (type == 2) lines.emplace_back(label(kNetworkPath), wxString::FromUTF8(m.source));
        }
        uint64_t total = 0, free = 0;
        // A zero return is success; capacity and free space then appear together or not at all.
        if (loc.free_space(&total, &free) == 0) {
            lines.emplace_back(label(kCapacity), format_size_short(static_cast<int64_t>(total)));
            lines.emplace_back(label(kFree), format_size_short(static_cast<int64_t>(free)));
        }
        std::string volume;
        if (loc.volume_label(&volume) == 0)
            lines.emplace_back(label(kVolumeLabel), wxString::FromUTF8(volume));
        lines.emplace_back(label(kCurrentDir), pane->GetPath());
        if (mounted) lines.emplace_back(label(kFileSystem), wxString::FromUTF8(m.fs_type));
        // The serial is the low 32 bits of the file system id, shown as two groups of four hex
        // digits: 0x1234ABCD becomes "1234-ABCD".
        struct statvfs vfs {};
        if (statvfs(local.c_str(), &vfs) == 0) {
            const uint32_t serial = static_cast<uint32_t>(vfs.f_fsid);
            lines.emplace_back(label(kSerial), wxString::Format("%04X-%04X", serial >> 16, serial & 0xFFFF));
        }
    } else {
        std::string type;
        driver_type_name(d, &type);
        // Falls back to the driver class's name when driver_type_name leaves the type empty.
        lines.emplace_back(label(kType), wxString::FromUTF8(type.empty() ? d->cls->name : type));
        const tp::fs::PathParts parts = tp::fs::split_path(d->path);
        // A container inside another driver is located by a full path through that parent; a
        // top-level one uses the directory part of its own path.
        std::string where = d->parent ? tp::fs::full_path(d->parent, parts.dir, '/') : parts.dir;
        // The folder the container lies in, without the separator that split it from the name.
        if (where.size() > 1 && tp::fs::is_separator(where.back())) where.pop_back();
        lines.emplace_back(label(kLocation), display_name(where));
        lines.emplace_back(label(kName), display_name(parts.base + parts.ext));
        lines.emplace_back(label(kSystem), d->unix_mode ? "Unix" : "DOS");
        tp::fs::FSEntry container;
        tp::fs::FSCount count;
        // Sizes appear only for a container held by a parent driver whose entry stats successfully
        // and whose whole tree can be counted.
        const bool packed = d->parent && driver_stat(d->parent, d->path, &container) == 0;
        if (packed && tp::fs::count_tree(d, "", true, &count) == 0) {
            wxString ratio;
            // The ratio is unpacked to packed: 300 bytes unpacked in a 100-byte container shows "
            // (3.0:1)". A zero-size container gets no ratio, so there is no division by zero.
            if (container.size > 0)
                ratio = wxString::Format(
                    " (%0.1f:%d)", static_cast<double>(count.bytes) / static_cast<double>(container.size), 1);
            lines.emplace_back(catalogue_text(kMsgCompressed), format_size_short(container.size));
            // The unpacked size is labelled with the first entry of the size-and-time label list.
            lines.emplace_back(list_element(catalogue_text(kMsgSizeAndTimeLabels), 0), format_size_short(count.bytes) + ratio);
        }
        std::vector<std::string> extra;
        if (driver_info_lines(d, &extra) == 0) {
            for (const std::string& l : extra)
                lines.emplace_back(wxString(), display_name(l));
        }
    }
    // Folder and file counts come last on both paths.
    lines.emplace_back(label(kFolders), wxString::Format("%lld", static_cast<long long>(folders)));
    lines.emplace_back(label(kFiles), wxString::Format("%lld", static_cast<long long>(files)));
    return lines;
}

// The title puts the pane's path into the Properties message; the final false leaves out Cancel,
// giving OK only.
CPaneInfoDialog::CPaneInfoDialog(wxWindow* parent, CPane* pane)
    : CPanelDialog(parent, wxString::Format(catalogue_text(kMsgProperties), pane->GetPath()), "panel_info", false) {
    auto* list = tp::app::find_control<wxListCtrl>(GetPanel(), "list");
    // Without the list control the dialog shows only its button.
    if (!list) return;
    list->InsertColumn(0, wxString());
    list->InsertColumn(1, wxString());
    long row = 0;
    for (const auto& [name, value] : Describe(pane)) {
        list->InsertItem(row, name);
        list->SetItem(row, 1, value);
        ++row;
    }
    // Widths are fitted only after all rows are in, so they match the longest label and value.
    list->SetColumnWidth(0, wxLIST_AUTOSIZE);
    list->SetColumnWidth(1, wxLIST_AUTOSIZE);
}
