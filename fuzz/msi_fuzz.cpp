// Fuzzes the msi class: the first look at a compound file (header fields, the root entry's class),
// then, through the helper, libmsi's listing of the streams, reading each and the test.
#include "container_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::mount_and_walk(tp::fs::kMsiClass, data, size, [](tp::fs::FSDriver* d) {
        tp::fs::FSTestReport report;
        d->cls->test(d, &report);
    });
    return 0;
}
