#include "app/app.h"

#include <wx/frame.h>

#include "engine/app_info.h"

bool App::OnInit() {
    auto* frame = new wxFrame(nullptr, wxID_ANY, tp::engine::kAppName);
    frame->Show();
    return true;
}
