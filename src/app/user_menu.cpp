/*
 * Opens, edits and runs user menus. open_user_menu and new_user_menu pick a menu file, load it
 * against the module's settings store and pass it to show_user_menu. show_user_menu runs the
 * dialog, saves changes and, for Run, calls run_user_menu_item once the dialog is destroyed.
 * run_user_menu_item either opens a nested menu through show_user_menu again or launches the item.
 * popup_user_menu builds a pop-up from the store's menu with user_menu_popup and maps the chosen
 * identifier back to an item. The three command entry points return early without a module or
 * store.
 */
#include "app/user_menu.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <optional>

#include "panes/launcher_shell.h"
#include "app/pane_host.h"
#include "app/tarvel_module.h"
#include "app/user_menu_dialog.h"
#include "app/user_menu_panel.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"

namespace tp::app {

namespace {

void error_box(wxWindow* parent, const wxString& text) {
    wxMessageBox(text, engine::kAppName, wxOK | wxICON_ERROR, parent);
}

// Without a pane pair, dialogs and messages go over the application's top window.
wxWindow* parent_of(CPaneHost* host) { return host ? host->HostWindow() : wxTheApp->GetTopWindow(); }

} // namespace

engine::UserMenuContext user_menu_context(CPaneHost* host) {
    if (!host) return {};
    return {host->HostPaneFolder(true), host->HostFocusedName()};
}

bool open_user_menu(CPaneHost* host) {
    if (!has_module() || !module().store()) return false;
    const engine::UserMenuContext context = user_menu_context(host);
    wxString path;
    // A folder's own file is looked for only when the pane shows a folder on disk; otherwise path
    // stays empty and the document is loaded with the store alone.
    if (host && host->HostPaneOnDisk(true)) {
        const wxString own = wxFileName(context.folder, "usermenu.xml").GetFullPath();
        if (wxFileExists(own)) path = own;
    }
    engine::wxUserMenuDoc doc;
    doc.Load(path, *module().store());
    return show_user_menu(parent_of(host), doc, context);
}

bool new_user_menu(CPaneHost* host) {
    if (!has_module() || !module().store()) return false;
    const engine::UserMenuContext context = user_menu_context(host);
    const wxString filter = engine::catalogue_text(engine::kMsgUserMenuFilesFilter) + " (usermenu.xml)|usermenu.xml";
    // The dialog starts in the pane's folder only when that folder is on disk.
    wxFileDialog dialog(parent_of(host), wxFileSelectorPromptStr, host && host->HostPaneOnDisk(true) ? context.folder : wxString(),
                        "usermenu.xml", filter, wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK) return false;
    engine::wxUserMenuDoc doc;
    // Load's result is not checked, so a name chosen for a file that does not exist still opens
    // the dialog.
    doc.Load(dialog.GetPath(), *module().store());
    return show_user_menu(parent_of(host), doc, context);
}

bool show_user_menu(wxWindow* parent, engine::wxUserMenuDoc& doc, const engine::UserMenuContext& context) {
    std::optional<engine::UserMenuItem> chosen;
    {
        CUserDialog dialog(parent, &doc);
        const int result = dialog.ShowModal();
        CUserPanel* panel = dialog.UserPanel();
        // Cancel or closing the dialog returns without saving anything.
        if (!panel || (result != wxID_OK && result != wxID_APPLY)) return false;
        // The selection is kept too, so the menu opens on the item run last.
        const bool changed = panel->IsModified() || panel->GetMenu().selection != doc.GetMenu().selection;
        // Saving happens for both Run and OK; a failure names the store's path for the global menu
        // and the file otherwise.
        if (changed && !panel->Save())
            error_box(parent, wxString::Format(engine::catalogue_text(engine::kMsgFailedToSaveFile),
                                               doc.IsGlobal() ? wxString::FromUTF8(module().store()->path()) : doc.GetFilename()));
        // The item is copied because the panel is destroyed with the dialog.
        if (result == wxID_APPLY && panel->SelectedItem()) chosen = *panel->SelectedItem();
    }
    return chosen && run_user_menu_item(parent, *chosen, context);
}

bool run_user_menu_item(wxWindow* parent, const engine::UserMenuItem& item, const engine::UserMenuContext& context) {
    const engine::UserMenuItem expanded = engine::expand_placeholders(item, context);
    const engine::LaunchRequest request = engine::user_menu_request(expanded);
    // A nested menu opens only when the file is a user-menu file that loads; otherwise the request
    // is launched as a program.
    if (engine::is_user_menu_file(request.program) && has_module() && module().store()) {
        engine::wxUserMenuDoc nested;
        if (nested.Load(request.program, *module().store())) return show_user_menu(parent, nested, context);
    }
    if (launch(request, parent)) return true;
    error_box(parent, wxString::Format(engine::catalogue_text(engine::kMsgFailedToRun), expanded.file));
    return false;
}

std::unique_ptr<wxMenu> user_menu_popup(const engine::UserMenu& menu, int first_id) {
    auto popup = std::make_unique<wxMenu>();
    for (size_t i = 0; i < menu.items.size(); ++i) {
        wxString label = menu.items[i].title();
        // Doubling the ampersand shows it literally instead of as a mnemonic.
        label.Replace("&", "&&");
        // An empty title gets a single space as its label.
        popup->Append(first_id + static_cast<int>(i), label.empty() ? wxString(" ") : label);
    }
    return popup;
}

void popup_user_menu(wxWindow* window, const wxPoint& pos) {
    if (!window || !has_module() || !module().store()) return;
    const engine::UserMenu menu = engine::read_store_menu(*module().store());
    if (menu.items.empty()) return;
    // Identifiers start above wxID_HIGHEST, so item i gets wxID_HIGHEST + 1 + i.
    const int first = wxID_HIGHEST + 1;
    std::unique_ptr<wxMenu> popup = user_menu_popup(menu, first);
    // A dismissed menu returns wxID_NONE (-1), so chosen is negative and nothing runs.
    const int chosen = window->GetPopupMenuSelectionFromUser(*popup, pos) - first;
    if (chosen < 0 || static_cast<size_t>(chosen) >= menu.items.size()) return;
    // The active pane pair is looked up after the menu closes and gives both the parent and the
    // context.
    CPaneHost* host = CPaneHost::Active();
    run_user_menu_item(parent_of(host), menu.items[static_cast<size_t>(chosen)], user_menu_context(host));
}

} // namespace tp::app
