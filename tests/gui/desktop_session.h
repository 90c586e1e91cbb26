// The real program on a display of the test's own with a window manager (so that dialogs take
// the focus as they do on a desktop), and what a person does with it: keys for the window that has
// the focus, typing, a drag with the mouse, and screenshots kept in the build folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/frame_xserver.h"
#include "gui/program_support.h"
#include "support/test_env.h"

namespace tp::test {

// Waits until `done` holds (false after `seconds`).
inline bool poll(const std::function<bool()>& done, int seconds = 15) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int centre_x() const { return x + w / 2; }
    int centre_y() const { return y + h / 2; }
};

// The program on one display: keys go to the window that has the focus, as a person's would.
class Session {
  public:
    Session(const XServer& x, const std::string& main) : x_(x), main_(main) {}

    std::string active() const {
        auto r = tp::test::run(on_display(x_.display(), {"xdotool", "getactivewindow"}));
        return r.out.substr(0, r.out.find('\n'));
    }
    std::string title(const std::string& window) const {
        auto r = tp::test::run(on_display(x_.display(), {"xdotool", "getwindowname", window}));
        return r.out.substr(0, r.out.find('\n'));
    }
    // Waits until a window other than the main one, titled `name`, has the focus.
    bool dialog(const std::string& name) const {
        return poll([&] {
            const std::string w = active();
            return !w.empty() && w != main_ && title(w) == name;
        });
    }
    // Waits until the main window has the focus again (every dialog closed).
    bool back() const {
        return poll([&] { return active() == main_; });
    }
    // Keys for the window that has the focus now.
    void keys(const std::string& k) const { tp::test::run(on_display(x_.display(), {"xdotool", "key", k})); }
    void type(const std::string& text) const {
        tp::test::run(on_display(x_.display(), {"xdotool", "type", "--delay", "20", text}));
    }
    // Where a window lies on the screen (its client area, without the frame).
    Rect geometry(const std::string& window) const {
        auto r = tp::test::run(on_display(x_.display(), {"xdotool", "getwindowgeometry", "--shell", window}));
        Rect g;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") g.x = value;
            if (key == "Y") g.y = value;
            if (key == "WIDTH") g.w = value;
            if (key == "HEIGHT") g.h = value;
        }
        return g;
    }
    // A drag with the left button as a hand makes it: press, then motion in small steps (the
    // toolkit starts a drag only on motion with the button down, and finds the drop target from
    // the motion that follows), then release.
    void drag(int from_x, int from_y, int to_x, int to_y) const {
        auto xdo = [&](std::vector<std::string> args) {
            args.insert(args.begin(), "xdotool");
            tp::test::run(on_display(x_.display(), args));
        };
        xdo({"mousemove", std::to_string(from_x), std::to_string(from_y)});
        xdo({"mousedown", "1"});
        constexpr int kSteps = 20;
        for (int i = 1; i <= kSteps; ++i) {
            xdo({"mousemove", std::to_string(from_x + (to_x - from_x) * i / kSteps),
                 std::to_string(from_y + (to_y - from_y) * i / kSteps)});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        xdo({"mouseup", "1"});
    }
    void shot(const std::string& name) const {
        const std::filesystem::path folder = std::filesystem::path(TP_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(x_.screenshot((folder / (name + ".png")).string())) << name;
    }

  private:
    const XServer& x_;
    std::string main_;
};

// A display with a window manager and the program on it, the panes' folders given (no tray
// question at exit).
struct Desktop {
    explicit Desktop(int width = 1280, int height = 900) : x(width, height) {}
    XServer x;
    Sandbox box;
    std::unique_ptr<Program> program;
    std::string main;
    std::vector<std::string> runner; // what starts the program (Program)

    bool start(const std::filesystem::path& left, const std::filesystem::path& right, const std::string& cursor,
               const std::string& right_cursor = {}) {
        if (!x.ok() || !x.start_window_manager()) return false;
        box.display = x.display();
        write_file(box.home() / "wxTwinpane.ini", "[Confirm]\nEnableTray=0\n[Left]\ndir=" + left.string() +
                                                      "|" + cursor + "\n[Right]\ndir=" + right.string() +
                                                      "|" + right_cursor + "\n");
        program = std::make_unique<Program>(box, std::vector<std::string>{}, runner);
        if (!program->started()) return false;
        main = tp::test::find_window(x.display(), "^wxTwinpane$");
        return !main.empty();
    }
};

} // namespace tp::test
