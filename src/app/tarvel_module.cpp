/*
 * Runs the application's start-up as a fixed list of stages and its shutdown in three steps, and
 * owns what the program shares: options, settings store, temporary folder, instance lock,
 * resources, tools, tray icon and favourites. OnInit calls each stage in order and stops at the
 * first one that returns false, so a later stage may rely on what earlier ones set up. For
 * example, the scratch folder lies inside the temporary folder, and the options must exist before
 * they are loaded. OnExit runs at most once. It saves the options, and the settings store it
 * writes to can be swapped by switch_store while the program runs.
 */
#include "app/tarvel_module.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/choicdlg.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/nativewin.h>
#include <wx/settings.h>
#include <wx/display.h>
#include <wx/xrc/xmlres.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "resources/accelerators.h"
#include "app/art_provider.h"
#include "app/elevated_restart.h"
#include "app/favorites.h"
#include "app/fs_hooks.h"
#include "app/mdi_frame.h"
#include "app/pane_host.h"
#include "app/prompt_commands.h"
#include "app/dialog_titles.h"
#include "app/sdi_frame.h"
#include "app/top_level_show.h"
#include "app/task_bar_icon.h"
#include "app/tarvel_setup_dialog.h"
#include "app/tray_hotkey.h"
#include "app/resource_archive.h"
#include "resources/xrc.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "ops/local_copy_progress.h"
#include "panes/drive_monitor.h"
#include "panes/launcher_shell.h"
#include "platform/desktop.h"
#include "platform/install_layout.h"
#include "platform/temp_folder.h"
#include "platform/user_folders.h"
#include "viewers/viewer_open.h"

extern char** environ;

namespace {

// Set through set_module. module() dereferences it without a check, so callers that may run
// without a module test has_module first.
wxTarvelModule* g_module = nullptr;

#include "resources/images/appicon.xpm"
const char* const* const kAppIconXpm = appicon_xpm;

wxString from_utf8(const std::string& s) { return wxString::FromUTF8(s); }

void error_box(const wxString& text, const wxString& title = tp::engine::kAppName) {
    wxMessageBox(text, title, wxOK | wxICON_ERROR);
}

// The built-in fonts 0 to 4: a face that the system does not have is replaced by a system font.
tp::engine::BuiltinFonts builtin_fonts() {
    // Only the first display decides whether the screen counts as small, e.g. a 1024-pixel-wide
    // display gives the smaller point sizes below.
    const bool small_screen = wxDisplay(0u).GetGeometry().GetWidth() <= 1152;
    auto make = [](const wxString& face, int points, wxFontFamily family, wxFontWeight weight,
                   wxSystemFont fallback) {
        // The system font is the default, and a font with the named face replaces it only when
        // that face exists. The result is stored as a native font description string.
        wxFont font = wxSystemSettings::GetFont(fallback);
        if (wxFontEnumerator::IsValidFacename(face)) font = wxFont(points, family, wxFONTSTYLE_NORMAL, weight, false, face);
        return font.GetNativeFontInfoDesc();
    };
    return {
        make("Microsoft Sans Serif", 8, wxFONTFAMILY_SWISS, wxFONTWEIGHT_NORMAL, wxSYS_DEFAULT_GUI_FONT),
        make("Courier New", 10, wxFONTFAMILY_TELETYPE, wxFONTWEIGHT_NORMAL, wxSYS_ANSI_FIXED_FONT),
        make("Terminal", small_screen ? 6 : 8, wxFONTFAMILY_TELETYPE, wxFONTWEIGHT_NORMAL, wxSYS_DEFAULT_GUI_FONT),
        // A character cell of 8 by 12 pixels (8 by 8 on a small screen) is about 9 (6) points.
        make("Terminal", small_screen ? 6 : 9, wxFONTFAMILY_TELETYPE, wxFONTWEIGHT_NORMAL, wxSYS_ANSI_FIXED_FONT),
        make("Courier New", small_screen ? 8 : 12, wxFONTFAMILY_TELETYPE, wxFONTWEIGHT_BOLD, wxSYS_OEM_FIXED_FONT),
    };
}

} // namespace

wxTarvelModule& module() { return *g_module; }
bool has_module() { return g_module != nullptr; }
// The engine context and the active-folder source follow the module: a null module clears both,
// and otherwise the source asks the active pane host for its folder.
void set_module(wxTarvelModule* m) {
    g_module = m;
    tp::engine::set_context(m ? &m->context() : nullptr);
    if (!m) {
        tp::app::set_active_folder_source(nullptr);
        return;
    }
    tp::app::set_active_folder_source([] {
        CPaneHost* host = CPaneHost::Active();
        // An empty string stands for "no folder": there is no active host or its pane is not on
        // disk.
        return host && host->HostPaneOnDisk(true) ? host->HostPaneFolder(true) : wxString();
    });
}

const char* const* wxTarvelModule::icon_xpm() { return kAppIconXpm; }

// The context holds a pointer to the module's own accelerator table, which OnInit_XRC fills later.
wxTarvelModule::wxTarvelModule() { context_.set_accelerators(&accelerators_); }

wxTarvelModule::~wxTarvelModule() {
    tray_icon_.reset();
    drives_.reset();
    // The lock may still be held here when OnExit_Done never ran. That function sets it to -1
    // after closing it, so it is never closed twice.
    if (instance_lock_ >= 0) close(instance_lock_);
}

bool wxTarvelModule::OnInit() {
    using Stage = bool (wxTarvelModule::*)();
    static constexpr Stage kStages[] = {
        &wxTarvelModule::OnInit_C,          &wxTarvelModule::OnInit_wx,
        &wxTarvelModule::OnInit_Temp,       &wxTarvelModule::OnInit_Setup,
        &wxTarvelModule::OnInit_Profile,    &wxTarvelModule::OnInit_CmdLine,
        &wxTarvelModule::OnInit_LoadOptions, &wxTarvelModule::OnInit_ApplyOptions,
        &wxTarvelModule::OnInit_Locale,     &wxTarvelModule::OnInit_XRC_Range,
        &wxTarvelModule::OnInit_XRC,        &wxTarvelModule::OnInit_Art,
        &wxTarvelModule::OnInit_Mount,      &wxTarvelModule::OnInit_AddDocTemplates,
        &wxTarvelModule::OnInit_DLL,        &wxTarvelModule::OnInit_Done,
    };
    bool ok = true;
    for (Stage stage : kStages) {
        // The stages run in order. After the first failure no later stage runs, and OnInit returns
        // false.
        if (!(this->*stage)()) {
            ok = false;
            break;
        }
    }
    // The start-up busy notice goes away on success and on failure alike.
    busy_.reset();
    return ok;
}

void wxTarvelModule::OnExit() {
    // Guards against a second call, so each exit step runs once.
    if (exited_) return;
    exited_ = true;
    OnExit_Stop();
    OnExit_DLL();
    OnExit_Done();
}

bool wxTarvelModule::OnInit_C() {
    // A failed initialisation of the file-system root ends start-up. fs_ready_ records success so
    // that OnExit_Done releases the root only then.
    if (tp::fs::root_init(&fs_root_) != 0) return false;
    fs_ready_ = true;
    // The user's environment is the process environment here; keep it for the information dialog.
    environment_.clear();
    for (char** e = environ; e && *e; ++e) {
        // Only entries of the form name=value are kept.
        if (std::strchr(*e, '=')) environment_.push_back(wxString::FromUTF8(*e));
    }
    return true;
}

bool wxTarvelModule::OnInit_wx() {
    // Handlers are added only when the PNG handler is missing, so they are not registered twice.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    wxTheApp->SetVendorName(tp::engine::kVendorName);
    wxTheApp->SetAppName(tp::engine::kAppName);
    start_time_ = time(nullptr);
    // The toolkit underneath must be recent enough for the controls the program uses.
    constexpr unsigned kMajor = 3, kMinor = 22;
    // gtk_check_version returns null when the running toolkit is at least 3.22, and a message
    // otherwise. An older toolkit ends start-up after the error box.
    if (gtk_check_version(kMajor, kMinor, 0) != nullptr) {
        wxMessageBox(wxString::Format("ERROR:\n%s requires a more recent version of %s\n\nInstalled version %d.%02d, "
                                      "required version %d.%02d\nUpgrade information: %s",
                                      tp::engine::kAppName, "GTK", gtk_get_major_version(), gtk_get_minor_version(),
                                      kMajor, kMinor, "https://www.gtk.org"),
                     "ERROR", wxOK | wxICON_ERROR);
        return false;
    }
    tp::app::keep_dialog_titles_whole();
    return true;
}

bool wxTarvelModule::OnInit_Temp() {
    const std::string folder = tp::platform::user_temp_folder();
    temp_folder_ = from_utf8(folder);
    // The context gets the folder even when creating it fails below.
    context_.set_temp_folder(temp_folder_);
    if (tp::platform::make_private_folder(folder) != 0) {
        error_box(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgFailedToCreateTempDir), temp_folder_));
        return false;
    }
    // The lock file in the shared temporary folder lets OnExit_Done find out whether this is the
    // last running instance.
    instance_lock_ = tp::platform::hold_instance_lock(folder + "/instances.lock");
    return true;
}

bool wxTarvelModule::OnInit_Setup() {
    options_ = std::make_unique<tp::engine::COptions>(builtin_fonts());
    context_.set_options(options_.get());
    // Set once here, before the stored options are loaded.
    options_->FullScreenStyle = 24;
    // The file-system library's own scratch folder.
    fs_scratch_ = temp_folder_ + "/fs";
    // This folder lies inside the temporary folder, so OnInit_Temp must have run. Failing to
    // create it ends start-up.
    if (tp::platform::make_private_folder(fs_scratch_.utf8_string()) != 0) {
        error_box(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgFailedToCreateTempDir), fs_scratch_));
        return false;
    }
    fs_root_.temp_dir = fs_scratch_.utf8_string();
    // Installed only after temp_dir is set on the root.
    tp::ops::install_local_copy_progress(&fs_root_);
    return true;
}

bool wxTarvelModule::OnInit_Profile() {
    store_ = tp::engine::CSettingsStore::open(tp::engine::CSettingsStore::Locations::standard());
    context_.set_store(store_.get());
    // wxConfigBase gets the store's configuration object. OnExit_Done and switch_store replace it
    // before the store it belongs to goes.
    wxConfigBase::Set(store_->config_ptr());
    return true;
}

bool wxTarvelModule::OnInit_CmdLine() { return true; }

bool wxTarvelModule::OnInit_LoadOptions() {
    const std::string data = tp::platform::xdg_data_home() + "/" + tp::engine::kAppName;
    data_folder_ = from_utf8(data);
    context_.set_data_folder(data_folder_);
    tp::engine::COptions::Paths paths{tp::platform::executable_folder(), data, tp::platform::xdg_user_dir("DOWNLOAD")};
    paths.language_folder = tp::platform::program_folder(tp::platform::ProgramFolder::Locale);
    paths.plugin_folder = tp::platform::program_folder(tp::platform::ProgramFolder::Library) + "/plugins";
    // Loading needs the store, the start time and these folders. clamp then brings the loaded
    // values into their ranges.
    options_->load(*store_, start_time_, paths);
    options_->clamp();
    first_run_ = options_->first_run();
    context_.read_work_dirs();
    // The copy buffer size comes from the options just loaded, so the file-system root gets it
    // only now.
    fs_root_.copy_buffer = options_->copy_buffer_bytes();
    options_->fill_registry(tp::fs::registry());
    store_->config().SetPath("/WndPos");
    store_->config().SetPath("/");
    // Lets OnExit_Done save the options; options that were never loaded are never written back.
    loaded_ = true;
    return true;
}


bool wxTarvelModule::OnInit_ApplyOptions() {
    wxString version = tp::engine::version_string();
    while (version.EndsWith(".0")) version.RemoveLast(2);
    app_title_ = wxString(tp::engine::kAppName) + " " + version;
    return true;
}

bool wxTarvelModule::OnInit_Locale() {
    const wxString folder = options_->Folder_Language;
    int language = wxLANGUAGE_DEFAULT;
    // A language named on the command line that wxLocale does not know leaves the default language
    // in place.
    if (!command_line_.language.empty()) {
        if (const wxLanguageInfo* info = wxLocale::FindLanguageInfo(command_line_.language)) language = info->Language;
    }
    // The language question appears only when asked for and when no language was named.
    if (command_line_.langdialog && command_line_.language.empty()) {
        // Offer the system default and every language that has a folder in the language folder.
        wxArrayString names;
        // codes runs parallel to names: index 0 is the system default, then one code for each
        // language offered.
        std::vector<int> codes = {wxLANGUAGE_DEFAULT};
        const wxLanguageInfo* system = wxLocale::GetLanguageInfo(wxLocale::GetSystemLanguage());
        names.Add(wxString::Format("System default %s", system ? system->Description : wxString()));
        for (int lang = wxLANGUAGE_DEFAULT + 1; lang < wxLANGUAGE_USER_DEFINED; ++lang) {
            const wxLanguageInfo* info = wxLocale::GetLanguageInfo(lang);
            // An installed program's language folder is the system's, where most languages have
            // a folder: only those that hold the program's catalogue are offered.
            const wxString language_folder = info ? folder + "/" + info->CanonicalName : wxString();
            // Both layouts of a language folder are accepted: the catalogue in LC_MESSAGES or
            // directly in the folder.
            if (info && (wxFileExists(language_folder + "/LC_MESSAGES/tpn.mo") ||
                         wxFileExists(language_folder + "/tpn.mo"))) {
                names.Add(wxString::Format("%s (%s/%s)", info->Description, folder, info->CanonicalName));
                codes.push_back(lang);
            }
        }
        int choice = wxGetSingleChoiceIndex("Please choose language:", tp::engine::kAppName, names);
        // The choice is -1 on cancel and 0 for the system default; in both cases the language
        // stays as it was.
        if (choice > 0) language = codes[static_cast<size_t>(choice)];
    }
    {
        // wxLogNull keeps messages about missing locales or catalogues from showing while it is in
        // scope.
        wxLogNull quiet;
        wxLocale::AddCatalogLookupPathPrefix(folder);
        locale_ = std::make_unique<wxLocale>();
        // Without the C library's locale for the language (it may not be installed) the program's
        // own texts can still be translated: the catalogues are added either way.
        locale_->Init(language, wxLOCALE_LOAD_DEFAULT);
        translated_ = locale_->AddCatalog("tpn");
        locale_->AddCatalog("wxstedit");
    }
    const int active = locale_->GetLanguage();
    const bool english = active == wxLANGUAGE_DEFAULT || active == wxLANGUAGE_UNKNOWN || active == wxLANGUAGE_ENGLISH ||
                         active == wxLANGUAGE_ENGLISH_UK || active == wxLANGUAGE_ENGLISH_US;
    // With a translated catalogue in a language other than English, a key-bar font still set to
    // built-in font 3 moves to built-in font 4. A font chosen by the user is left alone.
    if (translated_ && !english && options_->font_keybar == options_->builtin_fonts()[3])
        options_->font_keybar = options_->builtin_fonts()[4];
    // A start in the tray shows no busy notice. Otherwise it stays up until OnInit ends or a
    // dialog in OnInit_Done needs the screen.
    if (!command_line_.tray)
        busy_ = std::make_unique<wxBusyInfo>(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgStarting), tp::engine::kAppName));
    return true;
}

bool wxTarvelModule::OnInit_XRC_Range() {
    // The reserved ranges must exist before the resources and the favourites' "fav%d" items take
    // their ids.
    for (const tp::engine::IdRange& range : tp::engine::kReservedRanges) tp::engine::reserve_range(tp::app::command_ids(), range);
    return true;
}

bool wxTarvelModule::OnInit_XRC() {
    resource_file_ = temp_folder_ + "/tpn.xrs";
    bool ok;
    {
        wxLogNull quiet;
        // The archive is first written to the temporary folder and then loaded from there. Both
        // popup menus must load as well, or start-up ends with an error box.
        ok = tp::app::write_resource_archive(resource_file_) && tp::app::load_resource_archive(resource_file_);
        if (ok) {
            popup_dp_.reset(wxXmlResource::Get()->LoadMenu("popup_dp"));
            popup_toolbars_.reset(wxXmlResource::Get()->LoadMenu("popup_toolbars"));
            ok = popup_dp_ && popup_toolbars_;
        }
    }
    if (!ok) {
        wxMessageBox(tp::engine::catalogue_text(tp::engine::kMsgFailedToLoadResources), "Message", wxOK | wxICON_ERROR);
        return false;
    }
    // The module's own table is built with the flag set; its keys are shown in the pane popup
    // menu.
    accelerators_ = tp::engine::build_accelerator_table(tp::app::command_ids(), true);
    tp::app::show_keys_in_menu(popup_dp_.get(), accelerators_);
    return true;
}

bool wxTarvelModule::OnInit_Art() {
    // The provider is pushed onto wxArtProvider's stack and kept in art_ so that OnExit_Done can
    // delete it.
    art_ = new wxArtProvider_Tarvel;
    wxArtProvider::Push(art_);
    return true;
}

bool wxTarvelModule::OnInit_Mount() {
    // The virtual-disk mount list (group Mount) is mounted here when EnableAutoMount is set, once
    // the mount support exists; this stage never fails.
    return true;
}

bool wxTarvelModule::OnInit_AddDocTemplates() {
    doc_manager_ = std::make_unique<wxDocManager>();
    tp::viewers::register_builtin_viewers();
    return true;
}

bool wxTarvelModule::OnInit_DLL() {
    tp::app::install_fs_hooks(fs_root_, *options_);
    tp::app::apply_plugin_options(fs_root_, *options_);
    tp::engine::CToolLibrary::InitArgs args;
    args.app_name = tp::engine::kAppName;
    args.icon_xpm = kAppIconXpm;
    args.locale_name = locale_ ? locale_->GetName() : wxString();
    args.language_folder = options_->Folder_Language;
    tools_.load(from_utf8(tp::platform::program_folder(tp::platform::ProgramFolder::Library)) + "/tpn32.so", args);
    return true;
}

bool wxTarvelModule::OnInit_Done() {
    const wxArtID ids[] = {wxART_FOLDER, wxART_GO_DIR_UP, wxART_NORMAL_FILE};
    // Six icons: entries 0 to 2 are the three art ids at 32 pixels, entries 3 to 5 the same ids at
    // 16. For example, i = 4 gives ids[1], the folder-up icon, at 16 by 16.
    for (int i = 0; i < 6; ++i)
        icons_[i] = wxArtProvider::GetBitmap(ids[i % 3], wxART_OTHER, i < 3 ? wxSize(32, 32) : wxSize(16, 16));

    bool window_opened = false;
    // A tool named with run replaces the main window. No frame is created, even when running the
    // tool fails.
    if (command_line_.run && !command_line_.tool.empty()) {
        busy_.reset();
        window_opened = true; // whatever happens, the tool replaces the main window
        // The tool name "editor" is compared without regard to case.
        if (command_line_.tool.IsSameAs("editor", false)) {
            wxMessageBox("Edit", "Message");
        } else {
            run_tool_by_name();
        }
    }
    if (command_line_.xlate) {
        busy_.reset();
        wxMessageBox(wxString::Format("%s -> %s", command_line_.translate, wxGetTranslation(command_line_.translate)),
                     tp::engine::kAppName);
    }
    // The favourites and the prompt's and user menu's commands, which the application offers every
    // event first; the favourites' menu items need the "fav%d" range reserved by now.
    favorites_ = std::make_unique<CFavorites>(options_->Favorites);
    prompt_commands_ = std::make_unique<CPromptCommands>();
    // Favourites come first in the chain and pass events they do not handle on to the prompt
    // commands.
    favorites_->SetNextHandler(prompt_commands_.get());
    set_favorites_handler(favorites_.get());
    if (!window_opened) create_main_window();
    wxWindow* top = wxTheApp->GetTopWindow();
    // Without a top window start-up fails: for example, when the named tool was not found, or no
    // frame was created.
    if (!top) return false;
    tools_.post_init(top->GetHandle());
    // A hotkey is registered only when one is configured, that is, when its key is non-zero.
    if (options_->Hotkey.key) apply_tray_hotkey(top);
    return true;
}

bool wxTarvelModule::run_tool_by_name() {
    auto index = tools_.find(command_line_.tool);
    if (!index) {
        wxMessageBox(wxString::Format("Tool \"%s\" not found", command_line_.tool), tp::engine::kAppName);
        return false;
    }
    // The tool's native window, when it opens, is wrapped and becomes the top window. A null
    // window counts as failure.
    void* window = tools_.run(*index, true);
    if (!window) return false;
    auto* top = new wxNativeContainerWindow(static_cast<wxNativeContainerWindowHandle>(window));
    wxTheApp->SetTopWindow(top);
    return true;
}

void wxTarvelModule::create_main_window() {
    // With "tray" the program starts in the tray (the frame set-up hides the frame there). Where
    // the desktop has no tray the window shows, so that the program is never out of reach.
    if (command_line_.tray && CTaskBarIcon::Available()) create_tray_icon();
    wxFrame* frame = nullptr;
    if (command_line_.sdi) frame = CSDIFrame::Create(*this);
    else if (!command_line_.aui) frame = CMDIFrame::Create(*this);
    if (!frame) return;
    wxTheApp->SetTopWindow(frame);
    // The --show state applies only when the program did not start in the tray.
    if (!tray_icon_) {
        // The show state of the desktop's start-up entry (--show).
        if (command_line_.show.IsSameAs("maximized", false)) frame->Maximize();
        tp::app::show_top_level(frame);
        if (command_line_.show.IsSameAs("minimized", false)) frame->Iconize();
    }
    // Folders and files named on the command line open in the active pane. (The viewers that
    // would open files as documents of the multiple-document frame do not exist yet.)
    if (auto* main = dynamic_cast<CTarvelFrame*>(frame))
        for (const wxString& given : command_line_.files)
            main->OpenGiven(given);
}

CDriveMonitor& wxTarvelModule::drives() {
    // The drive monitor is created on first use.
    if (!drives_) drives_ = std::make_unique<CDriveMonitor>();
    return *drives_;
}

CTaskBarIcon& wxTarvelModule::create_tray_icon() {
    // Repeated calls return the same icon.
    if (!tray_icon_) tray_icon_ = std::make_unique<CTaskBarIcon>();
    return *tray_icon_;
}

void wxTarvelModule::delete_tray_icon() { tray_icon_.reset(); }

void wxTarvelModule::OnExit_Stop() { log_marker("exit1"); }

void wxTarvelModule::OnExit_DLL() {
    // The hotkey is unregistered and the tools terminated before the file-system hooks are
    // removed.
    tp::app::unregister_tray_hotkey();
    tools_.term();
    tp::app::remove_fs_hooks(fs_root_);
}

void wxTarvelModule::OnExit_Done() {
    log_marker("exit2");
    // Options are written only after they were loaded and while a store exists.
    if (loaded_ && store_) save_options();
    tray_icon_.reset();
    elevated_restart_.reset();
    drives_.reset();
    popup_dp_.reset();
    popup_toolbars_.reset();
    for (wxBitmap& icon : icons_) icon = wxNullBitmap;
    log_marker("exit4");
    doc_manager_.reset();
    if (!resource_file_.empty()) tp::app::unload_resource_archive(resource_file_);
    // Another running instance still uses the shared temporary folder: only the last one clears it.
    if (!temp_folder_.empty() && tp::platform::is_last_instance(instance_lock_))
        tp::platform::remove_tree(temp_folder_.utf8_string());
    if (instance_lock_ >= 0) {
        close(instance_lock_);
        instance_lock_ = -1;
    }
    if (fs_ready_) {
        tp::fs::root_release(&fs_root_);
        fs_ready_ = false;
    }
    if (store_) {
        // wxConfigBase is cleared first, because it points into the store that is destroyed next.
        wxConfigBase::Set(nullptr);
        context_.set_store(nullptr);
        store_.reset();
    }
    if (art_) {
        wxArtProvider::Delete(art_);
        art_ = nullptr;
    }
    // The application's handler pointer is cleared before the favourites it points to are
    // destroyed.
    set_favorites_handler(nullptr);
    favorites_.reset();
    prompt_commands_.reset();
    context_.forget_work_dirs();
    log_marker("exit5");
}

void wxTarvelModule::log_marker(const char* text) {
    if (!options_ || !options_->LogExit || options_->LogPath.empty()) return;
    // The file is opened with "w", so each marker replaces the one before. After a full exit the
    // file holds only "exit5".
    if (FILE* f = std::fopen(options_->LogPath.utf8_str(), "w")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

bool wxTarvelModule::save_options() {
    if (!store_ || !options_) return false;
    save_all(*store_);
    return store_->flush();
}

void wxTarvelModule::save_all(tp::engine::CSettingsStore& store) {
    options_->save(store);
    // After the options, each saver registered with add_saver writes its own part, such as the
    // main frame's window state.
    for (auto& saver : savers_) saver(store);
}

bool wxTarvelModule::switch_store(tp::engine::CSettingsStore::Kind kind, wxString* error) {
    // save_all fills the new store with the current settings. On failure the old store stays in
    // use, and error may describe why.
    auto next = tp::engine::CSettingsStore::switch_to(
        kind, tp::engine::CSettingsStore::Locations::standard(),
        [this](tp::engine::CSettingsStore& s) { save_all(s); }, error);
    if (!next) return false;
    // The configuration is switched before store_ is replaced, so wxConfigBase never points into
    // the old store after it is destroyed.
    wxConfigBase::Set(next->config_ptr());
    store_ = std::move(next);
    context_.set_store(store_.get());
    return true;
}

bool wxTarvelModule::check_elevation() {
    // Returns true only when the process is already elevated; every other path returns false.
    if (tp::platform::is_elevated()) return true;
    // One authentication at a time.
    if (elevated_restart_ && elevated_restart_->Pending()) return false;
    // Options are saved first, so the restarted process reads the current settings.
    save_options();
    std::vector<std::string> argv = {tp::platform::executable_path()};
    // The restarted program gets the same arguments, after its own executable path.
    for (int i = 1; i < wxTheApp->argc; ++i) argv.push_back(wxTheApp->argv[i].utf8_string());
    elevated_restart_ = std::make_unique<CElevatedRestart>();
    elevated_restart_->Start(argv);
    return false;
}
