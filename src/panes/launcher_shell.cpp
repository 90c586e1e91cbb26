/*
 * Shell operations for the panes: choosing a start folder, launching through CLauncher, the GTK
 * application chooser, elevated runs and tools. A function-local static holds the active-folder
 * callback, which start_folder consults before falling back to the home folder. launch hands
 * documents without a default application to open_with.
 */
#include "panes/launcher_shell.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "app/engine/prompt_words.h"
#include "engine/app_context.h"
#include "platform/desktop.h"
#include "platform/desktop_apps.h"
#include "platform/program_kind.h"
#include "platform/temp_folder.h"
#include "platform/user_folders.h"

namespace tp::app {

namespace {

std::function<wxString()>& active_folder_source() {
    // The callback lives in a function-local static, so it exists on first use regardless of
    // initialisation order.
    static std::function<wxString()> source;
    return source;
}

GtkWindow* gtk_parent(wxWindow* parent) {
    wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
    // Without a parent window the dialog gets no transient parent.
    return top ? GTK_WINDOW(top->GetHandle()) : nullptr;
}

} // namespace

std::string spawn_folder() {
    // The context's temporary folder wins when a context exists and names one; otherwise the
    // user's temporary folder is used.
    const std::string temp = engine::has_context() && !engine::context().temp_folder().empty()
                                 ? engine::context().temp_folder().utf8_string()
                                 : platform::user_temp_folder();
    return temp + "/spawn";
}

void set_active_folder_source(std::function<wxString()> source) { active_folder_source() = std::move(source); }

wxString start_folder() {
    if (const auto& source = active_folder_source()) {
        const wxString folder = source();
        // An empty answer from the source, meaning the pane is not on the local disk, also falls
        // back to home.
        if (!folder.empty()) return folder;
    }
    return wxString::FromUTF8(platform::home_folder());
}

engine::LaunchOutcome try_launch(const engine::LaunchRequest& request) {
    wxBusyCursor busy;
    engine::LaunchRequest started = request;
    if (started.folder.empty()) started.folder = start_folder();
    return engine::CLauncher(spawn_folder()).launch(started);
}

bool launch(const engine::LaunchRequest& request, wxWindow* parent) {
    const engine::LaunchOutcome outcome = try_launch(request);
    // Only NoApplication leads to the chooser; every other outcome reports its own result.
    if (outcome.status != engine::LaunchStatus::NoApplication) return outcome.started();
    return open_with(parent, wxString::FromUTF8(outcome.document));
}

bool open_with(wxWindow* parent, const wxString& path) {
    GFile* file = g_file_new_for_path(path.utf8_str());
    GtkWidget* dialog = gtk_app_chooser_dialog_new(gtk_parent(parent), GTK_DIALOG_MODAL, file);
    // ok starts true, so a cancelled dialog or a chooser without a selection counts as success.
    bool ok = true;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        if (GAppInfo* app = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dialog))) {
            // The file's folder is the text before the last slash, so the chosen application
            // starts beside the file.
            const std::string folder = path.utf8_string().substr(0, path.utf8_string().rfind('/'));
            if (const char* id = g_app_info_get_id(app)) {
                ok = platform::open_with_application(id, path.utf8_string(), folder) == 0;
            } else {
                // A custom command typed into the chooser has no desktop entry to start from.
                GList* files = g_list_append(nullptr, file);
                ok = g_app_info_launch(app, files, nullptr, nullptr);
                g_list_free(files);
            }
            g_object_unref(app);
        }
    }
    gtk_widget_destroy(dialog);
    g_object_unref(file);
    return ok;
}

bool run_as_administrator(const wxString& program, const wxString& arguments, const wxString& folder) {
    wxString path = program;
    // A relative program name is joined to the folder: "tool" in "/opt" becomes "/opt/tool".
    if (!path.StartsWith("/")) path = folder + "/" + program;
    if (platform::program_kind(path.utf8_string()) == platform::ProgramKind::NotExecutable) {
        errno = ENOEXEC;
        return false;
    }
    std::vector<std::string> argv = {path.utf8_string()};
    for (const wxString& word : engine::split_words(arguments)) argv.push_back(word.utf8_string());
    return platform::run_elevated(argv) == 0;
}

bool run_tool(const engine::ToolOption& tool, const wxString& first, const wxString& second, wxWindow* parent) {
    return launch(engine::tool_request(tool, first, second), parent);
}

} // namespace tp::app
