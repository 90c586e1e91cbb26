/*
 * Binds the preferences and option-export commands. Both handlers do nothing without a module, and
 * the settings dialog also needs loaded options before it opens modally over the top window.
 */
#include "app/setup_commands.h"

#include <wx/app.h>

#include "app/tarvel_module.h"
#include "app/tarvel_setup_dialog.h"
#include "resources/xrc.h"

CSetupCommands::CSetupCommands() {
    Bind(wxEVT_MENU, &CSetupCommands::OnPreferences, this, wxID_PREFERENCES);
    Bind(wxEVT_MENU, &CSetupCommands::OnExport, this, tp::app::command_id("save_config"));
}

void CSetupCommands::OnPreferences(wxCommandEvent&) {
    if (!has_module() || !module().has_options()) return;
    CTarvelSetupDialog dialog(wxTheApp->GetTopWindow());
    dialog.ShowModal();
}

void CSetupCommands::OnExport(wxCommandEvent&) {
    if (has_module()) export_options(wxTheApp->GetTopWindow());
}
