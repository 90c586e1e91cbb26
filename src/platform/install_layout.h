// Where the program's own files are. An installed program finds them from its executable through
// the GNU folder layout of its prefix (<prefix>/bin/twinpane finds <prefix>/lib/wxtwinpane,
// <prefix>/libexec/wxtwinpane, <prefix>/share/locale, <prefix>/share/doc/wxtwinpane and
// <prefix>/share/icons), so that an installation works under any prefix and keeps working when
// the prefix is moved. A program run from its build folder, which has none of these folders,
// finds everything beside itself.
#pragma once

#include <string>

namespace tp::platform {

enum class ProgramFolder {
    Library, // the tool library "tpn32.so" and the packer plug-ins' folder "plugins"
    Helpers, // helper programs the program starts (twinpane-libhelper)
    Locale,  // translations, <language>/LC_MESSAGES/tpn.mo
    Doc,     // README.md and docs/
    Icons,   // the icon themes' folder, hicolor/<size>/apps/<app id>.png
};

// The folder for a program whose executable lies in `exe_folder`: the installed folder when the
// prefix above `exe_folder` holds the program's library folder, else the build folder's place
// (Locale and Icons: "locale" and "icons" beside the executable, Doc: the source tree above the
// build folder, the others: `exe_folder` itself). Empty when `exe_folder` is empty.
std::string program_folder(ProgramFolder which, const std::string& exe_folder);

// The same for the running executable.
std::string program_folder(ProgramFolder which);

// True when the program in `exe_folder` runs from an installation (see above).
bool is_installed(const std::string& exe_folder);

} // namespace tp::platform
