/*
 * Checks the 128-byte AMSDOS header by its checksum and turns a valid one into labelled display
 * lines. amsdos_info_lines calls amsdos_header_type first, so nothing is described unless the
 * checksum holds. The helpers decode the little-endian fields, the space-padded name bytes and the
 * '|'-separated label list.
 */
#include "fs/cpm/amsdos.h"

#include <strings.h>

namespace tp::fs::cpm {

namespace {

// Little-endian: the bytes 0x34, 0x12 give 0x1234.
unsigned le16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// NAME.EXT from the eleven 7-bit name bytes; padding (spaces, NULs) is dropped and control
// characters shown as '_' so that the text is safe to display.
std::string header_name(const uint8_t* h) {
    // Takes count bytes from offset from, each masked to 7 bits. Trailing spaces and NULs are
    // trimmed first, then any NUL left inside becomes '_', so "AB\0C    " gives "AB_C".
    auto part = [&](int from, int count) {
        std::string s;
        for (int i = 0; i < count; ++i) {
            char c = char(h[from + i] & 0x7F);
            s += c < 32 && c != 0 ? '_' : c;
        }
        while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
        for (char& c : s)
            if (c == 0) c = '_';
        return s;
    };
    std::string base = part(1, 8), ext = part(9, 3);
    return ext.empty() ? base : base + "." + ext;
}

std::vector<std::string> split_labels(const std::string& labels) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t bar = labels.find('|', start);
        out.push_back(labels.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // Missing labels become empty strings and any beyond the fourth are dropped, so label[0] to
    // label[3] can always be indexed.
    out.resize(4);
    return out;
}

} // namespace

int amsdos_header_type(const uint8_t* data, size_t size) {
    if (!data || size < kAmsdosHeaderSize) return -1;
    unsigned sum = 0;
    // 67 bytes of at most 255 cannot overflow the sum; only its low 16 bits are compared.
    for (int i = 0; i <= 66; ++i) sum += data[i];
    unsigned checksum = le16(data + 67);
    if (le16(data + 64) == 0 || checksum == 0 || checksum != (sum & 0xFFFF)) return -1;
    return data[18];
}

std::vector<std::string> amsdos_info_lines(const uint8_t* header, size_t size, const std::string& file_name,
                                           int64_t file_size, const std::string& labels) {
    std::vector<std::string> lines;
    int type = amsdos_header_type(header, size);
    if (type < 0) return lines;
    std::vector<std::string> label = split_labels(labels);

    std::string kind = "Amsdos";
    if (type == kAmsdosBasic) kind += "/Basic";
    if (type == kAmsdosBasicProtected) kind += "/Basic (protected)";
    lines.push_back(label[0] + ":\t" + kind);

    std::string name = header_name(header);
    if (strcasecmp(name.c_str(), file_name.c_str()) != 0) {
        // A non-zero byte 0 is shown as a prefix, as in 3:GAME.BAS.
        std::string shown = header[0] ? std::to_string(header[0]) + ":" + name : name;
        lines.push_back(label[1] + ":\t" + shown);
    }
    lines.push_back(label[2] + ":\t" + std::to_string(le16(header + 24)));

    std::string on_disk = label[3] + ":\t" + std::to_string(file_size);
    // Rounded up to whole KiB: 1500 bytes show as (2K).
    if (file_size <= 0xF9C00) on_disk += " (" + std::to_string((file_size + 1023) / 1024) + "K)";
    lines.push_back(on_disk);
    return lines;
}

} // namespace tp::fs::cpm
