/*
 * Lists the children of a GIO location as name and URI pairs, through whatever backend GIO has for
 * the URI scheme.
 */
#include "platform/network_places.h"

#include <gio/gio.h>

namespace tp::platform {

std::vector<NetworkPlace> list_network(const std::string& uri) {
    std::vector<NetworkPlace> places;
    GFile* place = g_file_new_for_uri(uri.c_str());
    GFileEnumerator* e =
        g_file_enumerate_children(place, "standard::display-name,standard::target-uri,standard::name",
                                  G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    if (e) {
        while (GFileInfo* info = g_file_enumerator_next_file(e, nullptr, nullptr)) {
            NetworkPlace p;
            p.name = g_file_info_get_display_name(info);
            const char* target = g_file_info_get_attribute_string(info, G_FILE_ATTRIBUTE_STANDARD_TARGET_URI);
            // An entry's target URI, when it has one, is where it leads. Otherwise its URI is
            // built from the parent place and the entry's name.
            if (target)
                p.uri = target;
            else {
                GFile* child = g_file_get_child(place, g_file_info_get_name(info));
                char* child_uri = g_file_get_uri(child);
                // g_file_get_uri returns a newly allocated string, so it is copied and then freed.
                p.uri = child_uri;
                g_free(child_uri);
                g_object_unref(child);
            }
            places.push_back(std::move(p));
            g_object_unref(info);
        }
        g_object_unref(e);
    }
    g_object_unref(place);
    return places;
}

} // namespace tp::platform
