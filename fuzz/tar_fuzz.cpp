// Fuzzes the tar reader: header checks, octal and base-256 numbers, GNU long names, pax records,
// links, reading members, and the integrity test.
#include "container_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::mount_and_walk(tp::fs::kTarClass, data, size, [](tp::fs::FSDriver* d) {
        tp::fs::FSTestReport report;
        d->cls->test(d, &report);
    });
    return 0;
}
