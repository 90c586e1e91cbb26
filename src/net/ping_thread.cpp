/*
 * Runs one ping on a detached wxThread: Entry forwards each report line to the panel as a queued
 * event, and the destructor tells the panel the thread has gone.
 */
#include "net/ping_thread.h"

#include "engine/ping_run.h"
#include "net/ping_event.h"
#include "net/ping_panel.h"

wxPingThread::wxPingThread(CPingPanel* panel, std::string host, int count)
    : wxThread(wxTHREAD_DETACHED), panel_(panel), host_(std::move(host)), count_(count) {}

wxPingThread::~wxPingThread() {
    panel_->ThreadEnded(this);
}

wxThread::ExitCode wxPingThread::Entry() {
    tp::engine::run_ping(host_, count_, stop_, [this](const std::string& line) {
        wxQueueEvent(panel_, new wxPingEvent(wxString::FromUTF8(line)));
    });
    return nullptr;
}
