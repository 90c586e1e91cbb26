// Fuzzes the DSK image loader and the CP/M directory reader, then reads every file, writes one,
// renames and removes, and loads the saved image again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/cpm/cpm_fs.h"

using namespace tp::fs::cpm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto image = DskImage::load(std::vector<uint8_t>(data, data + size));
    if (!image) return 0;
    CpmFs fs(std::move(image), false);
    std::vector<uint8_t> buf(4096);
    for (auto& f : fs.files()) {
        CpmReader reader(fs, *f);
        for (int64_t pos = 0;;) {
            int64_t n = reader.read(pos, buf.data(), buf.size());
            if (n <= 0) break;
            pos += n;
        }
    }
    fs.info_lines(true, false);
    fs.info_lines(false, true);
    fs.free_bytes();
    if (CpmFile* f = fs.create("3/FUZZ.BIN", 1)) {
        CpmWriter writer(fs, *f);
        writer.write(data, size < 40000 ? size : 40000);
        writer.finish();
    }
    if (!fs.files().empty()) {
        const std::string name = fs.files().back()->listed_name();
        fs.rename(name, "0/RENAMED");
        fs.set_attr("RENAMED", 6);
        fs.remove("RENAMED");
    }
    auto again = DskImage::load(fs.image().save_extended("fuzz"));
    if (again) CpmFs reread(std::move(again), true);
    return 0;
}
