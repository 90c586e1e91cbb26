// The status bar's description of the clipboard: its text, or the names of its formats.
#pragma once

#include <wx/string.h>

#include <optional>
#include <vector>

namespace tp::engine {

// One format the clipboard offers: a standard format number (0 when it is none of them) and the
// name it is registered under ("" when it has none).
struct ClipboardFormat {
    int standard = 0;
    wxString name;
};

// "<Empty>" (translated) without formats; the text cut to its first 100 characters in double
// quotes when there is text; otherwise the formats in the clipboard's order joined by commas, each
// by its registered name, else its standard name in angle brackets, formats with neither skipped
// and a name already given once not repeated.
// Finally every carriage return becomes "<CR>" and every line feed "<LF>".
wxString clipboard_description(const std::vector<ClipboardFormat>& formats,
                               const std::optional<wxString>& text);

// The name of a standard clipboard format ("bitmap", "Unicode text", ...), or "" for other numbers.
wxString standard_format_name(int format);

// The standard format a MIME type of this platform's clipboard stands for (0 when none): the
// formats the toolkit exchanges (text, images, file lists) and the few others with a clear match.
int standard_format_of_mime(const wxString& mime);

// True for the selection protocol's own targets (TARGETS, TIMESTAMP, MULTIPLE, ...), which are
// not formats of the content.
bool is_clipboard_protocol_target(const wxString& target);

} // namespace tp::engine
