#include "viewers/engine/hex_dump.h"

#include <cerrno>
#include <memory>

#include "platform/replacing_file.h"
#include "viewers/engine/hex_line.h"

namespace tp::viewers {

namespace {

constexpr size_t kPiece = 1024 * 1024; // a multiple of 16: lines never span two pieces
// The text of one piece: each line is at most kHexLineMax characters and CR LF.
constexpr size_t kTextRoom = kPiece / kHexBytesPerLine * (kHexLineMax + 2);

} // namespace

int hex_dump(HexSource& source, const std::string& target, const HexDumpProgress& progress) {
    platform::ReplacingFile out;
    if (out.open(target) != 0) return -1;
    std::unique_ptr<unsigned char[]> in(new unsigned char[kPiece]);
    std::unique_ptr<char[]> text(new char[kTextRoom]);
    uint64_t offset = 0;
    for (;;) {
        const int64_t got = source.read_at(offset, in.get(), kPiece);
        if (got < 0) {
            if (errno == 0) errno = EIO;
            return -1; // `out` removes what was written
        }
        if (got == 0) break;
        char* p = text.get();
        for (size_t at = 0; at < static_cast<size_t>(got); at += kHexBytesPerLine) {
            const size_t n = std::min<size_t>(kHexBytesPerLine, static_cast<size_t>(got) - at);
            p += format_hex_line(offset + at, in.get() + at, n, p);
            *p++ = '\r';
            *p++ = '\n';
        }
        if (out.write(text.get(), static_cast<size_t>(p - text.get())) != 0) return -1;
        offset += static_cast<uint64_t>(got);
        if (progress && !progress(offset)) {
            errno = ECANCELED;
            return -1;
        }
        if (static_cast<size_t>(got) < kPiece) break; // read_at reads on to the end
    }
    return out.commit();
}

} // namespace tp::viewers
