// The user menu's commands and running its items:
//   usermenu (F12): the active pane's folder's own "usermenu.xml" when it shows a local folder that
//     has one, else the global menu of the settings store, in the user-menu dialog;
//   usermenu_new (Shift+F12): a user-menu file chosen with the file dialog (one that does not
//     exist starts empty under that name);
//   the key bar's drop-down on the usermenu button: the global menu's items as a pop-up menu.
// An item runs with the active pane pair's folder and focused item as its context; an item whose
// file is another "usermenu.xml" opens that menu with the same context. User-interface thread.
#pragma once

#include <wx/menu.h>
#include <wx/window.h>

#include <memory>

#include "app/engine/user_menu_context.h"
#include "app/engine/user_menu_doc.h"

class CPaneHost;

namespace tp::app {

// The context of a pane pair (empty without one).
engine::UserMenuContext user_menu_context(CPaneHost* host);

// usermenu and usermenu_new. True when an item was run.
bool open_user_menu(CPaneHost* host);
bool new_user_menu(CPaneHost* host);

// Shows `doc` in the user-menu dialog over `parent`. "Run" and OK write the edits back (a failure
// shows "Failed to save file %s"); "Run" then runs the selected item once the dialog has closed.
// True when an item was run.
bool show_user_menu(wxWindow* parent, engine::wxUserMenuDoc& doc, const engine::UserMenuContext& context);

// Runs an item (placeholders expanded, a nested menu shown); a failure shows "Failed to run %s"
// with the item's file. True on success.
bool run_user_menu_item(wxWindow* parent, const engine::UserMenuItem& item, const engine::UserMenuContext& context);

// The pop-up menu of `menu`'s items, labelled with their titles, item i with the identifier
// first_id + i.
std::unique_ptr<wxMenu> user_menu_popup(const engine::UserMenu& menu, int first_id);

// The key bar's drop-down: the global menu's items popped up at `pos` in `window`; the chosen item
// runs with the active pane pair's context.
void popup_user_menu(wxWindow* window, const wxPoint& pos);

} // namespace tp::app
