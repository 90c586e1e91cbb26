/*
 * Builds what the About box shows and displays it with the toolkit's standard About dialog.
 * library_versions lists the toolkit and GTK versions, then adds the entries that the build put
 * into TP_LIBRARIES. about_info appends that list to the description under its own heading, then
 * sets the licence and the icon. It sets the web site only when the module's options name one.
 */
#include "app/about_box.h"

#include <wx/artprov.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include "app/tarvel_module.h"
#include "engine/app_info.h"

namespace tp::app {

namespace {

// The program's licence.
constexpr const char* kLicence =
    "wxTwinpane is free software: you can redistribute it and/or modify it under the terms of the "
    "GNU General Public License as published by the Free Software Foundation, either version 3 of "
    "the License, or (at your option) any later version.\n\n"
    "wxTwinpane is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; "
    "without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. "
    "See the GNU General Public License for more details.\n\n"
    "The libraries it uses keep their own licences.";

} // namespace

std::vector<wxString> library_versions() {
    // The first two entries are read from the libraries at run time. The rest come from the
    // build-time string, split on '|', with empty pieces dropped.
    std::vector<wxString> libraries = {
        wxGetLibraryVersionInfo().GetVersionString(),
        wxString::Format("GTK %u.%u.%u", gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version()),
    };
    // "name version|name version|...", filled in by the build.
    for (const wxString& entry : wxStringTokenize(TP_LIBRARIES, "|", wxTOKEN_STRTOK)) libraries.push_back(entry);
    return libraries;
}

wxAboutDialogInfo about_info() {
    wxAboutDialogInfo info;
    info.SetName(tp::engine::kAppName);
    info.SetVersion(tp::engine::version_string());
    wxString description = _("A keyboard-driven two-panel file manager.");
    description += "\n\n" + wxString(_("Libraries in use:"));
    // Each library gets its own line under the heading, so three libraries add three lines after
    // "Libraries in use:".
    for (const wxString& library : library_versions()) description += "\n" + library;
    info.SetDescription(description);
    info.SetLicence(kLicence);
    // has_options is true only once the options record exists. Without a module, without options,
    // or with an empty site, the box shows no web site.
    if (has_module() && module().has_options() && !module().options().WebSite.empty())
        info.SetWebSite(module().options().WebSite);
    info.SetIcon(wxArtProvider::GetIcon("appicon", wxART_FRAME_ICON));
    return info;
}

void show_about_box(wxWindow* parent) { wxAboutBox(about_info(), parent); }

} // namespace tp::app
