// StopEvent: a request to stop that a waiting thread sees at once. The waiter adds fd() to the
// descriptors it polls (readable once stop was requested); any thread may call request(), which is
// async-signal-safe, so a signal handler may call it too.
#pragma once

#include <atomic>

namespace tp::platform {

class StopEvent {
  public:
    // Opens the eventfd; valid() is false when that failed (errno is then set), and the event
    // still works as a flag for requested(), though fd() wakes nothing.
    StopEvent();
    ~StopEvent();
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;

    void request();
    bool requested() const;
    // Sleeps until stop is requested or `timeout_ms` has passed; true when stop was requested.
    bool wait(int timeout_ms) const;
    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
    std::atomic<bool> flag_{false}; // lock-free, so usable from a signal handler
};

} // namespace tp::platform
