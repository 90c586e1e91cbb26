// Fuzzes what the plug-in loader reads from a plug-in: the 8-bit and wide header records (names
// that need not end, DOS times, sizes) and the conversions of names between UTF-8 and UTF-16.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "fs/containers/wcx_plugin.h"

namespace {

template <class Record> void from_bytes(const uint8_t* data, size_t size) {
    Record r{};
    std::memcpy(&r, data, std::min(size, sizeof r));
    r.cmt_buf = nullptr;
    tp::fs::wcx_entry_from_header(r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    from_bytes<WcxHeaderData>(data, size);
    from_bytes<WcxHeaderDataW>(data, size);

    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    tp::fs::wcx_utf16_to_utf8(units.c_str(), units.size());

    // Valid UTF-8 survives the way to UTF-16 and back unchanged.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::u16string wide;
    if (tp::fs::wcx_utf8_to_utf16(text, &wide) && text.find('\0') == std::string::npos &&
        tp::fs::wcx_utf16_to_utf8(wide.c_str(), wide.size()) != text)
        __builtin_trap();
    return 0;
}
