// The file-system layer's questions to the user and its switches, installed by the application
// at start-up into the callbacks of its file-system root: the zip class asks for a password with
// CPasswordDialog, the dsk class asks before it writes a changed image back, an ftp:// path with
// a user asks for the password and an unknown server certificate is shown, and the packer
// plug-ins are loaded from the plug-in folder. User-interface thread only.
#pragma once

#include <wx/string.h>

#include <string>

#include "fs/fs.h"

namespace tp::engine {
class COptions;
}

namespace tp::app {

// Installs the zip password, dsk save and ftp login and trust questions on `root`. `options` must outlive the
// program's use of the file-system layer (the module's record does).
void install_fs_hooks(tp::fs::FSRoot& root, const tp::engine::COptions& options);

// Takes the questions back and unloads the plug-ins, at exit.
void remove_fs_hooks(tp::fs::FSRoot& root);

// Applies the plug-in options: with the wcx class registered, the plug-ins of the plug-in folder
// are loaded (once; a changed folder reloads them) and the root's streaming switch follows
// "7zStream"; with the class switched off every plug-in is unloaded. No plug-in archive may be open.
void apply_plugin_options(tp::fs::FSRoot& root, const tp::engine::COptions& options);

// Texts of the questions, for the tests: the zip password dialog's title, the dsk question.
wxString zip_password_title(const std::string& entry_name);
wxString dsk_save_question(const std::string& image_name);

} // namespace tp::app
