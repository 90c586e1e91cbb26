/*
 * Handles three network menu commands, all bound in the constructor: the ping dialog, time
 * synchronisation, and opening the hosts file through the launcher. Dialogs are parented on the
 * module's main frame when there is one, and otherwise on the application's top window.
 */
#include "app/net_commands.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <cerrno>
#include <cstring>

#include "app/tarvel_module.h"
#include "app/time_sync_command.h"
#include "engine/app_info.h"
#include "net/ping_dialog.h"
#include "panes/launcher_shell.h"
#include "platform/clock_setter.h"
#include "resources/xrc.h"

namespace {

constexpr const char* kHostsFile = "/etc/hosts";

wxWindow* dialog_parent() {
    if (has_module() && module().main_frame()) return module().main_frame();
    return wxTheApp->GetTopWindow();
}

} // namespace

CNetCommands::CNetCommands() {
    using tp::app::command_id;
    Bind(wxEVT_MENU, &CNetCommands::OnPing, this, command_id("network_ping"));
    Bind(wxEVT_MENU, &CNetCommands::OnTimeSync, this, command_id("network_timesync"));
    Bind(wxEVT_MENU, &CNetCommands::OnEditHosts, this, command_id("edit_hosts"));
}

void CNetCommands::OnPing(wxCommandEvent&) {
    CPingDialog dialog(dialog_parent());
    dialog.ShowModal();
}

void CNetCommands::OnTimeSync(wxCommandEvent&) {
    const auto setter = tp::platform::make_clock_setter();
    // The recording setter needs no rights: no restart for it.
    if (setter->needs_rights() && has_module() && !module().check_elevation()) return;
    tp::app::run_time_sync(dialog_parent(), *setter);
}

void CNetCommands::OnEditHosts(wxCommandEvent&) {
    tp::engine::LaunchRequest request;
    request.program = kHostsFile;
    // On a failed launch the message reads errno, so it must still hold the error the launcher
    // left.
    if (!tp::app::launch(request, dialog_parent()))
        wxMessageBox(wxString::Format("%s\n\n%s", kHostsFile, wxString::FromUTF8(std::strerror(errno))),
                     tp::engine::kAppName, wxOK | wxICON_ERROR, dialog_parent());
}
