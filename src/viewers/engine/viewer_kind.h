// The built-in viewer kinds, in their stored order (the index is kept in candidates and settings),
// with their display names and the long names made from them ("%s viewer", "%s Editor", ...).
// Texts are translated: user-interface thread only.
#pragma once

#include <wx/string.h>

namespace tp::viewers {

enum class ViewerKind : int { Image, Vector, Text, Hex, Database, Media, WCL, HTML, XRC, Archive };
inline constexpr int kViewerKindCount = 10;

// The display name ("&Hex"); with `strip` its mnemonic removed.
wxString kind_display_name(ViewerKind kind, bool strip = true);
// "%s viewer" or "%s editor" by the kind's name form; `capital`: "%s Viewer" / "%s Editor".
wxString kind_long_name(ViewerKind kind, bool capital);
// The document type name of the kind's template: always the capitalised viewer form ("Text
// Viewer").
wxString kind_type_name(ViewerKind kind);

} // namespace tp::viewers
