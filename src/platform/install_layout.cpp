/*
 * Maps a ProgramFolder to a path. Whether the library folder exists at its install-relative place
 * beside the executable decides between the installed layout and the build folder's layout.
 */
#include "platform/install_layout.h"

#include <filesystem>

#include "platform/user_folders.h"

// The build system passes each installed folder relative to the folder of the executables
// (CMAKE_INSTALL_BINDIR), as the install rules lay them out.
#ifndef TP_REL_LIBRARY
#error "the TP_REL_ folders come from src/platform/CMakeLists.txt"
#endif

namespace tp::platform {

namespace {

std::string below(const std::string& exe_folder, const char* relative) {
    // The path is joined and normalized lexically, then loses its trailing slashes except for a
    // lone "/". With "/src/tp/build" and "..", normalizing gives "/src/tp/" and the result is
    // "/src/tp".
    std::string path = (std::filesystem::path(exe_folder) / relative).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

bool is_installed(const std::string& exe_folder) {
    // The library folder alone decides the layout; an empty exe_folder counts as not installed.
    return !exe_folder.empty() && is_folder(below(exe_folder, TP_REL_LIBRARY));
}

std::string program_folder(ProgramFolder which, const std::string& exe_folder) {
    if (exe_folder.empty()) return {};
    if (is_installed(exe_folder)) {
        switch (which) {
        case ProgramFolder::Library:
            return below(exe_folder, TP_REL_LIBRARY);
        case ProgramFolder::Helpers:
            return below(exe_folder, TP_REL_HELPERS);
        case ProgramFolder::Locale:
            return below(exe_folder, TP_REL_LOCALE);
        case ProgramFolder::Doc:
            return below(exe_folder, TP_REL_DOC);
        case ProgramFolder::Icons:
            return below(exe_folder, TP_REL_ICONS);
        }
    }
    switch (which) {
    case ProgramFolder::Locale:
        return below(exe_folder, "locale");
    case ProgramFolder::Doc:
        return below(exe_folder, "..");
    case ProgramFolder::Icons:
        return below(exe_folder, "icons");
    default:
        // In the build layout, Library and Helpers are the executable's own folder.
        return exe_folder;
    }
}

std::string program_folder(ProgramFolder which) {
    return program_folder(which, executable_folder());
}

} // namespace tp::platform
