// Starting programs and asking the desktop's services for actions: web browser and e-mail,
// session actions (lock, log off, shut down, ...), and running elevated.
#pragma once

#include <string>
#include <vector>

namespace tp::platform {

// The full path of `name` on $PATH (a name with a slash is taken as it is), or empty.
std::string find_program(const std::string& name);

// Starts argv[0] (looked up on $PATH) as a new process in its own session that the caller never
// waits for (no zombie is left), in `folder` when one is given (a relative argv[0] counts from
// the caller's folder). 0 / -1 (errno: ENOENT when the program or the folder does not exist).
int spawn_detached(const std::vector<std::string>& argv, const std::string& folder = {});

// Runs argv[0] (looked up on $PATH) with its output discarded and waits for it. Returns its exit
// status, or -1 (errno) when it could not be started or did not exit normally.
int run_and_wait(const std::vector<std::string>& argv);

// Opens a URL (http, https, mailto, file) with the desktop's default handler (xdg-open).
// 0 / -1 (errno).
int open_with_default(const std::string& url);

// The session actions of the shutdown menu.
enum class SessionAction { Lock, Logoff, PowerOff, Reboot, ScreenSaver, Hibernate };

// Carries out a session action through the desktop's services: systemd-logind (loginctl,
// systemctl) for the session and power actions, xdg-screensaver for the screen saver. Returns 0
// when the service accepted the request; -1 when no service is there (errno ENOENT) or it refused
// (errno EPERM).
int run_session_action(SessionAction action);

// True when the process runs with administrator rights (effective uid 0).
bool is_elevated();

// Starts `argv` with administrator rights through pkexec, handing over the display variables
// (DISPLAY, WAYLAND_DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR). Does not
// wait. 0 / -1 (errno ENOENT when pkexec is missing).
int run_elevated(const std::vector<std::string>& argv);

// A program started with administrator rights through pkexec (run_elevated's command line), and
// followed without waiting until it runs: pkexec asks for the authentication, then becomes the
// program (through `env`), or it ends, with 126 when the user dismissed the authentication and
// with 127 when it was refused or failed. The process runs in a session of its own and outlives
// this object.
class ElevatedStart {
  public:
    enum class State { Authenticating, Started, Cancelled, Failed };
    ElevatedStart() = default;
    ~ElevatedStart();
    ElevatedStart(const ElevatedStart&) = delete;
    ElevatedStart& operator=(const ElevatedStart&) = delete;

    // False (errno: ENOENT when pkexec is missing) when pkexec could not be started.
    bool start(const std::vector<std::string>& argv);
    // Where the start is now. The program has started once the process runs something other
    // than pkexec and env (its name in /proc).
    State poll();
    // pkexec's exit status once the state is Cancelled or Failed.
    int exit_status() const { return status_; }

  private:
    int pid_ = -1;
    State state_ = State::Failed;
    int status_ = -1;
};

} // namespace tp::platform
