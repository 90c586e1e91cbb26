// The mask of the selection commands (select group, deselect group). No window; any thread.
//
// `*` matches any run of characters, `?` any one character, a bracketed set such as [abc] one
// character of the set (ranges like a-z; a set that opens with ! or ^ is negated), and `\` or `/`
// takes the next character literally. The comparison ignores case. A name without a dot also
// matches as if it ended with a dot, so `*.*` matches every name and `*.` the names without an
// extension. Characters are code points of UTF-8; bytes that are not UTF-8 match `?` and `*`.
#pragma once

#include <string_view>

namespace tp::panes {

bool mask_match(std::string_view mask, std::string_view name);

} // namespace tp::panes
