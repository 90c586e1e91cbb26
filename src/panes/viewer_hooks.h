// What the file operations ask of the viewers, which lie beside them: the viewers fill these in
// when they register (viewers/viewer_open.h); an empty hook means there is no viewer for it.
// User-interface thread only.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include <functional>
#include <string>

class CPane;

namespace tp::panes {

struct ViewerHooks {
    // Shows a text that has no file (clipboard text, a checksum list) in the text viewer of the
    // pane pair that holds `near`, titled `title`; Save asks for a name in `save_folder`. False
    // when it could not be shown.
    std::function<bool(wxWindow* near, const wxString& text, const wxString& title, const wxString& save_folder,
                       bool writable)>
        show_text;
    // Opens the file `name` of the pane's folder in the internal text editor, writable.
    std::function<bool(CPane* pane, const std::string& name)> edit_file;
};

inline ViewerHooks& viewer_hooks() {
    static ViewerHooks hooks;
    return hooks;
}

} // namespace tp::panes
