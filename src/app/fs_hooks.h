// The file-system layer's questions to the user and its process-wide switches, installed by the
// application at start-up: the zip class asks for a password with CPasswordDialog, the dsk class
// asks before it writes a changed image back, and the packer plug-ins are loaded from the
// plug-in folder. User-interface thread only.
#pragma once

#include <wx/string.h>

#include <string>

namespace tp::engine {
class COptions;
}

namespace tp::app {

// Installs the zip password and dsk save questions. `options` must outlive the program's use of
// the file-system layer (the module's record does).
void install_fs_hooks(const tp::engine::COptions& options);

// Takes the questions back and unloads the plug-ins, at exit.
void remove_fs_hooks();

// Applies the plug-in options: with the wcx class registered, the plug-ins of the plug-in folder
// are loaded (once; a changed folder reloads them) and the streaming switch follows "7zStream";
// with the class switched off every plug-in is unloaded. No plug-in archive may be open.
void apply_plugin_options(const tp::engine::COptions& options);

// Answers of the questions, for the tests: the zip hook's title and pre-filled text, the dsk
// hook's question text.
wxString zip_password_title(const std::string& entry_name);
wxString dsk_save_question(const std::string& image_name);

} // namespace tp::app
