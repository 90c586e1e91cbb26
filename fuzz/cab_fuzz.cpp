// Fuzzes the cab class: the first look at a cabinet's header, then, through the helper,
// libmspack's listing, the extraction of each member (a damaged one resets the decompressor) and
// the test of the data blocks' checksums.
#include "container_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::mount_and_walk(tp::fs::kCabClass, data, size, [](tp::fs::FSDriver* d) {
        tp::fs::FSTestReport report;
        d->cls->test(d, &report);
    });
    return 0;
}
