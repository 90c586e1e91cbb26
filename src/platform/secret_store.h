// Secrets the program remembers for the user (passwords of its settings), kept in the desktop's
// keyring through the Secret Service, never in a settings file.
//
// The keyring is used only inside a desktop session (a session bus is announced in the
// environment): elsewhere every call answers Unavailable at once, so that no bus daemon is
// started on the program's behalf. Calls block until the keyring answers; use them from the GUI
// thread at start-up and exit only.
#pragma once

#include <string>

namespace tp::platform {

enum class SecretResult { Ok, NotFound, Unavailable };

// Looks up the secret stored under `key` for this program.
SecretResult secret_lookup(const std::string& key, std::string* value);
// Stores (or replaces) the secret under `key`; an empty value removes it.
SecretResult secret_store(const std::string& key, const std::string& value);

} // namespace tp::platform
