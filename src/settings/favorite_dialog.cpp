/*
 * Opens the favourites list dialog and hands a copy of the given list to its CFavoritePanel. It
 * then reads back the edited list and the selected row. Without a favourite panel GetList returns
 * an empty list; without any panel GetChosen returns -1.
 */
#include "settings/favorite_dialog.h"

#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "settings/favorite_panel.h"

CFavoriteDialog::CFavoriteDialog(wxWindow* parent, const tp::engine::CFavoriteList& list)
    : CListDialog(parent, tp::engine::kAppName, "config_fav", tp::engine::catalogue_text(tp::engine::kMsgGoto, true), "favorite") {
    if (CFavoritePanel* panel = FavoritePanel()) panel->Setup(list);
}

// dynamic_cast yields null when the loaded panel is not a CFavoritePanel.
CFavoritePanel* CFavoriteDialog::FavoritePanel() const { return dynamic_cast<CFavoritePanel*>(Panel()); }

tp::engine::CFavoriteList CFavoriteDialog::GetList() const {
    return FavoritePanel() ? FavoritePanel()->GetList() : tp::engine::CFavoriteList();
}

long CFavoriteDialog::GetChosen() const { return Panel() ? Panel()->GetSelection() : -1; }
