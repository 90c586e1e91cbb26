// Running a user-menu item: the context it runs in (the active pane's folder and focused item),
// the placeholders "<folder>" and "<selection>" that stand for them, and the launch request an
// item makes.
#pragma once

#include <wx/string.h>

#include "app/engine/launcher.h"
#include "app/engine/user_menu_xml.h"

namespace tp::engine {

struct UserMenuContext {
    wxString folder;  // the pane's folder
    wxString focused; // the focused item's name; empty on the parent entry or with nothing focused
    // The full path of the focused item (the folder itself when nothing is focused).
    wxString focused_path() const;
};

// The placeholders, the format "<%s>" filled with "folder" and "selection".
wxString folder_placeholder();
wxString selection_placeholder();

// The item with every placeholder in its file and parameters replaced: the folder and the focused
// path, each quoted when it holds a blank (app/prompt_words.h: quote_word).
UserMenuItem expand_placeholders(const UserMenuItem& item, const UserMenuContext& context);

// The launch request of an expanded item: its file (unquoted) as the program or document, its
// parameters as arguments, its work folder when not empty (else the folder programs start in:
// the active pane's, panes/launcher_shell.h),
// and no pane folders.
LaunchRequest user_menu_request(const UserMenuItem& expanded);

} // namespace tp::engine
