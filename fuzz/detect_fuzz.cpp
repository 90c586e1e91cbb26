// Fuzzes content detection: the signature passes, the trial mounts of every enabled class and the
// recognised kinds that are not containers; a container found is then walked.
#include "container_fuzz.h"
#include "fs/containers/detect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tp::fs;
    FSDriver* memory = nullptr;
    FSFile* f = fuzz::input_file(data, size, &memory);
    if (f) {
        const int type = detect(f, registry());
        file_close(&f);
        const int id = class_of_type(type);
        if (id != kClassNone) fuzz::mount_and_walk(*registry_row(id).cls, data, size);
    }
    driver_release(&memory);
    return 0;
}
