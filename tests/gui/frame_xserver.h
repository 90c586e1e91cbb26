// An X server of the test's own (Xvfb) with a given screen size, optionally with a window
// manager, for tests that need a particular display.
#pragma once

#include <sys/types.h>

#include <string>

namespace tp::test {

class XServer {
  public:
    // Starts Xvfb with a screen of width x height (24 bits) on a free display number and waits
    // until it takes connections.
    XServer(int width, int height);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return !display_.empty(); }
    // ":N"
    const std::string& display() const { return display_; }
    // Starts openbox on this display (false when it is not installed or does not come up).
    bool start_window_manager();
    // Starts a system tray (trayer) in the screen's top left corner: the first icon lies at
    // (kTrayIconX, kTrayIconY) (false when trayer is not installed or does not come up).
    bool start_tray();
    static constexpr int kTrayIconX = 9, kTrayIconY = 16;
    // Starts another program's window (xmessage) and gives it the focus.
    bool focus_other_window();
    // Writes a PNG of the whole screen.
    bool screenshot(const std::string& png) const;

  private:
    void start(int width, int height);
    // Whether a client can connect to the display.
    bool answers() const;

    pid_t server_ = -1;
    pid_t manager_ = -1;
    pid_t tray_ = -1;
    pid_t other_ = -1;
    std::string display_;
};

} // namespace tp::test
