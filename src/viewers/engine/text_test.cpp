#include "viewers/engine/text_test.h"

#include <cstring>

namespace tp::viewers {

bool is_utf16le(const uint8_t* data, size_t size, bool truncated) {
    if (size % 2 != 0) {
        if (!truncated) return false;
        --size;
    }
    for (size_t i = 0; i < size; i += 2) {
        const unsigned unit = data[i] | (data[i + 1] << 8);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 2 >= size) return truncated;
            const unsigned next = data[i + 2] | (data[i + 3] << 8);
            if (next < 0xDC00 || next > 0xDFFF) return false;
            i += 2;
        }
    }
    return true;
}

bool is_text_block(const uint8_t* data, size_t size) {
    if (size == 0) return true;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE && is_utf16le(data + 2, size - 2, size == kTextTestBlock))
        return true;
    const void* zero = std::memchr(data, 0, size);
    if (!zero) return true;
    // A single terminating 0 of a short file (a text saved with its string end).
    return size < kTextTestBlock && static_cast<const uint8_t*>(zero) == data + size - 1;
}

bool text_test(wxInputStream& in) {
    if (in.SeekI(0) == wxInvalidOffset && in.TellI() != 0) return false;
    uint8_t block[kTextTestBlock];
    in.Read(block, sizeof block);
    const size_t n = in.LastRead();
    const bool failed = in.GetLastError() != wxSTREAM_NO_ERROR && in.GetLastError() != wxSTREAM_EOF;
    in.Reset();
    in.SeekI(0);
    return !failed && is_text_block(block, n);
}

} // namespace tp::viewers
