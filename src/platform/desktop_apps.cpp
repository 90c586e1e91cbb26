/*
 * Opens files and URIs with GIO applications, choosing the application by content type, by URI
 * scheme or by desktop id. Each path ends in launch, which starts the application on one GFile.
 * launch can set the working folder only for desktop-entry applications, through a child-setup
 * callback. Each function unrefs the GFile and GAppInfo it creates before returning, and errno
 * tells apart a missing file, a missing application and a failed start.
 */
#include "platform/desktop_apps.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/desktop.h"

namespace tp::platform {

namespace {

// Runs in the application's process between fork and exec; when the folder cannot be entered the
// application starts in the inherited one.
void enter_folder(gpointer folder) {
    [[maybe_unused]] const int rc = chdir(static_cast<const char*>(folder));
}

// Starts `app` on `file` in `folder`; 0 / -1 (errno EIO).
int launch(GAppInfo* app, GFile* file, const std::string& folder) {
    GError* error = nullptr;
    gboolean ok;
    // Other GAppInfo kinds have no child-setup hook, so for them `folder` is not applied.
    if (G_IS_DESKTOP_APP_INFO(app) && !folder.empty()) {
        gchar* uri = g_file_get_uri(file);
        GList* uris = g_list_append(nullptr, uri);
        ok = g_desktop_app_info_launch_uris_as_manager(
            G_DESKTOP_APP_INFO(app), uris, nullptr, G_SPAWN_SEARCH_PATH, enter_folder,
            const_cast<char*>(folder.c_str()), nullptr, nullptr, &error);
        // The list owns neither the URI nor the GFile: g_list_free releases only its nodes, the
        // URI is freed next, and the file stays with the caller.
        g_list_free(uris);
        g_free(uri);
    } else {
        GList* files = g_list_append(nullptr, file);
        ok = g_app_info_launch(app, files, nullptr, &error);
        g_list_free(files);
    }
    // The GError text is dropped; every launch failure reaches the caller as EIO.
    if (error) g_error_free(error);
    if (!ok) {
        errno = EIO;
        return -1;
    }
    return 0;
}

// The default application for the content type of a local file, or null (unref it).
GAppInfo* default_for_file(GFile* file) {
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                        nullptr, nullptr);
    if (!info) return nullptr;
    GAppInfo* app = nullptr;
    if (const char* type = g_file_info_get_content_type(info))
        app = g_app_info_get_default_for_type(type, FALSE);
    g_object_unref(info);
    return app;
}

} // namespace

int open_with_default_application(const std::string& target, const std::string& folder) {
    const char* scheme = g_uri_peek_scheme(target.c_str());
    const bool remote = scheme && g_strcmp0(scheme, "file") != 0;
    GFile* file = remote || scheme ? g_file_new_for_uri(target.c_str()) : g_file_new_for_path(target.c_str());
    if (!remote && !g_file_query_exists(file, nullptr)) {
        g_object_unref(file);
        errno = ENOENT;
        return -1;
    }
    GAppInfo* app = remote ? g_app_info_get_default_for_uri_scheme(scheme) : default_for_file(file);
    int rc = -1;
    if (!app)
        errno = ENOEXEC;
    else
        rc = launch(app, file, folder);
    if (app) g_object_unref(app);
    g_object_unref(file);
    return rc;
}

int open_in_browser(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    if (!g_file_query_exists(file, nullptr)) {
        g_object_unref(file);
        errno = ENOENT;
        return -1;
    }
    int rc = -1;
    if (GAppInfo* browser = g_app_info_get_default_for_uri_scheme("http")) {
        rc = launch(browser, file, {});
        g_object_unref(browser);
    } else if (const std::string program = find_program("x-www-browser"); !program.empty()) {
        rc = spawn_detached({program, path});
        // A failed spawn is reported as EIO, replacing the errno set by spawn_detached.
        if (rc != 0) errno = EIO;
    } else {
        errno = ENOEXEC;
    }
    g_object_unref(file);
    return rc;
}

int open_with_application(const std::string& desktop_id, const std::string& path, const std::string& folder) {
    GDesktopAppInfo* app = g_desktop_app_info_new(desktop_id.c_str());
    if (!app) {
        errno = ENOENT;
        return -1;
    }
    GFile* file = g_file_new_for_path(path.c_str());
    const int rc = launch(G_APP_INFO(app), file, folder);
    g_object_unref(file);
    g_object_unref(app);
    return rc;
}

namespace {

// Takes over the reference to app and unrefs it. `out` is filled before the check, so an
// application without a program still overwrites `out` while the result is false.
bool describe(GAppInfo* app, DesktopApplication& out) {
    if (!app) return false;
    out.name = g_app_info_get_display_name(app) ? g_app_info_get_display_name(app) : "";
    out.executable = g_app_info_get_executable(app) ? g_app_info_get_executable(app) : "";
    g_object_unref(app);
    return !out.executable.empty();
}

} // namespace

bool default_application(const std::string& path, DesktopApplication& out) {
    GFile* file = g_file_new_for_path(path.c_str());
    GAppInfo* app = default_for_file(file);
    g_object_unref(file);
    return describe(app, out);
}

bool default_application_for_type(const std::string& content_type, DesktopApplication& out) {
    return describe(g_app_info_get_default_for_type(content_type.c_str(), FALSE), out);
}

} // namespace tp::platform
