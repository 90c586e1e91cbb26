/*
 * Answers desktop questions about files through GIO: content types guessed from names, themed icon
 * names of a type or a local path, cached type descriptions and extension checks, and the
 * applications that open a set of types and starting one of them. Every GIO object and string
 * handed back to the caller is owned by a smart pointer with the matching release function (g_free
 * or g_object_unref), or freed with g_list_free_full, so early returns leak nothing.
 */
#include "panes/desktop_types.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <map>
#include <memory>

namespace tp::panes {

namespace {

// Deleter for strings that GIO allocates and the caller must g_free.
struct GFree {
    void operator()(void* p) const { g_free(p); }
};
// Deleter for GObject references owned by the caller.
struct GUnref {
    void operator()(void* p) const { g_object_unref(p); }
};
using GText = std::unique_ptr<char, GFree>;

// Only themed icons carry names; any other icon kind, or a null icon, gives an empty list.
std::vector<std::string> names_of_icon(GIcon* icon) {
    std::vector<std::string> out;
    if (icon && G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        for (; names && *names; ++names)
            out.emplace_back(*names);
    }
    return out;
}

} // namespace

std::string content_type_of_name(std::string_view name, bool folder) {
    if (folder) return "inode/directory";
    const std::string n(name);
    gboolean uncertain = FALSE;
    // Guesses from the name alone (no data, size 0), so "a.txt" gives a text type without reading
    // any file.
    GText type(g_content_type_guess(n.c_str(), nullptr, 0, &uncertain));
    return type ? std::string(type.get()) : std::string("application/octet-stream");
}

std::vector<std::string> icon_names_of_type(const std::string& content_type) {
    std::unique_ptr<GIcon, GUnref> icon(g_content_type_get_icon(content_type.c_str()));
    return names_of_icon(icon.get());
}

std::vector<std::string> icon_names_of_path(const std::string& local_path) {
    std::unique_ptr<GFile, GUnref> file(g_file_new_for_path(local_path.c_str()));
    std::unique_ptr<GFileInfo, GUnref> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_ICON,
                                                              G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info) return {};
    return names_of_icon(g_file_info_get_icon(info.get()));
}

wxString type_description(const std::string& content_type) {
    // The static map has no lock, so every call must stay on one thread; each distinct type is
    // asked of GIO once.
    static std::map<std::string, wxString> cache;
    auto it = cache.find(content_type);
    if (it != cache.end()) return it->second;
    GText text(g_content_type_get_description(content_type.c_str()));
    wxString d = text ? wxString::FromUTF8(text.get()) : wxString();
    // Long descriptions are cut to 80 characters, and the cut text is what gets cached.
    if (d.size() > 80) d.Truncate(80);
    return cache.emplace(content_type, d).first->second;
}

bool is_known_extension(std::string_view ext) {
    // Unguarded static cache as in type_description; answers, false included, are kept per
    // extension string.
    static std::map<std::string, bool> cache;
    const std::string key(ext);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    gboolean uncertain = FALSE;
    // The extension gets a stem so GIO sees a whole file name: ".txt" becomes "x.txt".
    const std::string probe = "x" + key;
    GText type(g_content_type_guess(probe.c_str(), nullptr, 0, &uncertain));
    // An extension counts only when the guess is certain and the type is not GIO's unknown type.
    const bool known = type && !uncertain && !g_content_type_is_unknown(type.get());
    return cache.emplace(key, known).first->second;
}

std::vector<DesktopApp> apps_for_types(const std::vector<std::string>& content_types) {
    std::vector<DesktopApp> apps;
    if (content_types.empty()) return apps;
    // Candidates come from the first type; each one is then checked against the lists of the
    // remaining types.
    GList* list = g_app_info_get_all_for_type(content_types.front().c_str());
    std::unique_ptr<GAppInfo, GUnref> preferred(
        g_app_info_get_default_for_type(content_types.front().c_str(), FALSE));
    for (GList* l = list; l; l = l->next) {
        GAppInfo* app = G_APP_INFO(l->data);
        bool all = true;
        // For types {"text/plain", "text/x-csrc"}, an editor listed for both stays, while one
        // listed only for text/plain is dropped. The list of each further type is fetched again
        // for every candidate.
        for (size_t i = 1; i < content_types.size() && all; ++i) {
            GList* others = g_app_info_get_all_for_type(content_types[i].c_str());
            bool found = false;
            for (GList* o = others; o; o = o->next)
                found = found || g_app_info_equal(app, G_APP_INFO(o->data));
            g_list_free_full(others, g_object_unref);
            all = found;
        }
        // Applications hidden from menus and those without a desktop id are skipped, since
        // launch_app looks them up by id.
        if (!all || !g_app_info_should_show(app)) continue;
        const char* id = g_app_info_get_id(app);
        if (!id) continue;
        DesktopApp a;
        a.id = id;
        a.name = wxString::FromUTF8(g_app_info_get_name(app));
        if (const char* d = g_app_info_get_description(app)) a.description = wxString::FromUTF8(d);
        // The default application of the first type goes to the front; the others keep GIO's
        // order.
        if (preferred && g_app_info_equal(app, preferred.get()))
            apps.insert(apps.begin(), a);
        else
            apps.push_back(a);
    }
    g_list_free_full(list, g_object_unref);
    return apps;
}

// On failure, `error` (when given) receives GIO's message, or the id itself when the application
// cannot be found or no message came back.
bool launch_app(const std::string& app_id, const std::vector<std::string>& local_paths, wxString* error) {
    std::unique_ptr<GDesktopAppInfo, GUnref> app(g_desktop_app_info_new(app_id.c_str()));
    if (!app) {
        if (error) *error = wxString::FromUTF8(app_id);
        return false;
    }
    GList* files = nullptr;
    // Each path becomes a GFile; the list owns these references and releases them after the
    // launch.
    for (const std::string& p : local_paths)
        files = g_list_append(files, g_file_new_for_path(p.c_str()));
    GError* err = nullptr;
    const gboolean ok = g_app_info_launch(G_APP_INFO(app.get()), files, nullptr, &err);
    g_list_free_full(files, g_object_unref);
    if (!ok && error) *error = err ? wxString::FromUTF8(err->message) : wxString::FromUTF8(app_id);
    if (err) g_error_free(err);
    return ok;
}

} // namespace tp::panes
