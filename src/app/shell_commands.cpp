/*
 * Carries out the application's own commands. The constructor binds each command id to a handler;
 * most handlers call a platform helper and, when it fails, show an error box built from a
 * catalogue message and, where the helper left it, strerror(errno). The unnamed namespace holds
 * the helpers that find the web site, the documentation file and the block drives. Two tables,
 * kShutdown and kDesktopTools, map command names to actions, and their handlers search the table
 * for the event's id. Handlers that use the module check has_module() first.
 */
#include "app/shell_commands.h"

#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstring>

#include "app/about_box.h"
#include "app/pane_host.h"
#include "app/tarvel_module.h"
#include "resources/xrc.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "engine/command_line.h"
#include "panes/drive_monitor.h"
#include "platform/desktop.h"
#include "platform/desktop_apps.h"
#include "platform/desktop_tools.h"
#include "platform/install_layout.h"
#include "platform/temp_folder.h"
#include "platform/user_folders.h"

using tp::app::command_id;
using tp::engine::catalogue_text;
using namespace tp::engine::messages;
using tp::platform::DesktopTool;
using tp::platform::SessionAction;

namespace {

struct ShutdownEntry {
    const char* command;
    SessionAction action;
    const char* what; // completes "Failed to %s" when the desktop refuses
};

// The shutdown table: each command and the desktop's session action it asks for.
constexpr ShutdownEntry kShutdown[] = {
    {"stop_lock", SessionAction::Lock, "lock the session"},
    {"stop_logoff", SessionAction::Logoff, "log off"},
    {"stop_power", SessionAction::PowerOff, "shut down"},
    {"stop_boot", SessionAction::Reboot, "restart"},
    {"stop_saver", SessionAction::ScreenSaver, "start the screen saver"},
    {"stop_standby", SessionAction::Hibernate, "hibernate"},
};

// The modal box that reports failures, with the program's name as its caption.
void error_box(const wxString& text) { wxMessageBox(text, tp::engine::kAppName, wxOK | wxICON_ERROR); }

// True only when the user answers Yes; `folder` fills the catalogue message's placeholder.
bool confirm_clear(const wxString& folder) {
    return wxMessageBox(wxString::Format(catalogue_text(kMsgDeleteFolderContents), folder), tp::engine::kAppName,
                        wxYES_NO | wxICON_QUESTION) == wxYES;
}

// Returns a reference, so the static empty string gives a valid result when there is no module or
// its options are not loaded.
const wxString& web_site() {
    static const wxString none;
    return has_module() && module().has_options() ? module().options().WebSite : none;
}

bool open_url(const wxString& url) {
    wxLogNull quiet; // the failure is reported with the program's own message
    return wxLaunchDefaultBrowser(url);
}

// Starts the desktop's web browser (Debian's x-www-browser, else the default handler of the web
// site), or the e-mail client through the mailto: handler. True when it started.
bool launch_browser() {
    // Only a 0 result counts as started; anything else falls back to opening web_site() with the
    // default handler.
    if (tp::platform::spawn_detached({"x-www-browser"}) == 0) return true;
    return open_url(web_site());
}

// Only a 0 result of open_with_default counts as started.
bool launch_email() { return tp::platform::open_with_default("mailto:") == 0; }

// The documentation that help opens: an HTML page or the README of the installed copy
// (<prefix>/share/doc/wxtwinpane/) or, for a program run from its build folder, of the source
// tree. Empty when there is none.
std::string help_document() {
    // The names are tried in order and the first file found wins: with both index.html and
    // README.md present, index.html is opened.
    const std::string folder = tp::platform::program_folder(tp::platform::ProgramFolder::Doc);
    for (const char* name : {"/index.html", "/README.html", "/README.md"}) {
        const wxFileName file(wxString::FromUTF8(folder + name));
        if (file.FileExists()) {
            wxFileName full = file;
            // The browser is handed an absolute path with no "." or ".." parts.
            full.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
            return full.GetFullPath().utf8_string();
        }
    }
    return {};
}

// The commands that start one of the desktop's tools.
struct DesktopToolEntry {
    const char* command;
    DesktopTool tool;
};
// Searched by command id in OnDesktopTool, in the same way as kShutdown in OnShutdown.
constexpr DesktopToolEntry kDesktopTools[] = {
    {"help_update", DesktopTool::SoftwareUpdates}, {"network_map", DesktopTool::MapNetworkDrive},
    {"network_unmap", DesktopTool::UnmapNetworkDrive}, {"disk_format", DesktopTool::FormatDrive},
    {"disk_copy", DesktopTool::CopyDisk},
};

// The drives on a block device, for the choice of the drive to format.
std::vector<tp::platform::Volume> block_drives() {
    std::vector<tp::platform::Volume> drives;
    // Empty without a module, so the format dialog is then skipped.
    if (!has_module()) return drives;
    for (const tp::platform::Volume& v : module().drives().Volumes())
        if (v.source.rfind("/dev/", 0) == 0) drives.push_back(v);
    return drives;
}

// The block device of the drive that holds the active pane's folder, or "".
std::string active_device() {
    CPaneHost* host = CPaneHost::Active();
    // Without an active host, or when its pane is not on the disk, there is no device.
    if (!host || !host->HostPaneOnDisk(true)) return {};
    const std::vector<tp::platform::Volume> drives = block_drives();
    // Null when none of the block drives holds the folder.
    const tp::platform::Volume* v = tp::platform::volume_of(drives, host->HostPaneFolder(true).utf8_string());
    return v ? v->source : std::string();
}

// Asks for the drive to format, the active pane's drive chosen first. False when cancelled.
bool ask_drive_to_format(std::string& device) {
    const std::vector<tp::platform::Volume> drives = block_drives();
    if (drives.empty()) return true; // the tool offers the devices itself
    wxArrayString choices;
    int selected = 0;
    const std::string active = active_device();
    for (const tp::platform::Volume& v : drives) {
        // A volume with no name is labelled by its mount point, e.g. "Data (/dev/sdb1)" or
        // "/mnt/usb (/dev/sdc1)".
        const wxString name = wxString::FromUTF8(v.name.empty() ? v.mount_point : v.name);
        // The index the active drive will have among the choices. An empty `active` matches no
        // drive, since every source starts with "/dev/", so the first drive stays preselected.
        if (v.source == active) selected = static_cast<int>(choices.size());
        choices.push_back(wxString::Format("%s (%s)", name, wxString::FromUTF8(v.source)));
    }
    wxSingleChoiceDialog dlg(wxTheApp->GetTopWindow(), catalogue_text(kMsgDriveToFormat), tp::engine::kAppName, choices);
    dlg.SetSelection(selected);
    if (dlg.ShowModal() != wxID_OK) return false;
    // The choices were pushed in the order of `drives`, so the chosen index maps straight back to
    // its drive.
    device = drives[static_cast<size_t>(dlg.GetSelection())].source;
    return true;
}

} // namespace

// Several ids share one handler; those handlers tell the commands apart by e.GetId().
CShellCommands::CShellCommands() {
    Bind(wxEVT_MENU, &CShellCommands::OnHelpUsage, this, command_id("help_usage"));
    // Both site pages share OnWebPage and are enabled only while a site address exists.
    for (int id : {command_id("help_changelog"), command_id("help_website")}) {
        Bind(wxEVT_MENU, &CShellCommands::OnWebPage, this, id);
        Bind(wxEVT_UPDATE_UI, &CShellCommands::OnUpdateWebPage, this, id);
    }
    for (int id : {int(wxID_HELP), int(wxID_HELP_CONTENTS)})
        Bind(wxEVT_MENU, &CShellCommands::OnHelp, this, id);
    Bind(wxEVT_MENU, &CShellCommands::OnExit, this, wxID_EXIT);
    Bind(wxEVT_MENU, &CShellCommands::OnExitNow, this, command_id("exitnow"));
    Bind(wxEVT_MENU, &CShellCommands::OnClearTemp, this, command_id("clear_temp"));
    Bind(wxEVT_MENU, &CShellCommands::OnClearDownload, this, command_id("clear_download"));
    Bind(wxEVT_MENU, &CShellCommands::OnNewInstance, this, command_id("window_twinpane_new"));
    for (const char* name : {"launch_browser", "launch_email", "launch_both"})
        Bind(wxEVT_MENU, &CShellCommands::OnLaunch, this, command_id(name));
    Bind(wxEVT_MENU, &CShellCommands::OnFindPath, this, command_id("cmd_find_path"));
    // Every shutdown command goes to OnShutdown, which looks its action up in kShutdown.
    for (const ShutdownEntry& e : kShutdown) Bind(wxEVT_MENU, &CShellCommands::OnShutdown, this, command_id(e.command));
    Bind(wxEVT_MENU, &CShellCommands::OnRunAdmin, this, command_id("runadmin"));
    // Already elevated, there is nothing to restart for.
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(!tp::platform::is_elevated()); }, command_id("runadmin"));
    Bind(wxEVT_MENU, &CShellCommands::OnAbout, this, wxID_ABOUT);
    // Every desktop-tool command goes to OnDesktopTool, which looks its tool up in kDesktopTools.
    for (const DesktopToolEntry& e : kDesktopTools) Bind(wxEVT_MENU, &CShellCommands::OnDesktopTool, this, command_id(e.command));
    // Eight ids, "disable0" through "disable7", are disabled on every update.
    for (int i = 0; i <= 7; ++i)
        Bind(wxEVT_UPDATE_UI, &CShellCommands::OnUpdateDisabled, this, command_id(wxString::Format("disable%d", i)));
}

void CShellCommands::OnHelpUsage(wxCommandEvent&) {
    // The name the program was started under is passed into the usage text.
    wxMessageBox(tp::engine::command_line_usage(wxTheApp->argv[0]), tp::engine::kAppName);
}

void CShellCommands::OnWebPage(wxCommandEvent& e) {
    wxString url = web_site();
    // The changelog is a page below the site: a site S gives S/changelog.
    if (e.GetId() == command_id("help_changelog")) url += "/changelog";
    if (!open_url(url)) error_box(catalogue_text(kMsgFailedToLaunchBrowser));
}

void CShellCommands::OnHelp(wxCommandEvent&) {
    std::string document = help_document();
    // Returns as soon as the browser starts; any other case falls through to the error box.
    if (!document.empty() && tp::platform::open_in_browser(document) == 0) return;
    // With no document found, the message names the documentation folder and ENOENT's text,
    // because no call has set errno.
    if (document.empty()) {
        document = tp::platform::program_folder(tp::platform::ProgramFolder::Doc);
        errno = ENOENT;
    }
    // Otherwise the error text is taken from errno as open_in_browser left it.
    error_box(catalogue_text(kMsgFailedToLaunchBrowser) + "\n\n" + wxString::FromUTF8(document) + ": " +
              wxString::FromUTF8(std::strerror(errno)));
}

void CShellCommands::OnExit(wxCommandEvent&) {
    // With `false`, the documents may refuse to close, for example when the user cancels a save,
    // and a refusal stops the exit.
    if (has_module() && module().doc_manager() && !module().doc_manager()->CloseDocuments(false)) return;
    if (wxWindow* top = wxTheApp->GetTopWindow()) top->Close();
}

void CShellCommands::OnExitNow(wxCommandEvent&) {
    if (has_module()) {
        // Documents are closed by force and the module is marked as exiting before Close(true),
        // which the window cannot veto.
        if (module().doc_manager()) module().doc_manager()->CloseDocuments(true);
        module().set_exiting();
    }
    if (wxWindow* top = wxTheApp->GetTopWindow()) top->Close(true);
}

void CShellCommands::OnClearTemp(wxCommandEvent&) {
    // Only the program's per-user temporary folder, never the system's: other users' and other
    // programs' files are not ours to delete. The files the running program needs stay.
    if (!has_module()) return;
    const wxString folder = module().temp_folder();
    if (!confirm_clear(folder)) return;
    // Log messages from the emptying are silenced, and no failure is reported.
    wxLogNull quiet;
    // These three names stay in the folder while everything else in it is removed.
    tp::platform::empty_folder(folder.utf8_string(), {"tpn.xrs", "fs", "instances.lock"});
    // Called after the emptying, whatever empty_folder returned.
    tp::platform::make_private_folder(folder.utf8_string());
}

void CShellCommands::OnClearDownload(wxCommandEvent&) {
    if (!has_module() || !module().has_options()) return;
    const wxString folder = module().options().Folder_Downloads;
    // An empty download setting does nothing, without asking.
    if (folder.empty() || !confirm_clear(folder)) return;
    // Only here is a failed emptying reported, with errno's text after the folder.
    if (tp::platform::empty_folder(folder.utf8_string()) != 0)
        error_box(wxString::Format(catalogue_text(kMsgFailedToDelete), folder + ": " + wxString::FromUTF8(std::strerror(errno))));
}

void CShellCommands::OnNewInstance(wxCommandEvent&) {
    const std::string exe = tp::platform::executable_path();
    // Starts another copy of the running executable, detached; the error names its path.
    if (tp::platform::spawn_detached({exe}) != 0) error_box(wxString::Format(catalogue_text(kMsgFailedToRun), wxString::FromUTF8(exe)));
}

void CShellCommands::OnLaunch(wxCommandEvent& e) {
    // The two flags choose the work: "launch_browser" gives the browser only, "launch_email" the
    // e-mail client only, and "launch_both" both, since neither comparison rules it out.
    const bool browser = e.GetId() != command_id("launch_email");
    const bool email = e.GetId() != command_id("launch_browser");
    if (browser && !launch_browser()) error_box(catalogue_text(kMsgFailedToLaunchBrowser));
    if (email && !launch_email()) error_box(catalogue_text(kMsgFailedToEmailClient));
}

void CShellCommands::OnFindPath(wxCommandEvent&) {
    // The catalogue entry is a list: element 0 is the question asked, element 1 the caption over a
    // found path.
    const wxString entry = catalogue_text(kMsgSearchPathForFile);
    wxString name = wxGetTextFromUser(tp::engine::list_element(entry, 0), tp::engine::kAppName);
    // Trimmed at both ends; a cancelled or blank answer does nothing.
    name.Trim().Trim(false);
    if (name.empty()) return;
    // Only a plain file name is looked up along the search path.
    const std::string found = name.Contains("/") ? std::string() : tp::platform::find_program(name.utf8_string());
    if (found.empty()) {
        wxMessageBox(wxString::Format(catalogue_text(kMsgNotFound), name), tp::engine::kAppName, wxOK | wxICON_INFORMATION);
    } else {
        wxMessageBox(wxString::FromUTF8(found), tp::engine::list_element(entry, 1), wxOK | wxICON_INFORMATION);
    }
}

void CShellCommands::OnShutdown(wxCommandEvent& e) {
    for (const ShutdownEntry& entry : kShutdown) {
        // The table is searched in order; an id found nowhere in it does nothing.
        if (command_id(entry.command) != e.GetId()) continue;
        if (tp::platform::run_session_action(entry.action) != 0)
            error_box(wxString::Format(catalogue_text(kMsgFailedTo), entry.what, wxString()).Trim() + "\n\n" +
                      wxString::FromUTF8(std::strerror(errno)));
        return;
    }
}

void CShellCommands::OnRunAdmin(wxCommandEvent&) {
    // Does nothing without a module.
    if (has_module()) module().check_elevation();
}

void CShellCommands::OnAbout(wxCommandEvent&) { tp::app::show_about_box(wxTheApp->GetTopWindow()); }

void CShellCommands::OnDesktopTool(wxCommandEvent& e) {
    for (const DesktopToolEntry& entry : kDesktopTools) {
        if (command_id(entry.command) != e.GetId()) continue;
        std::string device;
        // Formatting asks for the drive first. A cancelled choice starts nothing, while an empty
        // device, when there are no block drives, still starts the tool.
        if (entry.tool == DesktopTool::FormatDrive && !ask_drive_to_format(device)) return;
        // Copying a disk uses the active pane's device, or "" when there is none.
        if (entry.tool == DesktopTool::CopyDisk) device = active_device();
        if (tp::platform::start_desktop_tool(entry.tool, device) == 0) return;
        // None of the desktops' tools is installed: the message names what was looked for.
        const int error = errno;
        wxString programs;
        for (const std::string& p : tp::platform::desktop_tool_programs(entry.tool))
            programs += (programs.empty() ? "" : ", ") + wxString::FromUTF8(p);
        error_box(wxString::Format(catalogue_text(kMsgFailedToRun), programs) + "\n\n" + wxString::FromUTF8(std::strerror(error)));
        return;
    }
}

void CShellCommands::OnUpdateDisabled(wxUpdateUIEvent& e) { e.Enable(false); }

// Kept in step with OnWebPage, which opens web_site().
void CShellCommands::OnUpdateWebPage(wxUpdateUIEvent& e) { e.Enable(!web_site().empty()); }
