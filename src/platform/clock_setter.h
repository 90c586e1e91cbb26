// ClockSetter: sets the computer's clock. The real setter calls clock_settime(CLOCK_REALTIME),
// which needs CAP_SYS_TIME. With TWINPANE_FAKE_CLOCK=FILE in the environment the program gets a
// recording setter instead, which writes the seconds it was asked to set into FILE and leaves the
// clock alone: tests and demonstrations use it, and no test ever sets the machine's clock.
#pragma once

#include <cstdint>
#include <memory>

namespace tp::platform {

class ClockSetter {
  public:
    virtual ~ClockSetter() = default;
    // Sets the clock to `unix_seconds` (UTC seconds since 1970, no fraction). 0 / -1 (errno:
    // EPERM without the right to set the clock).
    virtual int set(int64_t unix_seconds) = 0;
    // True when setting needs administrator rights (the recording setter needs none).
    virtual bool needs_rights() const = 0;
};

// The setter of this process: the recording one when TWINPANE_FAKE_CLOCK names a file, else the
// real one.
std::unique_ptr<ClockSetter> make_clock_setter();

} // namespace tp::platform
