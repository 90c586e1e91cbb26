// Fuzzes the reading of FTP folder listings: every line of the input through the LIST forms and
// through MLSD, as a server's listing would arrive.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fs/ftp_listing.h"

using namespace tp::fs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    while (!all.empty()) {
        size_t nl = all.find('\n');
        std::string_view line = all.substr(0, nl);
        all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
        FtpListEntry e;
        if (parse_list_line(line, 1700000000, &e) && e.name.size() > kFtpNameMax) __builtin_trap();
        if (parse_mlsd_line(line, &e) && e.name.size() > kFtpNameMax) __builtin_trap();
    }
    return 0;
}
