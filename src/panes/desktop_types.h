// The desktop's file types through GIO: content types guessed from names (and for local files from
// their content), their descriptions ("type names"), their themed icon names, and the
// applications registered for them ("Open with").
//
// The lookups by name and the icon-name queries are thread-safe (GIO) and are what the icon worker
// uses; description and known-extension answers are cached and for the user-interface thread only.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>
#include <vector>

namespace tp::panes {

// The content type of a name alone ("inode/directory" for a folder). Any thread.
std::string content_type_of_name(std::string_view name, bool folder);
// The themed icon names of a content type, best first. Any thread.
std::vector<std::string> icon_names_of_type(const std::string& content_type);
// The icon names of a local file or folder as the desktop shows it (special folders have their
// own; the content is looked at where the name does not tell the type). Empty when the path cannot
// be queried. Any thread; it may read the file.
std::vector<std::string> icon_names_of_path(const std::string& local_path);
// The description of a content type ("Plain text document"), cached. User-interface thread.
wxString type_description(const std::string& content_type);
// True when the desktop knows the extension (with its dot) as a type of its own. Cached.
// User-interface thread.
bool is_known_extension(std::string_view ext);

// An application that opens files.
struct DesktopApp {
    std::string id; // the desktop file id ("org.gnome.TextEditor.desktop")
    wxString name;  // shown in the menu
    wxString description;
};
// The applications that open every one of the given content types, the default one first.
std::vector<DesktopApp> apps_for_types(const std::vector<std::string>& content_types);
// Starts the application with the given local files. False when it could not be started.
bool launch_app(const std::string& app_id, const std::vector<std::string>& local_paths, wxString* error);

} // namespace tp::panes
