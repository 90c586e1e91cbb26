// The time synchronisation command: asks for the SNTP server (the option `SNTP`), queries it
// with a busy note, sets the clock through the process's clock setter (platform/clock_setter.h)
// and says how it went. A server that did not answer usably brings the prompt back with the
// server text rewritten as "host:port"; a success stores that text as `SNTP`. A clock that
// refuses to be set ends the command with the system's reason (another server would not help).
// The query blocks the user-interface thread for up to its time-out (10 s), as a modal step.
#pragma once

class wxWindow;

namespace tp::platform {
class ClockSetter;
}

namespace tp::app {

// `setter`: where the time goes. The elevation check is the caller's.
void run_time_sync(wxWindow* parent, platform::ClockSetter& setter);

} // namespace tp::app
