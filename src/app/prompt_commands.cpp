/*
 * Binds the prompt and user-menu commands to lambdas that act on the active pane host. The two
 * prompt commands skip the event when there is no active prompt, so a later handler in the route
 * may still take it.
 */
#include "app/prompt_commands.h"

#include "app/pane_host.h"
#include "app/prompt.h"
#include "app/user_menu.h"
#include "resources/xrc.h"

using tp::app::command_id;

namespace {

CPrompt* active_prompt() {
    CPaneHost* host = CPaneHost::Active();
    return host ? host->HostPrompt() : nullptr;
}

} // namespace

CPromptCommands::CPromptCommands() {
    Bind(
        wxEVT_MENU,
        [](wxCommandEvent& e) {
            if (CPrompt* prompt = active_prompt()) prompt->InsertFocused();
            else e.Skip();
        },
        wxID_APPLY);
    Bind(
        wxEVT_MENU,
        [](wxCommandEvent& e) {
            if (CPrompt* prompt = active_prompt()) prompt->ShowHistory();
            else e.Skip();
        },
        command_id("cmd_history"));
    // The user-menu commands never skip: they pass CPaneHost::Active() on as it is, null included.
    Bind(wxEVT_MENU, [](wxCommandEvent&) { tp::app::open_user_menu(CPaneHost::Active()); }, command_id("usermenu"));
    Bind(wxEVT_MENU, [](wxCommandEvent&) { tp::app::new_user_menu(CPaneHost::Active()); }, command_id("usermenu_new"));
}
