#include "gui/dialog_driver_support.h"

#include <wx/button.h>
#include <wx/evtloop.h>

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

bool press_and_drive(const std::string& keys, DialogDriver& driver, int ms) {
    std::atomic<bool> sent{false};
    std::thread key([&] {
        run({"xdotool", "key", "--clearmodifiers", keys});
        sent = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    driver.Start(40);
    wxGUIEventLoop loop;
    wxTimer check;
    int settled = 0;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Done once the key went out, every step ran, and the program has been idle a moment.
        settled = sent && driver.done() ? settled + 1 : 0;
        if (settled >= 5 || std::chrono::steady_clock::now() > end) loop.Exit();
    });
    check.Start(30);
    loop.Run();
    check.Stop();
    driver.Stop();
    key.join();
    return driver.done();
}

} // namespace tp::test
