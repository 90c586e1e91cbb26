// Fuzzes the RAR header walk of the rar class: marker search, RAR 4 blocks, RAR 5 headers and
// their variable-length numbers.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fs/containers/rar_headers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tp::fs::rar_scan_headers([&](int64_t pos, void* buf, size_t n) -> size_t {
        if (pos < 0 || static_cast<uint64_t>(pos) >= size) return 0;
        const size_t k = std::min(n, size - static_cast<size_t>(pos));
        std::memcpy(buf, data + pos, k);
        return k;
    });
    return 0;
}
