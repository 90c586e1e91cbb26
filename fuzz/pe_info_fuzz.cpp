// Fuzzes the reader of Windows executable headers (link time and version resource) that the panes
// use for their Link time and Version columns.
#include "container_fuzz.h"

#include "panes/engine/pe_info.h"

using namespace tp::fs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FSDriver* memory = nullptr;
    FSFile* file = fuzz::input_file(data, size, &memory);
    if (file) {
        int64_t link_time = 0;
        std::string version;
        tp::panes::read_pe_info(file, &link_time, &version);
        file_close(&file);
    }
    driver_release(&memory);
    return 0;
}
