// Opening files and addresses with the desktop's applications (GIO and the freedesktop.org
// MIME and desktop-entry databases).
#pragma once

#include <string>

namespace tp::platform {

// Opens `target`, an absolute path or a URI, with the desktop's default application for the
// file's content type or the address's scheme; the application starts in `folder` when one is
// given. Returns 0 when an application was started, else -1 with errno: ENOENT the file does not
// exist, ENOEXEC no application is registered for it, EIO the application failed to start.
int open_with_default_application(const std::string& target, const std::string& folder = {});

// Opens the local file `path` in the desktop's web browser: the default application of the
// "http" scheme, else Debian's "x-www-browser". 0 / -1 (errno ENOENT: no such file; ENOEXEC: no
// browser; EIO: the browser failed to start).
int open_in_browser(const std::string& path);

// Starts the application of the desktop entry `desktop_id` ("org.gnome.gedit.desktop") on the
// file `path`, in `folder` when one is given. 0 / -1 (errno ENOENT: no such application; EIO).
int open_with_application(const std::string& desktop_id, const std::string& path,
                          const std::string& folder = {});

// The desktop's default application for the content type of the file `path`: its display name and
// its program. False when there is none.
struct DesktopApplication {
    std::string name;
    std::string executable;
};
bool default_application(const std::string& path, DesktopApplication& out);
// ... for a content type ("text/plain").
bool default_application_for_type(const std::string& content_type, DesktopApplication& out);

} // namespace tp::platform
