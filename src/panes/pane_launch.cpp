#include "panes/pane_launch.h"

#include <wx/utils.h>

#include <gio/gio.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "platform/desktop.h"

namespace tp::panes {

namespace {

std::string head_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char buf[4] = {};
    in.read(buf, sizeof buf);
    return std::string(buf, static_cast<size_t>(in.gcount()));
}

bool start(const std::vector<std::string>& argv, const std::string& folder, wxString* error) {
    std::vector<const char*> args;
    for (const std::string& a : argv)
        args.push_back(a.c_str());
    args.push_back(nullptr);
    wxExecuteEnv env;
    env.cwd = wxString::FromUTF8(folder);
    wxGetEnvMap(&env.env);
    const long pid = wxExecute(args.data(), wxEXEC_ASYNC, nullptr, &env);
    if (pid > 0) return true;
    if (error) *error = wxString::FromUTF8(argv.front());
    return false;
}

} // namespace

bool open_terminal(const std::string& folder, const wxString& title, const std::vector<std::string>& command,
                   wxString* error) {
    std::string terminal = platform::find_program("x-terminal-emulator");
    if (terminal.empty()) terminal = platform::find_program("xterm");
    if (terminal.empty()) {
        if (error) *error = "x-terminal-emulator";
        return false;
    }
    std::vector<std::string> argv{terminal, "-T", title.utf8_string()};
    if (!command.empty()) {
        // The command's words reach the program as arguments of the shell, never as shell text.
        argv.insert(argv.end(),
                    {"-e", "/bin/sh", "-c", "\"$@\"; echo; printf '%s' \"$0\"; read -r _", "Press Enter"});
        argv.insert(argv.end(), command.begin(), command.end());
    }
    return start(argv, folder, error);
}

bool run_file(const std::string& path, const std::string& folder, wxString* error) {
    const bool executable = access(path.c_str(), X_OK) == 0;
    const std::string head = head_of(path);
    if (executable && head == "\x7f"
                              "ELF")
        return start({path}, folder, error);
    if (executable && head.compare(0, 2, "#!") == 0) {
        const size_t slash = path.rfind('/');
        return open_terminal(folder, wxString::FromUTF8(path.substr(slash + 1)), {path}, error);
    }
    std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_path(path.c_str()), g_object_unref);
    std::unique_ptr<char, decltype(&g_free)> uri(g_file_get_uri(file.get()), g_free);
    GError* err = nullptr;
    if (g_app_info_launch_default_for_uri(uri.get(), nullptr, &err)) return true;
    if (error) *error = err ? wxString::FromUTF8(err->message) : wxString::FromUTF8(path);
    if (err) g_error_free(err);
    return false;
}

bool open_in_file_browser(const std::string& folder, wxString* error) {
    std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_path(folder.c_str()),
                                                           g_object_unref);
    std::unique_ptr<char, decltype(&g_free)> uri(g_file_get_uri(file.get()), g_free);
    GError* err = nullptr;
    if (g_app_info_launch_default_for_uri(uri.get(), nullptr, &err)) return true;
    if (error) *error = err ? wxString::FromUTF8(err->message) : wxString::FromUTF8(folder);
    if (err) g_error_free(err);
    return false;
}

} // namespace tp::panes
