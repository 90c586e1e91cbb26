// What the quick view's text panel shows for a file: the start of the file as text or as hex
// lines, sized to the panel's grid of character cells.
//
// Content that passes the text test (text_test.h; an empty read is not text here) is read from
// the start line by line, at most `columns` characters to a row (a longer line goes on in the next
// row); a line ends at LF, CR or CR LF. A file that begins with FF FE is read as UTF-16LE, other
// bytes as UTF-8 (a byte that is no part of a valid sequence is one character); the byte 0x1A
// ends the text. It stops after `rows` rows. Other content shows `rows` hex lines (hex_line.h).
// Rows are joined with CR LF. In the result every character above 126, every "`" and every NUL
// is "."; line ends at the very end are cut. The result is plain ASCII.
//
// Only what the grid shows is read, in blocks of kQuickBlock bytes: never more than one block
// beyond it, whatever the file's size.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string>

#include "viewers/engine/hex_source.h"

namespace tp::viewers {

inline constexpr size_t kQuickBlock = 4096;

// The text for a grid of `rows` by `columns` cells, reading `source` from its first byte. A read
// error ends the content where it happened. Nothing is read for an empty grid.
std::string quick_text_fill(HexSource& source, int rows, int columns);

// The item kinds of the quick view.
enum QuickKind : int { kQuickFolder = 1, kQuickFile = 2, kQuickEmpty = 3, kQuickLocked = 4 };

// The quick view's line about an item of a kind (message 70: "\"%s\" is a directory",
// "<\"%s\" is empty>", "<\"%s\" is locked>"), with its name.
wxString quick_item_message(int kind, const wxString& name);

} // namespace tp::viewers
