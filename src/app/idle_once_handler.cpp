/*
 * Runs queued work at the application's first idle event and then unbinds itself. Skip lets other
 * idle handlers run too. The destructor unbinds only while still bound.
 */
#include "app/idle_once_handler.h"

wxIdleOnceEvtHandler::wxIdleOnceEvtHandler(wxAppConsole* app) : app_(app) {
    app_->Bind(wxEVT_IDLE, &wxIdleOnceEvtHandler::OnIdle, this);
}

wxIdleOnceEvtHandler::~wxIdleOnceEvtHandler() {
    if (bound_) app_->Unbind(wxEVT_IDLE, &wxIdleOnceEvtHandler::OnIdle, this);
}

void wxIdleOnceEvtHandler::OnIdle(wxIdleEvent& event) {
    event.Skip();
    app_->Unbind(wxEVT_IDLE, &wxIdleOnceEvtHandler::OnIdle, this);
    bound_ = false;
    auto work = std::move(work_);
    for (auto& w : work) w();
}
