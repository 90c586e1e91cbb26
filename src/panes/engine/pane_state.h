// PaneState: what a pane keeps in the settings store, in its group "Left" or "Right":
//   "dir"          the folder path, '|', the name to focus (not written for locations that cannot
//                  be reopened later, such as an FTP connection)
//   "Columns"      the full list's column kinds, comma-separated
//   "ColumnWidth"  the full list's column widths in pixels, comma-separated
//   "sort"         the sort flags word
//   "view"         the view mode (a stored quick view or -1 is read back as the full list)
//   "Tree"         the split state of the pane's folder tree (kept for the tree; 0 hidden)
// No window; user-interface thread (the store).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/settings_store.h"
#include "panes/engine/pane_format.h"
#include "panes/engine/sort_order.h"

namespace tp::panes {

// View modes of a pane.
enum ViewMode : int { kViewBrief = 0, kViewFull = 1, kViewQuick = 2, kViewThumbs = 3 };

struct PaneState {
    wxString dir;   // the folder path
    wxString focus; // the name to put the cursor on
    bool has_dir = false;
    std::vector<int> columns{kColName, kColSize, kColModified, kColAttr};
    std::vector<int> widths; // empty: computed from the texts
    uint32_t sort = kSortDefault;
    int view = kViewFull;
    int tree = 0;

    // Reads the group; missing or malformed keys keep the values above.
    void load(engine::CSettingsStore& store, const wxString& group);
    // Writes the group; `with_dir` false leaves "dir" out.
    void save(engine::CSettingsStore& store, const wxString& group, bool with_dir) const;
};

// "1,2,3" <-> {1, 2, 3}; parsing stops at the first element that is not a number.
std::vector<int> parse_int_list(const wxString& text);
wxString join_int_list(const std::vector<int>& values);

} // namespace tp::panes
