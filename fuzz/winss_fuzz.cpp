// Fuzzes the winss class: the first look at a compound file's header, then, through the helper,
// libgsf's storages and streams, reading each and the test.
#include "container_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::mount_and_walk(tp::fs::kWinssClass, data, size, [](tp::fs::FSDriver* d) {
        tp::fs::FSTestReport report;
        d->cls->test(d, &report);
    });
    return 0;
}
