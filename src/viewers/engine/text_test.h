// The text test: whether the first block of a file may be shown as text.
//
// The block (the first kTextTestBlock bytes, fewer when the file is shorter) is text when it
// begins with FF FE and the rest is UTF-16LE, or when it holds no byte 0 (a 0 is let pass as the
// very last byte of a file shorter than the block). Whether an empty file counts as text depends
// on the asker: the viewers offer it to the text viewer, the quick view shows it as not text.
#pragma once

#include <cstddef>

namespace tp::viewers {

inline constexpr size_t kTextTestBlock = 1024;

// `data` holds the first `n` bytes of the file (n < kTextTestBlock: the whole file).
bool is_text_block(const unsigned char* data, size_t n, bool empty_is_text);

// The bytes are UTF-16LE: an even count (an odd one only when `cut`, the block ending inside the
// file), every surrogate in a pair (a high one may end a cut block).
bool is_utf16le(const unsigned char* data, size_t n, bool cut);

} // namespace tp::viewers
