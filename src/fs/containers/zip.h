// The passwords of the zip class, process-wide.
//
// Reading an encrypted entry uses the preset password when one is set, and otherwise asks the
// root's password callback (FSCallbacks in fs/fs.h), once for each open of an entry. New entries
// are encrypted (traditional zip encryption) with the callbacks' compression password when it is
// not empty. Opening an encrypted
// entry fails with EACCES when no password is supplied and EKEYREJECTED when it does not fit. Passwords are
// bytes as given (UTF-8 text on this platform).
//
// Threads: set these from the thread that uses the zip drivers (the user-interface thread).
#pragma once

#include <string>

namespace tp::fs {

// What the password callback is asked for.
enum ZipPasswordKind : int { kZipPasswordRead = 0 };

// The password used for reading without asking ("" for none): the application sets it only
// around reads of its own archives.
void zip_set_preset_password(const std::string& password);

} // namespace tp::fs
