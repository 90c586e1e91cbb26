// Fuzzes the ISO 9660 reader: the descriptor search and geometry, the sessions, the El Torito
// catalogue, the directory tree, and reading every file (through both the Joliet and the ISO 9660
// trees).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fs/iso/iso_image.h"

using namespace tp::fs;

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

size_t input_read(void*, void* handle, void* buf, size_t n) {
    auto* in = static_cast<Input*>(handle);
    size_t k = in->pos >= in->size ? 0 : std::min(n, in->size - in->pos);
    std::memcpy(buf, in->data + in->pos, k);
    in->pos += k;
    return k;
}

int input_seek(void*, void* handle, int64_t offset, int origin) {
    auto* in = static_cast<Input*>(handle);
    int64_t base = origin == kSeekSet ? 0 : origin == kSeekCur ? int64_t(in->pos) : int64_t(in->size);
    if (base + offset < 0) return -1;
    in->pos = size_t(base + offset);
    return 0;
}

int64_t input_tell(void*, void* handle) {
    return int64_t(static_cast<Input*>(handle)->pos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FSIoFuncs io;
    io.read = input_read;
    io.seek = input_seek;
    io.tell = input_tell;
    for (bool joliet : {true, false}) {
        Input in{data, size};
        auto image = iso::IsoImage::open(io, &in, joliet);
        if (!image) return 0;
        image->build_tree(true);
        image->info_lines();
        image->volume_bytes();
        const FSEntryTree& tree = image->tree();
        tree.stats();
        char buf[8192];
        for (int32_t i = 0; i < int32_t(tree.size()); ++i) {
            iso::IsoImage::Reader reader(image.get(), i);
            // Declared sizes may be far beyond the input: a read that fails ends the file.
            for (int64_t done = 0; done < (int64_t(1) << 22);) {
                int64_t n = reader.read(buf, sizeof buf);
                if (n <= 0) break;
                done += n;
            }
        }
    }
    return 0;
}
