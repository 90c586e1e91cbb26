/*
 * Loads the tool library, checks its six entry points, initialises it and copies each tool's
 * description out of library-owned blocks; the helpers convert wxString to and from the fixed
 * UTF-16 fields and copy XPM images line by line.
 */
#include "engine/tool_library.h"

#include <wx/log.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace tp::engine {

namespace {

std::u16string to_utf16(const wxString& s) {
    std::u16string out;
    for (wxUniChar c : s) {
        char32_t cp = c.GetValue();
        // Code points above U+FFFF become a surrogate pair: U+1F600 gives 0xD83D, then 0xDC00 +
        // 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// A fixed field of at most 100 units; a field without its terminator ends at the field's end.
wxString from_utf16(const char16_t* field) {
    size_t n = 0;
    while (n < 100 && field[n]) ++n;
    std::u32string wide;
    for (size_t i = 0; i < n; ++i) {
        char32_t c = field[i];
        // A high surrogate followed by a low one joins back, so 0xD83D 0xDE00 gives 0x1F600; a
        // lone surrogate becomes U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && field[i + 1] >= 0xDC00 && field[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (field[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        wide += c;
    }
    wxString out;
    for (char32_t c : wide) out += wxUniChar(static_cast<wxUint32>(c));
    return out;
}

// The lines of an XPM image: the header "width height colours chars-per-pixel" says how many follow.
std::vector<wxString> xpm_lines(const char* const* xpm) {
    std::vector<wxString> out;
    if (!xpm || !xpm[0]) return out;
    int w = 0, h = 0, colours = 0, cpp = 0;
    // The header must give positive sizes with at most 1024 rows and 4096 colours; "16 16 3 1"
    // means 1 + 3 + 16 = 20 lines.
    if (std::sscanf(xpm[0], "%d %d %d %d", &w, &h, &colours, &cpp) != 4 || w <= 0 || h <= 0 || colours <= 0 ||
        h > 1024 || colours > 4096)
        return out;
    for (int i = 0; i < 1 + colours + h; ++i) {
        // A null line before the count is reached drops the whole image rather than keeping part
        // of it.
        if (!xpm[i]) return {};
        out.push_back(wxString::FromUTF8(xpm[i]));
    }
    return out;
}

} // namespace

CToolLibrary::~CToolLibrary() { term(); }

bool CToolLibrary::load(const wxString& path, const InitArgs& args) {
    wxLogNull quiet;
    if (!lib_.Load(path, wxDL_NOW | wxDL_QUIET)) return false;
    init_ = reinterpret_cast<InitFn>(lib_.GetSymbol("tpn_init"));
    term_ = reinterpret_cast<VoidFn>(lib_.GetSymbol("tpn_term"));
    prepareexit_ = reinterpret_cast<VoidFn>(lib_.GetSymbol("tpn_prepareexit"));
    postinit_ = reinterpret_cast<PostInitFn>(lib_.GetSymbol("tpn_postinit"));
    run_ = reinterpret_cast<RunFn>(lib_.GetSymbol("tpn_run"));
    getinfo_ = reinterpret_cast<GetInfoFn>(lib_.GetSymbol("tpn_getinfo"));
    // Any missing entry point unloads the library, so loaded() is false and no pointer is called.
    if (!init_ || !term_ || !prepareexit_ || !postinit_ || !run_ || !getinfo_) {
        lib_.Unload();
        return false;
    }
    // Kept as locals so the pointers passed to tpn_init stay valid through the call.
    const std::u16string app = to_utf16(args.app_name), folder = to_utf16(args.language_folder);
    const std::string locale = args.locale_name.utf8_string();
    if (init_(kInterfaceVersion, app.c_str(), args.icon_xpm, locale.c_str(), folder.c_str(), 0) == 0) {
        lib_.Unload();
        return false;
    }
    for (int index = 0;; ++index) {
        ToolInfoBlock block;
        // Zeroed on each pass so a field the library leaves unfilled reads as empty text, zero or
        // a null image.
        std::memset(&block, 0, sizeof block);
        if (getinfo_(index, &block) == 0) break;
        DllToolVersionInfo info;
        // The texts are copied because the library keeps ownership of the block's contents.
        info.name = from_utf16(block.name);
        info.text2 = from_utf16(block.text2);
        info.description = from_utf16(block.description);
        info.copyright = from_utf16(block.copyright);
        info.value1 = block.value1;
        info.value2 = block.value2;
        info.major = block.major;
        info.minor = block.minor;
        info.micro = block.micro;
        info.image = xpm_lines(block.image);
        tools_.push_back(std::move(info));
    }
    return true;
}

std::optional<size_t> CToolLibrary::find(const wxString& name) const {
    for (size_t i = 0; i < tools_.size(); ++i) {
        if (tools_[i].name.IsSameAs(name, false)) return i;
    }
    return std::nullopt;
}

// The function pointers are not reset on unload, so this and the calls below check loaded() first.
void* CToolLibrary::run(size_t index, bool as_main) {
    if (!loaded() || index >= tools_.size()) return nullptr;
    return run_(static_cast<int>(index), nullptr, as_main ? 1 : 0);
}

void CToolLibrary::post_init(void* main_window) {
    if (loaded()) postinit_(main_window);
}

void CToolLibrary::prepare_exit() {
    if (loaded()) prepareexit_();
}

void CToolLibrary::term() {
    if (!loaded()) return;
    // tpn_term runs before Unload because the function lives in the library's code.
    term_();
    tools_.clear();
    lib_.Unload();
}

} // namespace tp::engine
