// The About box: the program's name, version, description, licence and web site, and the
// libraries it runs on with their versions.
#pragma once

#include <wx/aboutdlg.h>
#include <wx/window.h>

#include <vector>

namespace tp::app {

// The libraries in use, each "name version": the toolkit and GTK as they run, the others as
// the program was built with them.
std::vector<wxString> library_versions();

// What the box shows.
wxAboutDialogInfo about_info();

// Shows the box over `parent` (the desktop's own About dialog).
void show_about_box(wxWindow* parent);

} // namespace tp::app
