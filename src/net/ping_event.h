// wxPingEvent: one line of a ping run's report, posted by the worker thread to the ping panel. An
// empty text is the end notice (the list shows it as an empty row).
#pragma once

#include <wx/event.h>

class wxPingEvent;
wxDECLARE_EVENT(wxEVT_PING, wxPingEvent);

class wxPingEvent : public wxCommandEvent {
  public:
    explicit wxPingEvent(const wxString& text = wxString()) : wxCommandEvent(wxEVT_PING) { SetString(text); }
    wxEvent* Clone() const override { return new wxPingEvent(*this); }
};
