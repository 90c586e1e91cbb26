/*
 * Keeps a copy of the document's user-menu items in items_, which the list base class shows
 * through RowCount and RowText and changes through SwapRows, RemoveRow and RemoveAllRows. Setup
 * must run first: it copies the menu, sets the row icon callback and restores the stored
 * selection. Add and Edit open CUserItemDialog, and the menu button offers presets from the
 * "dp_apps" menu, which Preset turns into items. Save writes items_ and the selected row back into
 * the document and stores it through the module's store.
 */
#include "app/user_menu_panel.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <memory>

#include "app/tarvel_module.h"
#include "app/engine/user_menu_context.h"
#include "app/user_menu_item_dialog.h"
#include "resources/xrc.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "panes/desktop_types.h"
#include "panes/pane_icons.h"
#include "platform/desktop.h"
#include "platform/desktop_apps.h"
#include "platform/user_folders.h"

using tp::app::command_id;
using tp::engine::UserMenuItem;

wxIMPLEMENT_DYNAMIC_CLASS(CUserPanel, CListPanel);

CUserPanel::CUserPanel() = default;
CUserPanel::~CUserPanel() = default;

void CUserPanel::Setup(tp::engine::wxUserMenuDoc* doc) {
    doc_ = doc;
    const tp::engine::UserMenu menu = doc->GetMenu();
    // items_ is a copy, so edits stay in the panel until Save puts them back into doc_.
    items_ = menu.items;
    // Only a menu that is not the global one gets its file name added in brackets; the global menu
    // keeps the plain title.
    if (auto* title = tp::app::find_control<wxStaticText>(this, "title"); title && !doc->IsGlobal())
        title->SetLabelText(title->GetLabelText() + " [" + doc->GetFilename() + "]");
    SetupList({tp::engine::catalogue_text(tp::engine::kMsgUserCommand)});
    if (CListPanelCtrl* list = List()) {
        // SetImageList does not take ownership of the images, so the panel keeps icons_ alive for
        // as long as the list shows them.
        icons_ = std::make_unique<tp::panes::CPaneIcons>();
        list->SetImageList(icons_->images(), wxIMAGE_LIST_SMALL);
        // A row outside items_ gives -1, which means no image.
        list->image = [this](long row) {
            return row >= 0 && static_cast<size_t>(row) < items_.size()
                       ? IconOf(items_[static_cast<size_t>(row)])
                       : -1;
        };
    }
    // A stored selection out of range, such as 5 for a menu of 3 items, is ignored and no row is
    // selected.
    if (menu.selection >= 0 && static_cast<size_t>(menu.selection) < items_.size()) Select(menu.selection);
}

tp::engine::UserMenu CUserPanel::GetMenu() const {
    const long row = GetSelection();
    // With no selection (row -1) the menu stores 0, so the first row is selected the next time the
    // menu is shown, if it has one.
    return {items_, row >= 0 ? static_cast<int>(row) : 0};
}

bool CUserPanel::Save() {
    // Without a document, a module or a store there is nowhere to write, and the document is left
    // unchanged.
    if (!doc_ || !has_module() || !module().store()) return false;
    doc_->SetMenu(GetMenu());
    return doc_->Save(*module().store());
}

const UserMenuItem* CUserPanel::SelectedItem() const {
    const long row = GetSelection();
    return row >= 0 && static_cast<size_t>(row) < items_.size() ? &items_[static_cast<size_t>(row)] : nullptr;
}

int CUserPanel::IconOf(const UserMenuItem& item) {
    using tp::panes::CPaneIcons;
    const std::string file = item.file.utf8_string();
    // rfind gives npos when there is no slash, and npos + 1 wraps to 0: "vim" and "/usr/bin/vim"
    // both yield "vim", while a file ending in '/' yields an empty name.
    const std::string name = file.substr(file.rfind('/') + 1);
    if (name.empty()) return icons_->fixed(CPaneIcons::kFile, false);
    // A nested menu is shown as a folder before its content type is looked at.
    if (tp::engine::is_user_menu_file(item.file)) return icons_->fixed(CPaneIcons::kFolder, false);
    // A name without a type of its own that is a path or a program on the search path is a program.
    const std::string type = tp::panes::content_type_of_name(name, false);
    // Either of these types means the name alone told nothing specific.
    const bool untyped = type == "application/octet-stream" || type == "text/plain";
    // Example: "make" has no dot and is found on the search path, and "/opt/x/run" is a path; both
    // get the executable icon. An untyped name that is neither falls through to the icon of its
    // type.
    if (untyped && name.find('.') == std::string::npos &&
        (file.find('/') != std::string::npos || !tp::platform::find_program(name).empty()))
        return icons_->themed({"application-x-executable", "system-run"}, false);
    return icons_->themed(tp::panes::icon_names_of_type(type), false);
}

bool CUserPanel::AddRow() {
    // The editor starts from an empty item, and the item is appended only on OK.
    CUserItemDialog dialog(this, {});
    if (dialog.ShowModal() != wxID_OK) return false;
    items_.push_back(dialog.GetItem());
    return true;
}

bool CUserPanel::EditRow(size_t row) {
    CUserItemDialog dialog(this, items_[row]);
    if (dialog.ShowModal() != wxID_OK) return false;
    items_[row] = dialog.GetItem();
    return true;
}

bool CUserPanel::MenuButton(wxWindow* button) {
    std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu("dp_apps"));
    if (!menu || !button) return false;
    // The label is a format string that takes the application name.
    if (wxMenuItem* self = menu->FindItem(command_id("apps_self")))
        self->SetItemLabel(wxString::Format(self->GetItemLabel(), tp::engine::kAppName));
    // The menu pops up just below the button. Preset returns nothing for an id it does not know,
    // including the one given when nothing is chosen.
    const int chosen = button->GetPopupMenuSelectionFromUser(*menu, wxPoint(0, button->GetSize().y));
    std::optional<UserMenuItem> item = Preset(chosen);
    if (!item) return false;
    items_.push_back(*item);
    return true;
}

std::optional<UserMenuItem> CUserPanel::Preset(int command) {
    const wxString folder = tp::engine::folder_placeholder();
    const wxString selection = tp::engine::selection_placeholder();
    // The name is looked up on the search path, then the fallback is. When neither is found, the
    // bare name becomes the file.
    auto program = [](const char* name, const char* fallback) {
        std::string path = tp::platform::find_program(name);
        if (path.empty() && fallback) path = tp::platform::find_program(fallback);
        return wxString::FromUTF8(path.empty() ? name : path);
    };
    if (command == command_id("apps_filetype")) {
        // The application the desktop opens files of the chosen file's type with.
        wxFileDialog dialog(this, wxFileSelectorPromptStr, wxString(), wxString(), "*",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        tp::platform::DesktopApplication app;
        // When the desktop has no application for that type, nothing is added.
        if (!tp::platform::default_application(dialog.GetPath().utf8_string(), app)) return std::nullopt;
        return UserMenuItem{wxString::FromUTF8(app.name), wxString::FromUTF8(app.executable), wxString(),
                            selection};
    }
    if (command == command_id("apps_browser"))
        return UserMenuItem{_("Web browser"), program("x-www-browser", "xdg-open"), "", ""};
    if (command == command_id("apps_editor")) {
        // The editor tool of the options, else the desktop's application for plain text.
        wxString editor;
        // Order of choice: the path in the options, then the desktop's application for plain text,
        // then "editor" or "xdg-open" on the search path.
        if (has_module() && module().has_options()) editor = module().options().tools[1].Path;
        tp::platform::DesktopApplication app;
        if (editor.empty() && tp::platform::default_application_for_type("text/plain", app))
            editor = wxString::FromUTF8(app.executable);
        if (editor.empty()) editor = program("editor", "xdg-open");
        return UserMenuItem{_("Text editor"), editor, "", selection};
    }
    if (command == command_id("apps_files"))
        return UserMenuItem{_("File manager"), program("xdg-open", nullptr), "", folder};
    if (command == command_id("apps_self"))
        return UserMenuItem{tp::engine::kAppName, wxString::FromUTF8(tp::platform::executable_path()), "",
                            ""};
    return std::nullopt;
}
