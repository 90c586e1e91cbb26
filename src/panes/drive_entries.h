// How drives are shown: their texts (display name, type name, short button label) and icons, the
// same in the drive list, the drive toolbar and the folder trees.
#pragma once

#include <wx/artprov.h>
#include <wx/string.h>

#include "platform/volumes.h"

namespace tp::panes {

// The four drive icons.
enum class DriveIcon { Floppy, Removable, CdRom, HardDisk };
DriveIcon drive_icon(const platform::Volume& v);
wxArtID drive_art(const platform::Volume& v);

// The drive's root as text (its mount point).
wxString drive_root(const platform::Volume& v);
// The kind of drive ("Disk", "Removable Drive", "Network Share", "Optical Disc", "RAM Disk") with
// the file system in parentheses.
wxString drive_type_name(const platform::Volume& v);
// The display name: the desktop's name, else the label, else "File System" for the root and the
// kind of drive for the others.
wxString drive_display_name(const platform::Volume& v);
// The display name followed by the root in parentheses, as the trees label drive nodes.
wxString drive_node_label(const platform::Volume& v);
// A short label for a toolbar button: "/" for the root, else the display name or the last
// component of the mount point, elided after 16 characters.
wxString drive_button_label(const platform::Volume& v);

} // namespace tp::panes
