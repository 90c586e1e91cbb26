// The numbered string catalogues: every text the program composes in code is an entry here.
//
// An entry is English source text, translated through the active wxTranslations catalogues
// ("tpn" and the toolkit's). It may carry context markers in braces ("{tb dp}Help|...") that tell
// translators apart equal words and never reach the screen, and it may be a list of elements
// separated by '|' that callers pick by position (list_element). Other code cites entries by their
// number ("message 323"). All functions are for the user-interface thread (wxTranslations is not
// locked).
#pragma once

#include <wx/string.h>

#include "engine/catalogue_ids.h"

namespace tp::engine {

// Program catalogue: identifiers 1 to 345. An identifier that is not in the table gives the
// fallback text "Brightness".
inline constexpr int kCatalogueFirst = 1;
inline constexpr int kCatalogueLast = 345;

// Get text: the entry translated, its context markers removed and, unless keep_mnemonics,
// its '&' mnemonics and a tab-separated accelerator removed too (menus and buttons keep them).
wxString catalogue_text(int id, bool keep_mnemonics = false);

// The untranslated source text of an entry (with its markers), as translators see it.
const char* catalogue_source(int id);

// Library catalogue: identifiers 1 to 33, same rules; the fallback is the empty text.
wxString library_text(int id, bool keep_mnemonics = false);
const char* library_source(int id);

// The program's fixed label of a standard command identifier (wxID_OPEN "&Open...", ...),
// translated, mnemonics kept; empty when the identifier has no label of its own.
wxString stock_label(int standard_id);

// Any source text marked for translation elsewhere (key names, ...) treated like an entry:
// translated, markers removed, menu codes stripped unless keep_mnemonics.
wxString translate_text(const char* source, bool keep_mnemonics = false);

// Get list element: element `index` of `text` split at every `separator`. Empty elements are
// real elements, except those after the last non-empty one; an index at or past the element
// count gives the empty text.
wxString list_element(const wxString& text, size_t index, wxChar separator = '|');

// Removes every "{...}" marker (a '{' up to the first '}' after it), wherever it stands.
wxString remove_context_markers(const wxString& text);

// Removes single '&' mnemonics (a doubled "&&" stays as one '&') and cuts at the first tab.
wxString strip_menu_codes(const wxString& text);

} // namespace tp::engine
