// The text test: whether a file may be offered to the text viewer. It looks at the first block
// of up to 1024 bytes: an empty block is text; a block starting with FF FE is text when the bytes
// after the mark are valid UTF-16LE; any other block is text when it holds no 0 byte, except that
// a 0 byte may be the very last byte of a file shorter than a block.
#pragma once

#include <wx/stream.h>

#include <cstddef>
#include <cstdint>

namespace tp::viewers {

inline constexpr size_t kTextTestBlock = 1024;

// Valid UTF-16LE: byte pairs without lone surrogates. `truncated`: more bytes follow the block,
// so a pair or a surrogate pair cut at its end is accepted.
bool is_utf16le(const uint8_t* data, size_t size, bool truncated);

// The test on a block as read from the file's start (size at most kTextTestBlock).
bool is_text_block(const uint8_t* data, size_t size);

// The test on a stream: seeks to the start, reads one block, seeks back to the start. A stream
// that cannot be read counts as not text.
bool text_test(wxInputStream& in);

} // namespace tp::viewers
