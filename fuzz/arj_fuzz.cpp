// Fuzzes the ARJ reader: headers and their CRCs, extended headers, names, the decoders of
// methods 1 to 4 on whatever data follows, and the integrity test.
#include "container_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::mount_and_walk(tp::fs::kArjClass, data, size, [](tp::fs::FSDriver* d) {
        tp::fs::FSTestReport report;
        d->cls->test(d, &report);
    });
    return 0;
}
