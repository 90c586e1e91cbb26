/*
 * Runs the time synchronisation as a loop of prompt, query and report. Only a failed query goes
 * round again, with the prompt filled with the server as it was read back.
 */
#include "app/time_sync_command.h"

#include <wx/busyinfo.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include "app/tarvel_module.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "engine/time_sync.h"

namespace tp::app {

using engine::catalogue_text;
using namespace engine::messages;

void run_time_sync(wxWindow* parent, platform::ClockSetter& setter) {
    wxString text = has_module() ? module().options().SNTP : wxString();
    // Each pass starts from `text`, the option at first and the rewritten server after a failed
    // query.
    for (;;) {
        wxTextEntryDialog ask(parent, catalogue_text(kMsgServer) + ":", catalogue_text(kMsgSntpTimeSync), text);
        ask.SetTextValidator(wxFILTER_EMPTY);
        if (ask.ShowModal() != wxID_OK) return;
        engine::TimeServer server =
            engine::split_server_text(ask.GetValue().Strip(wxString::both).utf8_string());
        engine::SyncOutcome outcome;
        {
            wxBusyCursor busy_cursor;
            wxBusyInfo busy(catalogue_text(kMsgPleaseWait), parent);
            outcome = engine::synchronize_clock(server, setter);
        }
        // The parsed server is turned back into text, so both the retry prompt and the stored
        // option hold its normalised form.
        text = wxString::FromUTF8(engine::server_text(server));
        switch (outcome.status) {
        case engine::SyncOutcome::Status::Synchronized:
            if (has_module()) {
                module().options().SNTP = text;
                // The option is saved only after a successful synchronisation.
                module().save_options();
            }
            wxMessageBox(catalogue_text(kMsgClockSynchronized), engine::kAppName, wxOK | wxICON_EXCLAMATION, parent);
            return;
        case engine::SyncOutcome::Status::ClockRefused:
            wxMessageBox(
                wxString::Format(_("The clock could not be set: %s"), wxString::FromUTF8(outcome.reason)),
                engine::kAppName, wxOK | wxICON_ERROR, parent);
            return;
        case engine::SyncOutcome::Status::QueryFailed:
            wxMessageBox(wxString::Format(catalogue_text(kMsgFailedToConnect), text) + "\n\n" +
                             wxString::FromUTF8(outcome.reason),
                         engine::kAppName, wxOK | wxICON_ERROR, parent);
            // break leaves only the switch, so the loop asks again.
            break;
        }
    }
}

} // namespace tp::app
