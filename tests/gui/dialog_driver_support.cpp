#include "gui/dialog_driver_support.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "support/test_env.h"

#include <gtk/gtk.h>

namespace tp::test {

namespace {

// The desktop's message box (a GtkMessageDialog the toolkit runs itself) on the screen, if any.
GtkWidget* visible_message_box() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next) {
        GtkWidget* w = GTK_WIDGET(l->data);
        if (GTK_IS_MESSAGE_DIALOG(w) && gtk_widget_get_visible(w)) found = w;
    }
    g_list_free(windows);
    return found;
}

int gtk_response(int id) {
    switch (id) {
    case wxID_OK: return GTK_RESPONSE_OK;
    case wxID_YES: return GTK_RESPONSE_YES;
    case wxID_NO: return GTK_RESPONSE_NO;
    default: return GTK_RESPONSE_CANCEL;
    }
}

} // namespace

DialogDriver::Step DialogDriver::press(int id) {
    return [id](ShownDialog& shown) {
        if (shown.dialog) {
            wxWindow* button = shown.dialog->FindWindow(id);
            if (button) {
                wxCommandEvent click(wxEVT_BUTTON, id);
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
            } else {
                shown.dialog->EndModal(id);
            }
        }
        return id;
    };
}

DialogDriver::Step DialogDriver::answer(int id) {
    return [id](ShownDialog&) { return id; };
}

void DialogDriver::Notify() {
    // A step may open a nested dialog of its own (OK that shows an error box). The toolkit does
    // not run a timer again while its handler runs, so steps run from a source of their own.
    if (pending_) return;
    ShownDialog shown;
    GtkWidget* box = visible_message_box();
    if (box && box != last_message_) {
        last_message_ = box;
        gchar* text = nullptr;
        gchar* more = nullptr;
        g_object_get(box, "text", &text, "secondary-text", &more, nullptr);
        shown.text = std::string(text ? text : "") + (more && *more ? std::string("\n") + more : "");
        g_free(text);
        g_free(more);
        seen.push_back(shown.text);
    } else if (!box) {
        // The innermost modal dialog: the one created last.
        for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend() && !shown.dialog; ++it) {
            auto* d = dynamic_cast<wxDialog*>(*it);
            if (d && d->IsModal() && d->IsShown()) shown.dialog = d;
        }
        if (!shown.dialog) return;
        seen.push_back(shown.dialog->GetTitle().utf8_string());
    } else {
        return;
    }
    Step step;
    if (steps_.empty()) {
        ++unexpected;
        step = press(wxID_CANCEL);
    } else {
        step = std::move(steps_.front());
        steps_.pop_front();
    }
    pending_ = true;
    struct Action {
        DialogDriver* driver;
        Step step;
        ShownDialog shown;
        GtkWidget* box;
    };
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* a = static_cast<Action*>(data);
            a->driver->pending_ = false;
            const int id = a->step(a->shown);
            if (a->box) gtk_dialog_response(GTK_DIALOG(a->box), gtk_response(id));
            delete a;
            return G_SOURCE_REMOVE;
        },
        new Action{this, std::move(step), shown, box});
}

namespace {

// Runs the event loop until `sent` holds, the driver has no step left and the program has been
// idle a moment, or `ms` pass.
void run_loop(const std::atomic<bool>& sent, DialogDriver& driver, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    driver.Start(40);
    wxGUIEventLoop loop;
    wxTimer check;
    int settled = 0;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Only the loop itself may end: not a modal loop nor a yield running inside it.
        const bool here = wxEventLoopBase::GetActive() == &loop && !loop.IsYielding();
        settled = here && sent && driver.done() ? settled + 1 : 0;
        if (settled >= 5 || std::chrono::steady_clock::now() > end) loop.Exit();
    });
    check.Start(30);
    loop.Run();
    check.Stop();
    driver.Stop();
}

} // namespace

bool press_and_drive(const std::string& keys, DialogDriver& driver, int ms) {
    std::vector<std::string> args = {"key", "--clearmodifiers"};
    for (size_t at = 0; at < keys.size();) {
        const size_t blank = std::min(keys.find(' ', at), keys.size());
        if (blank > at) args.push_back(keys.substr(at, blank - at));
        at = blank + 1;
    }
    return xdotool_and_drive(args, driver, ms);
}

bool xdotool_and_drive(const std::vector<std::string>& args, DialogDriver& driver, int ms) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    run_and_drive(argv, driver, {}, ms);
    return driver.done();
}

RunResult run_and_drive(const std::vector<std::string>& argv, DialogDriver& driver, const std::string& input,
                        int ms) {
    std::atomic<bool> sent{false};
    RunResult result;
    std::thread program([&] {
        result = run(argv, {}, input);
        sent = true;
    });
    run_loop(sent, driver, ms);
    program.join();
    return result;
}

bool drive(const std::function<void()>& start, DialogDriver& driver, int ms) {
    std::atomic<bool> sent{false};
    wxTheApp->CallAfter([&] {
        sent = true;
        start();
    });
    run_loop(sent, driver, ms);
    return driver.done();
}

} // namespace tp::test
