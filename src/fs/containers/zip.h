// The passwords of the zip class, process-wide.
//
// Reading an encrypted entry uses the preset password when one is set, and otherwise asks the
// password hook, once for each open of an entry. New entries are encrypted (traditional zip
// encryption) with the compression password when it is set and not empty. Opening an encrypted
// entry fails with EACCES when no password is supplied and EKEYREJECTED when it does not fit. Passwords are bytes as
// given (UTF-8 text on this platform).
//
// Threads: set these from the thread that uses the zip drivers (the user-interface thread).
#pragma once

#include <string>

namespace tp::fs {

// What the hook is asked for.
enum ZipPasswordKind : int { kZipPasswordRead = 0 };

// Answers non-zero and fills *password when the user supplied one; `entry_name` is the name of the
// entry to read (it may be empty).
using ZipPasswordHook = int (*)(int kind, const std::string& entry_name, std::string* password, void* user);

// The password used for reading without asking ("" for none): the application sets it only
// around reads of its own archives.
void zip_set_preset_password(const std::string& password);
// The password new entries are encrypted with ("" for none).
void zip_set_compression_password(const std::string& password);
const std::string& zip_compression_password();
void zip_set_password_hook(ZipPasswordHook hook, void* user);

} // namespace tp::fs
