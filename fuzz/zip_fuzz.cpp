// Fuzzes the zip reader: the end records, the central directory, names, local headers, inflating
// and decrypting entries (with a preset password), the listing and the integrity test.
#include "container_fuzz.h"
#include "fs/containers/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tp::fs::zip_set_preset_password("fuzz");
    fuzz::mount_and_walk(tp::fs::kZipClass, data, size, [](tp::fs::FSDriver* d) {
        std::vector<tp::fs::FSArchiveItem> items;
        d->cls->list_items(d, &items);
        tp::fs::FSTestReport report;
        d->cls->test(d, &report);
    });
    return 0;
}
