// CToolLibrary: loads the optional tool library "tpn32.so" beside the executable (interface in
// engine/tpn_tool_api.h) and calls it. All calls happen on the user-interface thread.
#pragma once

#include <wx/dynlib.h>
#include <wx/string.h>

#include <optional>
#include <vector>

#include "engine/tpn_tool_api.h"

namespace tp::engine {

// What the program keeps of a tool.
struct DllToolVersionInfo {
    wxString name, text2, description, copyright;
    int value1 = 0, value2 = 0;
    int major = 0, minor = 0, micro = 0;
    std::vector<wxString> image; // XPM lines, empty when the tool has no image
};

class CToolLibrary {
  public:
    static constexpr int kInterfaceVersion = 1000;

    struct InitArgs {
        wxString app_name;
        const char* const* icon_xpm = nullptr; // 16x16 three-colour icon
        wxString locale_name;
        wxString language_folder;
    };

    CToolLibrary() = default;
    ~CToolLibrary(); // terminates and unloads a loaded library
    CToolLibrary(const CToolLibrary&) = delete;
    CToolLibrary& operator=(const CToolLibrary&) = delete;

    // Loads the library (toolkit logging suppressed), resolves all six entry points, calls
    // tpn_init and enumerates the tools. False, with nothing loaded, when the file is missing, an
    // entry point is missing or tpn_init refuses.
    bool load(const wxString& path, const InitArgs& args);
    bool loaded() const { return lib_.IsLoaded(); }

    const std::vector<DllToolVersionInfo>& tools() const { return tools_; }
    // The index of the tool with this name, compared without case.
    std::optional<size_t> find(const wxString& name) const;

    // tpn_run(index, 0, as_main); null when not loaded or the index is out of range.
    void* run(size_t index, bool as_main);
    void post_init(void* main_window);
    void prepare_exit();
    // tpn_term, then unload. Does nothing when not loaded.
    void term();

  private:
    using InitFn = int (*)(int, const char16_t*, const char* const*, const char*, const char16_t*, int);
    using GetInfoFn = int (*)(int, ToolInfoBlock*);
    using RunFn = void* (*)(int, void*, int);
    using PostInitFn = void (*)(void*);
    using VoidFn = void (*)();

    wxDynamicLibrary lib_;
    InitFn init_ = nullptr;
    GetInfoFn getinfo_ = nullptr;
    RunFn run_ = nullptr;
    PostInitFn postinit_ = nullptr;
    VoidFn prepareexit_ = nullptr;
    VoidFn term_ = nullptr;
    std::vector<DllToolVersionInfo> tools_;
};

} // namespace tp::engine
