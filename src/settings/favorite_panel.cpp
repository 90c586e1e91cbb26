/*
 * Supplies the favourites rows to CListPanel. It keeps its own copy of the list, shows each
 * entry's folder and alias, and maps Add, Edit, the moves, the removals and the special-folder
 * menu button onto that copy. Folders from Add or the menu go through Append, which converts
 * separators and rejects characters the list refuses.
 */
#include "settings/favorite_panel.h"

#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "engine/app_context.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "settings/fav_edit_dialog.h"
#include "panes/special_folder_menu.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFavoritePanel, CListPanel);

void CFavoritePanel::Setup(const tp::engine::CFavoriteList& list) {
    list_ = list;
    SetupList({_("Folder"), _("Alias")});
}

wxString CFavoritePanel::RowText(size_t row, int column) const {
    const tp::engine::Favorite& f = list_.items()[row];
    if (column == 0) return f.folder;
    // A non-empty alias gets a trailing colon, e.g. "docs" shows as "docs:". An empty alias shows
    // as an empty cell.
    return f.alias.empty() ? wxString() : f.alias + ":";
}

void CFavoritePanel::SwapRows(size_t a, size_t b) {
    // The two rows are always neighbours, so the call names the upper one, e.g. Up on row 3 gives
    // SwapRows(3, 2) and move_down(2).
    if (b < a) std::swap(a, b);
    list_.move_down(a);
}

bool CFavoritePanel::Append(wxString folder) {
    // Folders are kept with the separator the program shows.
    if (tp::engine::has_context() && tp::engine::context().has_options() &&
        !tp::engine::context().options().Slash.empty())
        folder.Replace("/", wxString(tp::engine::context().options().Slash[0]));
    // The entry is checked after the separator conversion, so the message names a character from
    // the form that would be stored; the alias starts empty.
    const tp::engine::Favorite f{folder, wxString()};
    if (const wxString bad = tp::engine::CFavoriteList::invalid_character(f); !bad.empty()) {
        wxMessageBox(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgBadCharacter), bad[0]), tp::engine::kAppName, wxOK | wxICON_ERROR,
                     this);
        return false;
    }
    list_.add(f);
    return true;
}

bool CFavoritePanel::AddRow() {
    wxDirDialog dialog(this);
    return dialog.ShowModal() == wxID_OK && Append(dialog.GetPath());
}

bool CFavoritePanel::EditRow(size_t row) {
    const tp::engine::Favorite& f = list_.items()[row];
    // The edit dialog's folder list holds only the entry's own folder.
    CFavEditDialog dialog(this, f, {f.folder});
    if (dialog.ShowModal() != wxID_OK) return false;
    // Only OK reaches here, and OnOk has already refused an empty folder or a bad character.
    list_.set(row, dialog.GetFavorite());
    return true;
}

bool CFavoritePanel::MenuButton(wxWindow* button) {
    const std::optional<wxString> folder = choose_special_folder(button);
    return folder && Append(*folder);
}
