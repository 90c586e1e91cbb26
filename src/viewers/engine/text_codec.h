// Text file contents and the text the viewer shows, both ways.
//
// Decoding: UTF-16LE after an FF FE mark when the caller asks for it (lone surrogates and an odd
// last byte become U+FFFD); otherwise UTF-8 when the bytes are valid UTF-8, else Windows-1252,
// whose five unassigned bytes (81, 8D, 8F, 90, 9D) become U+0081.. so that every byte comes back
// when the text is encoded again. A 0 byte is shown as U+2400 ("␀"): the toolkit's text control
// ends its text at a 0, and a text that held one cannot be written back as it was, so the
// decoded text says so (`has_nul`) and the viewer keeps it read-only.
//
// Encoding writes the text in the encoding it was read in; a text read from UTF-16 is written as
// UTF-8, and a Windows-1252 text that gained characters that code page cannot hold is written as
// UTF-8 too (nothing is dropped), which the result reports.
#pragma once

#include <wx/string.h>

#include <string>

namespace tp::viewers {

enum class TextEncoding { Utf8, Windows1252, Utf16le };

inline constexpr wchar_t kNulShown = 0x2400;

struct DecodedText {
    wxString text;
    TextEncoding encoding = TextEncoding::Utf8;
    bool has_nul = false;
};

// Whether the bytes start with the UTF-16LE mark FF FE.
bool has_utf16_mark(const std::string& bytes);
bool is_valid_utf8(const char* data, size_t size);

// `utf16`: the bytes start with FF FE and the user chose to convert them.
DecodedText decode_text(const std::string& bytes, bool utf16);

struct EncodedText {
    std::string bytes;
    TextEncoding encoding = TextEncoding::Utf8; // what was written
};
EncodedText encode_text(const wxString& text, TextEncoding read_as);

// Windows-1252 one byte at a time, and back (-1: the character has no byte).
wchar_t windows1252_char(unsigned char byte);
int windows1252_byte(wchar_t c);

} // namespace tp::viewers
