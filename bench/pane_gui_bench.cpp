// pane_gui_bench: times a pane of the real program on a large folder under the display: opening
// it, sorting it by every order, and scrolling through it page by page. Prints one line per step
// with the longest time the window was held up. For bench/pane.sh (run under xvfb-run, with HOME
// and the XDG folders pointing to a scratch place).
//   pane_gui_bench FOLDER
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include <chrono>
#include <cstdio>

#include "app/tarvel_module.h"
#include "resources/xrc.h"
#include "panes/list_view_impl.h"
#include "panes/pane.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lets the window paint what is pending.
void settle(wxWindow* w) {
    w->Update();
    wxTheApp->ProcessPendingEvents();
    wxYield();
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pane_gui_bench FOLDER\n");
        return 2;
    }
    const wxString folder = wxString::FromUTF8(argv[1]);
    wxApp::SetInstance(new BenchApp);
    int wx_argc = 1;
    if (!wxEntryStart(wx_argc, argv) || !wxTheApp->CallOnInit()) return 1;
    int status = 0;
    {
        wxTarvelModule module;
        set_module(&module);
        if (!module.OnInit()) {
            std::fprintf(stderr, "pane_gui_bench: the module did not start\n");
            return 1;
        }
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1200, 800));
        auto* pane = new CPane(frame, 0);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(pane, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        settle(frame);

        auto start = Clock::now();
        if (!pane->OpenPath(folder, false)) {
            std::fprintf(stderr, "pane_gui_bench: cannot open %s\n", argv[1]);
            status = 1;
        } else {
            settle(frame);
            std::printf("open %zu rows: %.3f s\n", pane->GetDoc().rows(), seconds_since(start));
            const std::pair<const char*, int> orders[] = {{"name", wxID_VIEW_SORTNAME},
                                                          {"extension", wxID_VIEW_SORTTYPE},
                                                          {"size", wxID_VIEW_SORTSIZE},
                                                          {"time", wxID_VIEW_SORTDATE},
                                                          {"created", tp::app::command_id("sort_create")},
                                                          {"type", tp::app::command_id("sort_type")},
                                                          {"unsorted", tp::app::command_id("sort_none")}};
            for (const auto& [name, id] : orders) {
                start = Clock::now();
                wxCommandEvent e(wxEVT_MENU, id);
                pane->GetEventHandler()->ProcessEvent(e);
                settle(frame);
                std::printf("sort by %s: %.3f s\n", name, seconds_since(start));
            }
            // Page Down through the whole list: the longest single step is what a user waits.
            CListViewImpl* list = pane->GetFullList();
            list->SetFocus();
            double longest = 0, total = 0;
            int pages = 0;
            while (pane->GetDoc().cursor() + 1 < static_cast<int>(pane->GetDoc().rows()) && pages < 100000) {
                start = Clock::now();
                pane->SetCursorRow(pane->GetDoc().cursor() + list->GetVisibleRows());
                settle(frame);
                const double s = seconds_since(start);
                longest = std::max(longest, s);
                total += s;
                ++pages;
            }
            std::printf("scroll %d pages: %.3f s, longest page %.4f s\n", pages, total, longest);
        }
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxYield();
        module.OnExit();
        set_module(nullptr);
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
