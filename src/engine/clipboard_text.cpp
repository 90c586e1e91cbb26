/*
 * Maps clipboard formats between standard numbers, names and this platform's MIME targets, and
 * builds the status bar's clipboard line. A caller can turn each target into a standard number
 * with standard_format_of_mime, drop protocol targets with is_clipboard_protocol_target, and pass
 * the rest to clipboard_description, which names unnamed formats through kStandardNames.
 */
#include "engine/clipboard_text.h"

#include <wx/arrstr.h>

#include "engine/catalogue.h"

namespace tp::engine {

namespace {

struct StandardName {
    int format;
    const char* name;
};
// Searched in order with the first match winning. Several numbers share one name (1 and 129 are
// both "text"), which is why clipboard_description drops repeated names.
constexpr StandardName kStandardNames[] = {
    {2, "bitmap"},          {8, "DIB bitmap"},      {130, "DSP bitmap"}, {6, "TIFF bitmap"},
    {3, "metafile"},        {12, "Wave audio"},     {16, "locale ID"},   {14, "enh. metafile"},
    {131, "metafile"},      {142, "enh. metafile"}, {1, "text"},         {7, "OEM text"},
    {129, "text"},          {13, "Unicode text"},   {4, "SYLK"},         {5, "DIF"},
    {9, "color palette"},   {10, "pen data"},       {11, "RIFF audio"},  {15, "drag/drop"},
    {128, "owner-display"},
};

// How many characters of clipboard text the description quotes.
constexpr size_t kTextLength = 100;

} // namespace

wxString standard_format_name(int format) {
    for (const StandardName& s : kStandardNames) {
        if (s.format == format) return s.name;
    }
    return {};
}

int standard_format_of_mime(const wxString& mime) {
    const wxString m = mime.Lower();
    // The input is lowercased first, and the UTF-8 checks come before the generic "text/plain;"
    // prefix, so "Text/Plain;charset=UTF-8" gives 13, not 1.
    if (m == "utf8_string" || m.StartsWith("text/plain;charset=utf-8")) return 13;
    if (m == "string" || m == "text" || m == "text/plain" || m.StartsWith("text/plain;")) return 1;
    if (m == "image/png") return 2; // the toolkit's bitmap format on this platform
    if (m == "image/bmp" || m == "image/x-bmp" || m == "image/x-ms-bmp") return 8;
    if (m == "image/tiff") return 6;
    if (m == "image/x-wmf" || m == "image/wmf") return 3;
    if (m == "image/x-emf" || m == "image/emf") return 14;
    if (m == "audio/wav" || m == "audio/x-wav") return 12;
    if (m == "audio/x-riff") return 11;
    if (m == "text/uri-list" || m == "x-special/gnome-copied-files") return 15;
    return 0;
}

bool is_clipboard_protocol_target(const wxString& target) {
    static const char* const kProtocol[] = {"TARGETS",          "TIMESTAMP",        "MULTIPLE",
                                            "SAVE_TARGETS",     "DELETE",           "INSERT_PROPERTY",
                                            "INSERT_SELECTION", "CLIPBOARD_MANAGER"};
    for (const char* p : kProtocol) {
        if (target == p) return true;
    }
    return false;
}

wxString clipboard_description(const std::vector<ClipboardFormat>& formats,
                               const std::optional<wxString>& text) {
    wxString out;
    if (text) {
        // Left cuts longer text with no ellipsis: a 250-character text shows its first 100.
        out = "\"" + text->Left(kTextLength) + "\"";
    } else if (formats.empty()) {
        out = wxString::Format("<%s>", catalogue_text(kMsgEmpty));
    } else {
        wxArrayString names;
        for (const ClipboardFormat& f : formats) {
            wxString name = f.name;
            if (name.empty()) {
                const wxString standard = standard_format_name(f.standard);
                if (standard.empty()) continue;
                name = "<" + standard + ">";
            }
            // Several targets of this platform's clipboard can stand for one standard format.
            if (names.Index(name) == wxNOT_FOUND) names.Add(name);
        }
        // An escape character of 0 turns off escaping, so a comma inside a registered name is not
        // set apart from the separators.
        out = wxJoin(names, ',', 0);
    }
    // Replacing after the cut can make the result longer than 100 characters, since each CR
    // becomes four.
    out.Replace("\r", "<CR>");
    out.Replace("\n", "<LF>");
    return out;
}

} // namespace tp::engine
