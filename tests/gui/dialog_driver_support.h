// Answers the dialogs that a command opens while it runs, as a user would: a timer looks for the
// modal dialog on the screen (the program's own dialogs and the desktop's message boxes) and hands
// it to the next step of a script. The driver works while press_and_drive() runs. What was shown is kept for the test to check.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace tp::test {

// A dialog on the screen: a modal wxDialog of the program, or a message box (text only).
struct ShownDialog {
    wxDialog* dialog = nullptr;
    std::string text; // the message box's text
    bool is_message() const { return dialog == nullptr; }
};

class DialogDriver : public wxTimer {
  public:
    // A step closes the dialog it is given: for a wxDialog with EndModal or a button; for a message
    // box it answers the response to give (wxID_OK, wxID_CANCEL, wxID_YES, wxID_NO).
    using Step = std::function<int(ShownDialog&)>;

    ~DialogDriver() override { Stop(); }

    // Steps run in order, one for each dialog that shows up. A dialog with no step left is
    // cancelled and counted in `unexpected`.
    DialogDriver& then(Step step) {
        steps_.push_back(std::move(step));
        return *this;
    }
    // Common steps: press a button of a wxDialog by its id; answer a message box.
    static Step press(int id);
    static Step answer(int id);

    // The titles of the wxDialogs and the texts of the message boxes, in the order shown.
    std::vector<std::string> seen;
    int unexpected = 0;
    bool done() const { return steps_.empty() && !pending_; }

    void Notify() override;

  private:
    std::deque<Step> steps_;
    void* last_message_ = nullptr;
    bool pending_ = false;
};

// Presses `keys` (xdotool's names, "F5", "ctrl+x") with the display's input from another process
// and runs the event loop until the key has been sent and `driver` has answered all its steps, or
// `ms` pass. The loop is a plain one (no yield), so that modal dialogs run as in the program.
// Answers whether the driver finished.
// Several keys go separated by blanks ("F2 n e w Return").
bool press_and_drive(const std::string& keys, DialogDriver& driver, int ms = 10000);
// The same with any xdotool command line (mouse moves and buttons).
bool xdotool_and_drive(const std::vector<std::string>& args, DialogDriver& driver, int ms = 10000);
// Runs a program (with `input` on its standard input) while the event loop runs, so that it can
// talk to this process through the display (the clipboard); answers what it printed.
RunResult run_and_drive(const std::vector<std::string>& argv, DialogDriver& driver, const std::string& input = {},
                        int ms = 10000);
// The same with `start` run from the event loop in place of a key.
bool drive(const std::function<void()>& start, DialogDriver& driver, int ms = 10000);

} // namespace tp::test
