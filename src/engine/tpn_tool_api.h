// The interface of a tool library ("tpn32.so" beside the executable): a shared object with six C
// entry points that adds tools (windows of its own) to the program. A tool library includes only
// this header (no toolkit).
//
//   int   tpn_init(int version /* 1000 */, const char16_t* app_name, const char* const* icon_xpm,
//                  const char* locale_name, const char16_t* language_folder, int reserved /* 0 */);
//         non-zero when the library is ready
//   int   tpn_getinfo(int index, ToolInfoBlock* info);   fills `info`, 0 past the last tool
//   void* tpn_run(int index, void* parent /* 0 */, int as_main);  the tool's window (GtkWidget*) or 0
//   void  tpn_postinit(void* main_window);               the main frame's GtkWidget*
//   void  tpn_prepareexit(void);
//   void  tpn_term(void);
// Texts are NUL-terminated UTF-16; the library keeps ownership of everything it hands out. All
// calls come from the program's user-interface thread.
#pragma once

#include <cstdint>

namespace tp::engine {

// Filled by tpn_getinfo. Natural x86-64 alignment: the image pointer sits at offset 816.
struct ToolInfoBlock {
    int32_t reserved;   // not read
    int32_t value1;     // kept with the tool
    char16_t name[100]; // also the name the "run" switch matches
    char16_t text2[100];
    char16_t description[100];
    char16_t copyright[100];
    int32_t value2;
    const char* const* image; // XPM text lines, or null
    int32_t major;
    int32_t minor;
    int32_t micro;
};

} // namespace tp::engine
