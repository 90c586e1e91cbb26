#include "platform/volume_label.h"

#include <gio/gio.h>

namespace tp::platform {

namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr int kTimeoutMs = 60000;

// An empty a{sv}.
GVariant* no_options() {
    return g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0);
}

bool fail(GError* e, std::string* error) {
    if (error) *error = e ? e->message : "no answer";
    if (e) g_error_free(e);
    return false;
}

} // namespace

bool set_volume_label(const std::string& device, const std::string& label, std::string* error) {
    if (device.rfind("/dev/", 0) != 0) {
        if (error) *error = device + " is not a block device";
        return false;
    }
    GError* e = nullptr;
    // A connection of its own rather than the process's shared one, so that the bus the
    // environment names now is the bus asked.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &e);
    if (!address) return fail(e, error);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &e);
    g_free(address);
    if (!bus) return fail(e, error);
    // The service names its objects after the kernel's device names; it resolves links itself.
    GVariantBuilder spec;
    g_variant_builder_init(&spec, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&spec, "{sv}", "path", g_variant_new_string(device.c_str()));
    GVariant* found = g_dbus_connection_call_sync(bus, kService, "/org/freedesktop/UDisks2/Manager",
                                                  "org.freedesktop.UDisks2.Manager", "ResolveDevice",
                                                  g_variant_new("(a{sv}@a{sv})", &spec, no_options()),
                                                  G_VARIANT_TYPE("(ao)"), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &e);
    std::string object;
    if (found) {
        GVariantIter* objects = nullptr;
        const gchar* path = nullptr;
        g_variant_get(found, "(ao)", &objects);
        if (g_variant_iter_next(objects, "&o", &path)) object = path;
        g_variant_iter_free(objects);
        g_variant_unref(found);
        if (object.empty()) e = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s: no such device", device.c_str());
    }
    bool ok = false;
    if (!object.empty()) {
        // Interactive: the service may ask the user for the rights through the desktop's agent.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, kService, object.c_str(), "org.freedesktop.UDisks2.Filesystem", "SetLabel",
            g_variant_new("(s@a{sv})", label.c_str(), no_options()), nullptr,
            G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION, kTimeoutMs, nullptr, &e);
        ok = reply != nullptr;
        if (reply) g_variant_unref(reply);
    }
    g_object_unref(bus);
    return ok || fail(e, error);
}

} // namespace tp::platform
