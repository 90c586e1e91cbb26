/*
 * Restarts the program with administrator rights through the platform's ElevatedStart and follows
 * it with a 100-millisecond timer. Start records the program name for messages. When the start
 * succeeds, it hides the top window and starts the timer. OnTimer keeps waiting while
 * authentication is under way, then stops the timer. After that it posts exitnow, shows the window
 * again, or shows it again together with an error that gives the exit status.
 */
#include "app/elevated_restart.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <cerrno>
#include <cstring>

#include "resources/xrc.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"

CElevatedRestart::CElevatedRestart() : timer_(this) {
    Bind(wxEVT_TIMER, &CElevatedRestart::OnTimer, this, timer_.GetId());
}

CElevatedRestart::~CElevatedRestart() { timer_.Stop(); }

bool CElevatedRestart::Start(const std::vector<std::string>& argv) {
    program_ = argv.empty() ? wxString() : wxString::FromUTF8(argv.front());
    wxWindow* top = wxTheApp->GetTopWindow();
    if (!start_.start(argv)) {
        // The reason given is the system's text for errno after the start failed, prefixed with
        // "pkexec:".
        Failed(wxString::Format("pkexec: %s", wxString::FromUTF8(std::strerror(errno))));
        return false;
    }
    if (top) top->Hide();
    timer_.Start(100);
    return true;
}

void CElevatedRestart::OnTimer(wxTimerEvent&) {
    using State = tp::platform::ElevatedStart::State;
    const State state = start_.poll();
    // Returning without stopping the timer keeps the poll going every 100 ms.
    if (state == State::Authenticating) return;
    timer_.Stop();
    wxWindow* top = wxTheApp->GetTopWindow();
    switch (state) {
    case State::Started:
        // The exit is posted to the top window as a menu command, so it goes through the normal
        // command route on a later turn of the event loop.
        if (top) wxPostEvent(top, wxCommandEvent(wxEVT_MENU, tp::app::command_id("exitnow")));
        break;
    case State::Cancelled:
        if (top) top->Show();
        break;
    // Every state other than Started and Cancelled is treated as a failure.
    default:
        if (top) top->Show();
        Failed(wxString::Format(_("The authentication was refused or failed (pkexec ended with %d)."),
                                start_.exit_status()));
        break;
    }
}

void CElevatedRestart::Failed(const wxString& reason) {
    // The message is the catalogue's failure text with the program path filled in, then a blank
    // line, then the reason.
    wxMessageBox(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgFailedToRun), program_) + "\n\n" + reason, tp::engine::kAppName,
                 wxOK | wxICON_ERROR, wxTheApp->GetTopWindow());
}
