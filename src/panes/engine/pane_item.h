// PaneItem: one row of a pane's listing. The listing (CDPDoc) owns its items in one array and
// frees them when the folder is reread or the pane closes. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "fs/fs.h"
#include "fs/fs_handles.h"

namespace tp::panes {

struct PaneItem {
    fs::FSEntry entry; // in the layout of the location's driver
    // Index in the lists' image list; -1 until the icon worker has delivered it.
    int icon = -1;
    // Container type code (fs::FSType): kTypeNotComputed (-2) until detected on demand, -1 for a
    // file that is not a container.
    int container = fs::kTypeNotComputed;
    // The file object detection opened (mode 5), kept until the item is freed so that entering the
    // container does not open it again.
    fs::CFSFile file;
    // The desktop's type name (UTF-8), filled once when first needed; `type_known` tells it apart
    // from a type name that is empty.
    std::string type_text;
    bool type_known = false;
    // Link time and file version of a Windows executable, read once when a column shows them.
    bool pe_known = false;
    int64_t pe_link_time = 0;
    std::string pe_version;
    bool selected = false;
    // The parent entry the pane adds itself (times all-ones), or a ".." an enumerator delivered.
    bool parent = false;

    bool is_parent() const { return parent; }
    bool is_folder() const { return entry.opens_as_folder(); }
    const std::string& name() const { return entry.name; }
};

} // namespace tp::panes
