// hex and hexdump: the hex viewer's lines and its Save As, for scripts and for checking the
// viewer's format without a display.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/tpfs.h"
#include "fs/driver_calls.h"
#include "viewers/engine/hex_dump.h"
#include "viewers/engine/hex_line.h"
#include "viewers/engine/hex_lines.h"

namespace tp::cli {

using namespace tp::fs;

namespace {

// Opens the file an argument names for reading, reporting a failure.
FSFile* open_for_reading(Tpfs& t, const std::string& arg) {
    Place p;
    if (find_place_or_report(t, arg, PlaceKind::Existing, &p) != 0) return nullptr;
    // A folder is refused with EISDIR, since only files are opened for their bytes.
    if (p.is_folder()) {
        report(arg, EISDIR);
        return nullptr;
    }
    FSFile* f = driver_open_file(p.loc.driver, p.inner(), kOpenRead, nullptr);
    if (!f) report(arg, errno);
    return f;
}

bool parse_count(const std::string& text, uint64_t* out) {
    // Only digits are accepted, so a sign or a space is refused before strtoull could wrap "-1" to
    // the largest value. A number too large for 64 bits sets errno and fails.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    *out = std::strtoull(text.c_str(), &end, 10);
    return errno == 0;
}

} // namespace

int cmd_hex(Tpfs& t, const std::vector<std::string>& args) {
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "", {}, &letters, &longs, &operands)) return kExitUsage;
    // Without the optional operands, output starts at the first line and has no line limit.
    uint64_t offset = 0, count = UINT64_MAX;
    if (operands.empty() || operands.size() > 3 ||
        (operands.size() > 1 && !viewers::parse_hex_address(operands[1], &offset)) ||
        (operands.size() > 2 && !parse_count(operands[2], &count))) {
        std::fputs("usage: tpfs hex PATH [HEXOFFSET [LINES]]\n", stderr);
        return kExitUsage;
    }
    FSFile* f = open_for_reading(t, operands[0]);
    if (!f) return kExitFailure;
    viewers::HexLines lines(viewers::file_hex_source(f, true));
    if (lines.error() != 0) {
        report(operands[0], lines.error());
        return kExitFailure;
    }
    std::string text;
    // The offset is rounded down to the line that holds it. count then limits how many lines
    // follow, and the file's line count ends the loop first when it is smaller.
    for (uint64_t i = offset / viewers::kHexBytesPerLine; i < lines.line_count() && count > 0; ++i, --count) {
        if (!lines.line(i, &text)) {
            report(operands[0], lines.error());
            return kExitFailure;
        }
        if (text.empty()) break; // the file is shorter than it was
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return kExitOk;
}

int cmd_hexdump(Tpfs& t, const std::vector<std::string>& args) {
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "", {}, &letters, &longs, &operands)) return kExitUsage;
    if (operands.size() != 2) {
        std::fputs("usage: tpfs hexdump PATH OUT\n", stderr);
        return kExitUsage;
    }
    FSFile* f = open_for_reading(t, operands[0]);
    if (!f) return kExitFailure;
    std::unique_ptr<viewers::HexSource> source = viewers::file_hex_source(f, true);
    // The output path is made absolute against the current folder.
    const std::string out = absolute_path(operands[1]);
    catch_interrupt();
    // The dump stops as soon as Ctrl+C is caught, because the callback then answers false.
    const int rc = viewers::hex_dump(*source, out, [](uint64_t) { return !interrupted(); });
    // errno is read here because release_interrupt may change it.
    const int error = errno;
    release_interrupt();
    if (rc != 0) {
        report("cannot dump '" + operands[0] + "' to '" + operands[1] + "'", error);
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace tp::cli
