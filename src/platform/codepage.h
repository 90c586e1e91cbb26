// Text encodings of the data the program reads from DOS and Windows formats.
//
// Inside the program every text is UTF-8. Names coming from archives and images made on
// other systems are decoded here: "OEM" is code page 437, "ANSI" is Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace tp::platform {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Each byte decoded through the table of the code page; the result is UTF-8.
std::string cp437_to_utf8(std::string_view bytes);
std::string cp1252_to_utf8(std::string_view bytes);

// Appends the UTF-8 form of one code point (replacement character for invalid values).
void append_utf8(std::string& out, char32_t cp);

// Encodes UTF-8 text into a code page; characters the page cannot hold become '_'.
std::string utf8_to_cp437(std::string_view utf8);
std::string utf8_to_cp1252(std::string_view utf8);

// Decodes one code point from UTF-8 at pos (advancing pos); invalid bytes yield U+FFFD and advance by one.
char32_t next_code_point(std::string_view utf8, size_t& pos);

} // namespace tp::platform
