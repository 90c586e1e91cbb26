/*
 * Builds the drive toolbar from its own copy of the volume list. Each drive becomes a check button
 * whose command is the drive range's name for its index. DriveOf maps a command id back through
 * the same range into that copy, so it only knows the drives of the most recent Rebuild.
 */
#include "app/drive_toolbar.h"

#include <wx/artprov.h>

#include "resources/xrc.h"
#include "engine/command_table.h"
#include "panes/drive_entries.h"

CDriveToolbar::CDriveToolbar(wxWindow* parent)
    : wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_OVERFLOW |
                       wxAUI_TB_PLAIN_BACKGROUND) {
    SetName("toolbar_drive");
}

void CDriveToolbar::Rebuild(const std::vector<tp::platform::Volume>& drives) {
    drives_ = drives;
    // Drives beyond the range's count have no command and are dropped. With the 32 commands
    // "drive0".."drive31", a list of 40 drives keeps its first 32.
    if (drives_.size() > static_cast<size_t>(tp::engine::kDriveRange.count()))
        drives_.resize(tp::engine::kDriveRange.count());
    ClearTools();
    const wxSize size = wxArtProvider::GetSizeHint(wxART_TOOLBAR);
    SetToolBitmapSize(size);
    for (size_t i = 0; i < drives_.size(); ++i) {
        const tp::platform::Volume& v = drives_[i];
        const int id = tp::app::command_id(tp::engine::kDriveRange.name(static_cast<int>(i)));
        AddTool(id, tp::panes::drive_button_label(v),
                wxArtProvider::GetBitmap(tp::panes::drive_art(v), wxART_TOOLBAR, size),
                tp::panes::drive_node_label(v), wxITEM_CHECK);
    }
    Realize();
}

const tp::platform::Volume* CDriveToolbar::DriveOf(int command) const {
    auto index = tp::engine::range_index(tp::app::command_ids(), tp::engine::kDriveRange, command);
    // Null both for ids outside the drive range and for ids inside it whose index is at or past
    // the number of drives kept.
    return index && static_cast<size_t>(*index) < drives_.size() ? &drives_[static_cast<size_t>(*index)]
                                                                 : nullptr;
}
