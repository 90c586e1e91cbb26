/*
 * Builds the list dialog on the config_user page with the Run label as affirmative action, and
 * gives the menu document to its panel.
 */
#include "app/user_menu_dialog.h"

#include "app/user_menu_panel.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"

CUserDialog::CUserDialog(wxWindow* parent, tp::engine::wxUserMenuDoc* doc)
    : CListDialog(parent, tp::engine::kAppName, "config_user", tp::engine::catalogue_text(tp::engine::kMsgUserRun, true), "folder_user") {
    if (CUserPanel* panel = UserPanel()) panel->Setup(doc);
}

CUserPanel* CUserDialog::UserPanel() const { return dynamic_cast<CUserPanel*>(Panel()); }
