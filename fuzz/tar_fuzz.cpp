// Fuzzes the tar reader: header checks, octal and base-256 numbers, GNU long names, pax records,
// links, and reading members.
#include "container_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::mount_and_walk(tp::fs::kTarClass, data, size);
    return 0;
}
