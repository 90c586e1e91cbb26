/*
 * Keeps one saved layout string and reloads it into the manager when the reset-layout command
 * arrives, then calls the restored callback.
 */
#include "app/aui_perspective.h"

#include "resources/xrc.h"

wxAuiPerspective::wxAuiPerspective(wxAuiManager& manager) : manager_(manager) {
    Bind(wxEVT_MENU, &wxAuiPerspective::OnReset, this, tp::app::command_id("view_resetlayout"));
}

void wxAuiPerspective::Restore() {
    if (perspective_.empty()) return;
    manager_.LoadPerspective(perspective_, true);
    if (restored_) restored_();
}
