/*
 * Maps a volume's kind, names and mount point to the texts and icons used for drives. The kind
 * picks one of four icons and one element of the catalogue's list of drive kinds. Display names
 * prefer the desktop's name, then the label.
 */
#include "panes/drive_entries.h"

#include <wx/intl.h>

#include "engine/catalogue.h"

namespace tp::panes {

using platform::VolumeKind;

// Fixed, network, RAM and any other kind all share the hard-disk icon.
DriveIcon drive_icon(const platform::Volume& v) {
    switch (v.kind) {
    case VolumeKind::Floppy:
        return DriveIcon::Floppy;
    case VolumeKind::Removable:
        return DriveIcon::Removable;
    case VolumeKind::CdRom:
        return DriveIcon::CdRom;
    default:
        return DriveIcon::HardDisk;
    }
}

wxArtID drive_art(const platform::Volume& v) {
    switch (drive_icon(v)) {
    case DriveIcon::Floppy:
        return wxART_FLOPPY;
    case DriveIcon::Removable:
        return wxART_REMOVABLE;
    case DriveIcon::CdRom:
        return wxART_CDROM;
    case DriveIcon::HardDisk:
        break;
    }
    return wxART_HARDDISK;
}

wxString drive_root(const platform::Volume& v) {
    return wxString::FromUTF8(v.mount_point);
}

namespace {

wxString kind_name(const platform::Volume& v) {
    // "{drive}Removable Drive|Disk|Network Share|Optical Disc|RAM Disk"
    size_t element = 1;
    switch (v.kind) {
    case VolumeKind::Floppy:
    case VolumeKind::Removable:
        element = 0;
        break;
    case VolumeKind::Network:
        element = 2;
        break;
    case VolumeKind::CdRom:
        element = 3;
        break;
    case VolumeKind::Ram:
        element = 4;
        break;
    case VolumeKind::Fixed:
        break;
    }
    return engine::list_element(engine::catalogue_text(engine::kMsgDriveKinds), element);
}

} // namespace

wxString drive_type_name(const platform::Volume& v) {
    const wxString kind = kind_name(v);
    // With a file system the kind gets it in parentheses, such as "Disk (ext4)"; without one it
    // stays bare.
    return v.fs_type.empty() ? kind : wxString::Format("%s (%s)", kind, wxString::FromUTF8(v.fs_type));
}

wxString drive_display_name(const platform::Volume& v) {
    if (!v.name.empty()) return wxString::FromUTF8(v.name);
    if (!v.label.empty()) return wxString::FromUTF8(v.label);
    // The desktop's word for the root volume.
    if (v.mount_point == "/") return _("File System");
    // A volume with no name or label that is not the root is shown by its kind, such as "Optical
    // Disc".
    return kind_name(v);
}

wxString drive_node_label(const platform::Volume& v) {
    return wxString::Format("%s (%s)", drive_display_name(v), drive_root(v));
}

wxString drive_button_label(const platform::Volume& v) {
    if (v.mount_point == "/") return "/";
    wxString label =
        !v.name.empty() || !v.label.empty() ? drive_display_name(v) : drive_root(v).AfterLast('/');
    constexpr size_t kMax = 16;
    // A label longer than 16 characters keeps its first 15 and gets an ellipsis, so the result is
    // 16 characters.
    if (label.length() > kMax) label = label.Left(kMax - 1) + wxString::FromUTF8("\u2026");
    return label;
}

} // namespace tp::panes
