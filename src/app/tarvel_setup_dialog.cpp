/*
 * The options dialog and two helpers it shares with the rest of the program. The constructor
 * copies the module's options and related settings (start-up entry, store kind and path, ISO
 * Unicode tree, translation) into the dialog's SetupState and adds the pages. The favourites and
 * user-menu panels it keeps are read again by Apply(). Apply() writes the edited copy back in a
 * fixed order: the changes that act at once, then the list pages, then the options themselves,
 * then saving and switching the store. export_options() saves the options and then writes the
 * whole store into a file the user picks.
 */
#include "app/tarvel_setup_dialog.h"

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/xrc/xmlres.h>

#include "app/engine/user_menu_doc.h"
#include "app/favorites.h"
#include "app/fs_hooks.h"
#include "app/pane_host.h"
#include "app/tarvel_module.h"
#include "app/tray_hotkey.h"
#include "app/user_menu_panel.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "fs/iso/iso.h"
#include "panes/launcher_shell.h"
#include "panes/pane.h"
#include "platform/autostart.h"
#include "platform/user_folders.h"
#include "settings/config_advanced_page.h"
#include "settings/config_color_page.h"
#include "settings/config_display_page.h"
#include "settings/config_editor_page.h"
#include "settings/config_font_page.h"
#include "settings/config_panel.h"
#include "settings/config_settings_page.h"
#include "settings/config_tools_page.h"
#include "settings/config_viewers_page.h"
#include "settings/favorite_panel.h"

using namespace tp::engine;

namespace {

// The catalogue message is a format that takes `subject`; a non-empty `reason` follows it after a
// blank line.
void error_box(wxWindow* parent, int message, const wxString& subject, const wxString& reason = {}) {
    wxString text = wxString::Format(catalogue_text(message), subject);
    if (!reason.empty()) text += "\n\n" + reason;
    wxMessageBox(text, kAppName, wxOK | wxICON_ERROR, parent);
}

// Walks from the location's driver out through each parent, so an archive nested in a plug-in
// archive also counts; a driver without a class is passed over.
bool in_plugin_archive(const tp::fs::FSLocation& location) {
    for (const tp::fs::FSDriver* d = location.driver; d; d = d->parent)
        if (d->cls && tp::fs::class_id_of(d->cls) == tp::fs::kClassWcx) return true;
    return false;
}

// A pane inside a plug-in archive leaves it for the folder that holds the outermost one, before
// the plug-ins are unloaded under it.
void leave_plugin_archives() {
    for (CPane* pane : CPane::All()) {
        // Each pass goes up one folder until no plug-in archive is left. The guard stops after 64
        // steps, and a failed ChangeFolder ends the walk for that pane.
        for (int guard = 0; guard < 64 && in_plugin_archive(pane->GetLocation().location()); ++guard)
            if (!pane->ChangeFolder("..")) break;
    }
}

// Given to the tray hot key as its action; it does nothing while there is no module or no main
// frame, and restores a minimised frame before showing and raising it.
void show_main_window() {
    wxFrame* frame = has_module() ? module().main_frame() : nullptr;
    if (!frame) return;
    if (frame->IsIconized()) frame->Iconize(false);
    frame->Show();
    frame->Raise();
}

} // namespace

void apply_tray_hotkey(wxWindow* parent) {
    if (!has_module()) return;
    // An empty string from the registration means success; anything else is the reason shown to
    // the user.
    const wxString problem = tp::app::register_tray_hotkey(module().options().Hotkey, show_main_window);
    if (!problem.empty())
        wxMessageBox(wxString::Format(wxGetTranslation("The tray hot key cannot be used: %s."), problem), kAppName,
                     wxOK | wxICON_ERROR, parent);
}

CTarvelSetupDialog::CTarvelSetupDialog(wxWindow* parent) : CSetupDialog(parent, wxGetTranslation("Options")) {
    wxTarvelModule& m = module();
    SetupState& state = State();
    // The pages edit this copy; the module's options change only in Apply().
    state.options = m.options();
    state.startup = startup_choice(tp::platform::read_autostart(kAppName));
    const auto where = CSettingsStore::Locations::standard();
    CSettingsStore* store = m.store();
    // Text store is on only when a store exists and it is the INI kind; then the INI path is that
    // store's own path, otherwise the standard home INI.
    state.text_store = store && store->is_ini();
    state.ini_path = state.text_store ? store->path() : where.home_ini;
    state.config_path = where.user_store;
    state.ini_exists = wxFileExists(wxString::FromUTF8(state.ini_path));
    state.unicode_tree = tp::fs::iso_prefer_joliet();
    state.translated = m.translated();

    AddConfigPage(new CConfig0, "config0");
    AddConfigPage(new CConfig1, "config1");
    AddConfigPage(new CConfig_Font, "config_font", true);
    AddConfigPage(new CConfig_Color, "config_color", true);
    AddConfigPage(new CConfig2, "config2");
    AddConfigPage(new CConfig3, "config3");
    AddConfigPage(new CConfig4, "config4");
    // The tools page keeps its resource name but shows the catalogue's title on its tab.
    if (CConfigPanel* tools = AddConfigPage(new CConfig5, "config5", true))
        Book()->SetPageText(static_cast<size_t>(Book()->FindPage(tools)), catalogue_text(kMsgExternalTools));
    // Without favourites, or when the panel fails to load, favorites_ stays null and Apply() skips
    // the favourites.
    if (CFavorites* favorites = CFavorites::Get()) {
        favorites_ = dynamic_cast<CFavoritePanel*>(wxXmlResource::Get()->LoadPanel(Book(), "config_fav"));
        if (favorites_) {
            favorites_->Setup(favorites->List());
            AddPage(favorites_, "config_fav", "Favorites");
        }
    }
    AddHookPage("config_ftp");
    // The user-menu page needs a store, since its document is loaded from the store.
    if (store) {
        user_doc_ = std::make_unique<wxUserMenuDoc>();
        user_doc_->Load(wxString(), *store);
        user_ = dynamic_cast<CUserPanel*>(wxXmlResource::Get()->LoadPanel(Book(), "config_user"));
        if (user_) {
            user_->Setup(user_doc_.get());
            AddPage(user_, "config_user", "User menu");
        }
    }
    AddHookPage("config_mount");
    Bind(wxEVT_BUTTON, &CTarvelSetupDialog::OnEditStore, this, wxID_EDIT);
    Book()->ExpandNode(1);
    // FindPage returns a negative value when the page is missing, and std::max turns that into
    // node 0.
    Book()->ExpandNode(static_cast<size_t>(std::max(0, Book()->FindPage(Page("config4")))));
    SetSize(FromDIP(wxSize(900, 700)));
    CentreOnParent();
}

CTarvelSetupDialog::~CTarvelSetupDialog() = default;

// "Edit...": the text store in the "Text editor" tool (the store is saved first, so that the
// editor shows what the program holds).
void CTarvelSetupDialog::OnEditStore(wxCommandEvent&) {
    const wxString path = wxString::FromUTF8(State().ini_path);
    // A missing store file means nothing is saved and no editor is started.
    if (!wxFileExists(path)) return;
    if (module().store() && module().store()->is_ini()) module().save_options();
    if (!tp::app::run_tool(module().options().tools[1], path, {}, this))
        error_box(this, kMsgFailedToRun, module().options().tools[1].Path);
}

// Always returns true; each failure shows a box and the later steps still run. The plan compares
// the old options with the copy before anything is changed.
bool CTarvelSetupDialog::Apply() {
    wxTarvelModule& m = module();
    SetupState& state = State();
    COptions& next = state.options;
    const ApplyPlan plan = plan_apply(m.options(), next);

    // 1. The copy buffer.
    m.fs_root().copy_buffer = next.copy_buffer_bytes();
    // 3. The start-up entry.
    if (write_startup(state.startup, kAppName, tp::platform::executable_path()) != 0) {
        const wxString entry = wxString::FromUTF8(tp::platform::autostart_path(kAppName));
        error_box(this, state.startup == kStartOff ? kMsgFailedToDelete : kMsgFailedToCreateFile, entry,
                  wxSysErrorMsgStr(errno));
    }
    // 6. Drivers and the ISO reader's Unicode tree.
    tp::fs::iso_set_prefer_joliet(state.unicode_tree);
    // 9. The list pages, when they changed.
    if (favorites_ && favorites_->IsModified())
        if (CFavorites* favorites = CFavorites::Get()) favorites->SetList(favorites_->GetList());
    // The user menu is saved only when it changed.
    if (user_ && user_->IsModified() && !user_->Save())
        error_box(this, kMsgFailedToSaveFile, wxString::FromUTF8(m.store()->path()), m.store()->error());
    // A hook page is applied only when its hook exists, has an apply function and the page was
    // added.
    for (const char* name : {"config_ftp", "config_mount"})
        if (const SetupPageHook* hook = setup_page_hook(name); hook && hook->apply)
            if (wxWindow* page = Page(name)) hook->apply(page, state);
    // The favourites are the module's from here (SetList wrote them there).
    next.Favorites = m.options().Favorites;
    // Taking these two fields from the module keeps their current values through the whole-record
    // assignment below.
    next.WorkDir = m.options().WorkDir;

    // 10. The copy becomes the options; drivers, plug-ins, panes and bars follow.
    const HotKey old_key = m.options().Hotkey;
    // Panes leave plug-in archives before the plug-in options are applied.
    if (plan.plugins) leave_plugin_archives();
    m.options() = next;
    m.options().fill_registry(tp::fs::registry());
    if (plan.plugins) tp::app::apply_plugin_options(m.fs_root(), m.options());
    CPane::ApplySettingsToAll();
    if (wxFrame* frame = m.main_frame()) {
        long style = frame->GetWindowStyleFlag();
        // EnableAlwaysOnTop true sets wxSTAY_ON_TOP; false clears it and keeps the other style
        // bits.
        style = next.EnableAlwaysOnTop ? style | wxSTAY_ON_TOP : style & ~wxSTAY_ON_TOP;
        frame->SetWindowStyleFlag(style);
    }
    for (wxWindow* top : wxTopLevelWindows) top->Refresh();
    // 8. The tray hot key.
    if (plan.hotkey || !(old_key == next.Hotkey)) apply_tray_hotkey(this);

    // 11. Save; 12. switch the store.
    if (!m.save_options())
        error_box(this, kMsgFailedToSaveFile, wxString::FromUTF8(m.store()->path()), m.store()->error());
    // The store is switched only when the chosen kind differs from the one in use. On failure the
    // reason names the target file, and the old store stays.
    if (m.store() && state.text_store != m.store()->is_ini()) {
        const auto kind = state.text_store ? CSettingsStore::Kind::HomeIni : CSettingsStore::Kind::UserStore;
        const auto where = CSettingsStore::Locations::standard();
        wxString reason;
        if (!m.switch_store(kind, &reason))
            error_box(this, kMsgFailedToSaveFile,
                      wxString::FromUTF8(state.text_store ? where.home_ini : where.user_store), reason);
    }
    return true;
}

void export_options(wxWindow* parent) {
    // Nothing happens without a module or a store.
    if (!has_module() || !module().store()) return;
    wxTarvelModule& m = module();
    wxString folder;
    // The dialog opens in the active pane's folder when that folder is on disk; otherwise the
    // folder is left empty.
    if (CPaneHost* host = CPaneHost::Active(); host && host->HostPaneOnDisk(true)) folder = host->HostPaneFolder(true);
    const wxString name = wxString::Format("%s-%s", kAppName, wxDateTime::Now().FormatISODate());
    const wxString filters = catalogue_text(kMsgConfigFilesFilter) + " (*.conf)|*.conf|" + catalogue_text(kMsgTextProfileFilesFilter) + " (*.ini)|*.ini";
    wxFileDialog dialog(parent, wxFileSelectorPromptStr, folder, name, filters, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // The offered filter follows the store in use: index 1 (.ini) for an INI store, 0 (.conf)
    // otherwise.
    dialog.SetFilterIndex(m.store()->is_ini() ? 1 : 0);
    if (dialog.ShowModal() != wxID_OK) return;
    wxFileName chosen(dialog.GetPath());
    // A name typed without an extension gets the one that matches the chosen filter.
    if (!chosen.HasExt()) chosen.SetExt(dialog.GetFilterIndex() == 1 ? "ini" : "conf");
    // The options are saved to the store in use first, then written whole into the file.
    if (!m.save_options())
        error_box(parent, kMsgFailedToSaveFile, wxString::FromUTF8(m.store()->path()), m.store()->error());
    // save_all writes every option and every saver's state into the export store; a non-empty
    // return is the reason it failed.
    const wxString reason = export_store(chosen.GetFullPath().utf8_string(), [&m](CSettingsStore& s) { m.save_all(s); });
    if (!reason.empty()) error_box(parent, kMsgFailedToSaveFile, chosen.GetFullPath(), reason);
}
