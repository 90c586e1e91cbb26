// Commands and controls by resource name: the one place the program turns names of dp.xrc into
// identifiers and windows.
#pragma once

#include <wx/log.h>
#include <wx/menu.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

#include "engine/command_table.h"

namespace tp::app {

// The identifier of a command or control name (the toolkit's resource-identifier allocator;
// standard names such as "wxID_EXIT" give the standard identifier).
inline int command_id(const wxString& name) { return wxXmlResource::GetXRCID(name); }

// The allocator behind command_id(), for the command tables.
class XrcCommandIds : public engine::CommandIds {
  public:
    int id(const wxString& name) override { return command_id(name); }
};

// The program's shared instance.
XrcCommandIds& command_ids();

// The control named `name` below `parent` (or `parent` itself), checked to be a T. Null when
// there is none, and null when the control has another type: that is a fault in dp.xrc or in the
// caller, reported to the debug log.
template <class T> T* find_control(wxWindow* parent, const wxString& name) {
    wxWindow* w = parent ? parent->FindWindow(command_id(name)) : nullptr;
    T* typed = dynamic_cast<T*>(w);
    if (w && !typed) wxLogDebug("control \"%s\" is a %s, not the type asked for", name, w->GetClassInfo()->GetClassName());
    return typed;
}

// The menu item of `name` in `menu` or its submenus, or null.
inline wxMenuItem* find_menu_item(wxMenu* menu, const wxString& name) {
    return menu ? menu->FindItem(command_id(name)) : nullptr;
}

} // namespace tp::app
