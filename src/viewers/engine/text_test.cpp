/*
 * Decides whether a file's first block may be shown as text. is_text_block caps the block at
 * kTextTestBlock bytes and accepts an FF FE mark followed by valid UTF-16LE. Otherwise it accepts
 * a block with no 0 byte. Both checks use `cut`, which is true when the block may end inside the
 * file.
 */
#include "viewers/engine/text_test.h"

#include <cstring>

namespace tp::viewers {

bool is_utf16le(const unsigned char* data, size_t n, bool cut) {
    if (n % 2 != 0 && !cut) return false;
    const size_t units = n / 2;
    for (size_t i = 0; i < units; ++i) {
        // Little-endian unit: bytes 01 D8 make 0xD801, a high surrogate.
        const unsigned u = data[2 * i] | data[2 * i + 1] << 8;
        if (u >= 0xDC00 && u <= 0xDFFF) return false; // a low surrogate without its high one
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == units) return cut;
            const unsigned next = data[2 * i + 2] | data[2 * i + 3] << 8;
            if (next < 0xDC00 || next > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

bool is_text_block(const unsigned char* data, size_t n, bool empty_is_text) {
    if (n > kTextTestBlock) n = kTextTestBlock;
    if (n == 0) return empty_is_text;
    // A block as long as kTextTestBlock may stop mid-file, so is_utf16le is lenient at its end and
    // a trailing 0 is not excused.
    const bool cut = n == kTextTestBlock;
    if (n >= 2 && data[0] == 0xFF && data[1] == 0xFE && is_utf16le(data + 2, n - 2, cut)) return true;
    const void* zero = std::memchr(data, 0, n);
    return zero == nullptr || (!cut && zero == data + n - 1);
}

} // namespace tp::viewers
