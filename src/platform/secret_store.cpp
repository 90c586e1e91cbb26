/*
 * Stores and looks up string secrets in the Secret Service through libsecret's synchronous calls,
 * with each item tagged by a single "key" attribute under one schema. Both calls first check for a
 * session bus address and return Unavailable without one. Any GError is freed and mapped to
 * Unavailable by failed.
 */
#include "platform/secret_store.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace tp::platform {

namespace {

const SecretSchema* schema() {
    // Items are matched by the "key" attribute only; the nullptr entry ends the attribute list.
    static const SecretSchema s = {"org.wxtwinpane.Setting",
                                   SECRET_SCHEMA_NONE,
                                   {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

bool in_session() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus && *bus;
}

SecretResult failed(GError* error) {
    // A keyring that is missing or locked and refuses to open leaves the secret where it was.
    g_error_free(error);
    return SecretResult::Unavailable;
}

} // namespace

SecretResult secret_lookup(const std::string& key, std::string* value) {
    if (!in_session()) return SecretResult::Unavailable;
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    if (error) return failed(error);
    // No error and no result means no item has this key.
    if (!found) return SecretResult::NotFound;
    value->assign(found);
    secret_password_free(found);
    return SecretResult::Ok;
}

SecretResult secret_store(const std::string& key, const std::string& value) {
    if (!in_session()) return SecretResult::Unavailable;
    GError* error = nullptr;
    if (value.empty()) {
        // An empty value clears the item, and the result then depends only on whether an error was
        // set.
        secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
    } else {
        std::string label = "wxTwinpane: " + key;
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                   &error, "key", key.c_str(), nullptr);
    }
    return error ? failed(error) : SecretResult::Ok;
}

} // namespace tp::platform
