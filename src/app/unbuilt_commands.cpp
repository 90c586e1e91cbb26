#include "app/unbuilt_commands.h"

#include <wx/utils.h>

#include "resources/xrc.h"

namespace {

// Resource names (standard identifiers by their names, "wxID_OPEN") of the commands nothing
// carries out yet, and where a user meets them.
constexpr const char* kUnbuiltCommands[] = {
    // Quick view: Ctrl+Q and the view modes of the pane menus.
    "quick_key", "mode_quick",
    // Find files: Alt+F7, the key bar and the icon toolbar.
    "cmd_find",
    // The column setup of the column header's menu.
    "col_setup",
    // FTP: Ctrl+F, the icon toolbar, the Network menu.
    "ftp", "ftp_connect", "ftp_password",
    // Virtual disk mounts: Ctrl+M, Ctrl+J, the icon toolbar, Tools > Disk.
    "disk_mount", "disk_eject",
    // System information and task list: the Tools menu.
    "cmd_sysinfo", "cmd_tasklist",
    // The Network menu's link entries, which no part of the program carries out.
    "link_client", "link_server",
};

} // namespace

CUnbuiltCommands::CUnbuiltCommands() {
    for (int id : Ids()) {
        Bind(wxEVT_MENU, &CUnbuiltCommands::OnCommand, this, id);
        Bind(wxEVT_UPDATE_UI, &CUnbuiltCommands::OnUpdate, this, id);
    }
}

std::vector<int> CUnbuiltCommands::Ids() {
    std::vector<int> ids;
    for (const char* name : kUnbuiltCommands) ids.push_back(tp::app::command_id(name));
    return ids;
}

void CUnbuiltCommands::OnCommand(wxCommandEvent&) {
    // Only a key gets here (menus and buttons are disabled): it is taken, so that nothing
    // further along the route (the document manager) acts on it in the command's place.
    wxBell();
}

void CUnbuiltCommands::OnUpdate(wxUpdateUIEvent& e) { e.Enable(false); }
