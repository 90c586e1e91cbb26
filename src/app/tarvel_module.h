// wxTarvelModule: the application module. It runs the start-up stages that bring the program from
// process start to its first window and the exit stages that take it down again, and it owns what
// lives for the whole run: the options record (through CDPApp), the settings store, the locale,
// the temporary folder, the loaded resources and their two popup menus, the tool library, the
// icons and the start time. One instance exists, created by App; every part of the program reaches
// it through module().
//
// Start-up stages, in order (the first that returns false ends start-up through the exit stages):
//   OnInit_C, OnInit_wx, OnInit_Temp, OnInit_Setup, OnInit_Profile, OnInit_CmdLine,
//   OnInit_LoadOptions, OnInit_ApplyOptions, OnInit_Locale, OnInit_XRC_Range, OnInit_XRC,
//   OnInit_Art, OnInit_Mount, OnInit_AddDocTemplates, OnInit_DLL, OnInit_Done.
// Exit stages: OnExit_Stop, OnExit_DLL, OnExit_Done; each tolerates a partial start.
// User-interface thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/busyinfo.h>
#include <wx/docview.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/module.h>

#include <ctime>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/dp_app.h"
#include "engine/app_context.h"
#include "engine/command_line.h"
#include "engine/command_table.h"
#include "engine/settings_store.h"
#include "engine/tool_library.h"
#include "fs/fs.h"

class CDriveMonitor;
class CElevatedRestart;
class CFavorites;
class CPromptCommands;
class CTaskBarIcon;
class CTwoPanes;
class wxFrame;

class wxTarvelModule : public wxModule, public CDPApp {
  public:
    wxTarvelModule();
    ~wxTarvelModule() override;

    // Runs the start-up stages; false when one failed (the caller then runs OnExit()).
    bool OnInit() override;
    // Runs the exit stages once; later calls do nothing.
    void OnExit() override;

    bool OnInit_C();
    bool OnInit_wx();
    bool OnInit_Temp();
    bool OnInit_Setup();
    bool OnInit_Profile();
    bool OnInit_CmdLine();
    bool OnInit_LoadOptions();
    bool OnInit_ApplyOptions();
    bool OnInit_Locale();
    bool OnInit_XRC_Range();
    bool OnInit_XRC();
    bool OnInit_Art();
    bool OnInit_Mount();
    bool OnInit_AddDocTemplates();
    bool OnInit_DLL();
    bool OnInit_Done();
    void OnExit_Stop();
    void OnExit_DLL();
    void OnExit_Done();

    // Writes `text` as the whole content of the log file when LogExit is on and LogPath is set.
    void log_marker(const char* text);

    // Saves the options and everything that registered a saver into the store, then flushes it;
    // false when the store could not be written (the store's error() says why).
    bool save_options();
    // Writes every option and every saver's state into `store` (a store switch, an export).
    void save_all(tp::engine::CSettingsStore& store);
    // Parts that keep state in the store (frame layout, panes, recent files, ...) register here;
    // they are called by save_options() after the options record.
    void add_saver(std::function<void(tp::engine::CSettingsStore&)> saver) { savers_.push_back(std::move(saver)); }

    // Switches the settings store (see CSettingsStore::switch_to); false when the new store
    // could not be written, the old one then stays and `error` receives the reason.
    bool switch_store(tp::engine::CSettingsStore::Kind kind, wxString* error = nullptr);

    // The elevation check: true when the program may go on with a command that needs
    // administrator rights. Otherwise it saves the options, starts the program again elevated
    // and returns false; once the elevated copy runs the main window receives `exitnow`
    // (CElevatedRestart); a dismissed or failed authentication leaves this copy running.
    bool check_elevation();

    const tp::engine::CommandLine& command_line() const { return command_line_; }
    void set_command_line(tp::engine::CommandLine c) { command_line_ = std::move(c); }
    tp::engine::CSettingsStore* store() { return store_.get(); }
    const wxString& temp_folder() const { return temp_folder_; }
    const wxString& fs_scratch_folder() const { return fs_scratch_; }
    const wxString& data_folder() const { return data_folder_; }
    tp::engine::CToolLibrary& tools() { return tools_; }
    // The file-system library's context (host driver, scratch folder, copy buffer).
    tp::fs::FSRoot& fs_root() { return fs_root_; }
    const std::vector<tp::engine::AccelEntry>& accelerators() const { return accelerators_; }
    wxMenu* popup_dp() { return popup_dp_.get(); }
    wxMenu* popup_toolbars() { return popup_toolbars_.get(); }
    wxDocManager* doc_manager() { return doc_manager_.get(); }
    bool first_run() const { return first_run_; }
    bool translated() const { return translated_; }
    bool exiting() const { return exiting_; }
    void set_exiting() { exiting_ = true; }
    time_t start_time() const { return start_time_; }
    // The application name followed by the version without trailing ".0" groups.
    const wxString& app_title() const { return app_title_; }
    // The favourites (they exist from the stage OnInit_Done on; null before).
    CFavorites* favorites() { return favorites_.get(); }
    // What the folders below the application use of it (options, store, file-system root, key
    // table, folders, work folders); the process's context while this is the module.
    tp::engine::CAppContext& context() { return context_; }

    // The drives and their notices (created on first use).
    CDriveMonitor& drives();
    // The tray icon, while the program has one.
    CTaskBarIcon* tray_icon() { return tray_icon_.get(); }
    CTaskBarIcon& create_tray_icon();
    void delete_tray_icon();
    // The pane pairs of all frames (a pair registers itself while it lives).
    std::vector<CTwoPanes*>& pane_pairs() { return pane_pairs_; }
    // The main frame (null before it exists and after it is gone).
    wxFrame* main_frame() { return main_frame_; }
    void set_main_frame(wxFrame* frame) { main_frame_ = frame; }
    // The handler of the favourites' commands ("fav%d"), offered every event first by App; null
    // until favourites exist.
    wxEvtHandler* favorites_handler() { return favorites_handler_; }
    void set_favorites_handler(wxEvtHandler* handler) { favorites_handler_ = handler; }
    // Icons: folder, parent folder and file, normal size then small size.
    const wxBitmap& icon(int index) const { return icons_[index]; }
    // The program's 16x16 icon as XPM lines.
    static const char* const* icon_xpm();

  private:
    bool run_tool_by_name();
    void create_main_window();

    tp::engine::CommandLine command_line_;
    std::unique_ptr<tp::engine::CSettingsStore> store_;
    std::unique_ptr<wxLocale> locale_;
    std::unique_ptr<wxBusyInfo> busy_;
    std::unique_ptr<wxMenu> popup_dp_, popup_toolbars_;
    std::unique_ptr<wxDocManager> doc_manager_;
    std::vector<tp::engine::AccelEntry> accelerators_;
    std::vector<std::function<void(tp::engine::CSettingsStore&)>> savers_;
    tp::engine::CToolLibrary tools_;
    tp::fs::FSRoot fs_root_;
    tp::engine::CAppContext context_{fs_root_};
    bool fs_ready_ = false;
    std::unique_ptr<CFavorites> favorites_;
    std::unique_ptr<CPromptCommands> prompt_commands_;
    wxEvtHandler* favorites_handler_ = nullptr;
    std::unique_ptr<CDriveMonitor> drives_;
    std::unique_ptr<CTaskBarIcon> tray_icon_;
    std::unique_ptr<CElevatedRestart> elevated_restart_;
    std::vector<CTwoPanes*> pane_pairs_;
    wxFrame* main_frame_ = nullptr;
    wxBitmap icons_[6];
    std::vector<wxString> environment_;
    wxString temp_folder_, fs_scratch_, data_folder_, resource_file_, app_title_;
    int instance_lock_ = -1;
    time_t start_time_ = 0;
    bool loaded_ = false, first_run_ = false, translated_ = false, exiting_ = false, exited_ = false;
    class wxArtProvider* art_ = nullptr;
};

// The application module of this process (exists between App's start-up and its destruction).
// set_module() also makes the module's context the process's context (engine/app_context.h) and
// gives the launcher the active pane's folder (panes/launcher_shell.h); null withdraws both.
wxTarvelModule& module();
bool has_module();
void set_module(wxTarvelModule* module);
