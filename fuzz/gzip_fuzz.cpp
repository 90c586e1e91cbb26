// Fuzzes the gzip member: the header (name, extra field, comment), inflating one member or several
// in a row, and the local copy's rules.
#include "container_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::mount_and_walk(tp::fs::kGzipClass, data, size);
    return 0;
}
