// Helpers of the in-process GUI tests.
#pragma once

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tp::test {

// Lets the toolkit handle what is pending (paint, idle, deferred deletions) for a moment.
inline void pump(int ms = 100) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        wxYield();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Loads the resource file of the source tree once, for tests that make dialogs from its panels.
inline bool load_dp_resources() {
    static const bool loaded = [] {
        wxXmlResource::Get()->InitAllHandlers();
        return wxXmlResource::Get()->Load(TP_SOURCE_DIR "/src/resources/dp.xrc");
    }();
    return loaded;
}

// Sets environment variables for the life of the object.
class ScopedEnv {
  public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first, it->second->c_str(), 1);
            else unsetenv(it->first);
        }
    }

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Answers the modal dialogs a test opens, in order, without showing them: each answer gets the
// dialog (its controls can be filled) and returns the code ShowModal() gives back. A dialog
// without an answer left is cancelled and counted in `unexpected`.
class ModalDialogs : public wxModalDialogHook {
  public:
    ModalDialogs() { Register(); }
    ~ModalDialogs() override { Unregister(); }
    void answer(std::function<int(wxDialog*)> a) { answers_.push_back(std::move(a)); }
    int unexpected = 0;
    int shown = 0;
    std::vector<std::string> titles; // the titles of the unexpected ones

  protected:
    int Enter(wxDialog* dialog) override {
        ++shown;
        if (answers_.empty()) {
            ++unexpected;
            titles.push_back((dialog->GetTitle() + ": " + dialog->GetLabel()).utf8_string());
            return wxID_CANCEL;
        }
        auto a = std::move(answers_.front());
        answers_.pop_front();
        return a(dialog);
    }
    void Exit(wxDialog*) override {}

  private:
    std::deque<std::function<int(wxDialog*)>> answers_;
};

// The GUI tests' desktop (desktop_support.cpp): main() prepares it before the toolkit starts and
// removes it at the end. A document "*.tptest" opens with its test viewer, which appends its
// working folder and its arguments, one a line, to the file test_desktop_log().
void prepare_test_desktop();
std::string test_desktop_log();
void remove_test_desktop();

} // namespace tp::test
