// A small Windows program image for tests that read program headers: a PE32 image with one
// section ".rsrc" holding (optionally) a version resource of file version 1.2.3.4, link time
// 1600000000.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace tp::test {

namespace pe_detail {
inline void put16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
inline void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace pe_detail

inline std::string make_pe(bool with_version) {
    std::string s(0x300, '\0');
    s[0] = 'M';
    s[1] = 'Z';
    pe_detail::put32(s, 0x3C, 0x40);
    std::memcpy(&s[0x40], "PE\0\0", 4);
    pe_detail::put16(s, 0x44, 0x14C);      // machine
    pe_detail::put16(s, 0x46, 1);          // sections
    pe_detail::put32(s, 0x48, 1600000000); // link time
    pe_detail::put16(s, 0x54, 224);        // optional header size
    const size_t opt = 0x58;
    pe_detail::put16(s, opt, 0x10B);
    if (with_version) {
        pe_detail::put32(s, opt + 96 + 16, 0x1000); // resource directory
        pe_detail::put32(s, opt + 96 + 20, 0x100);
    }
    const size_t sec = opt + 224;
    std::memcpy(&s[sec], ".rsrc", 5);
    pe_detail::put32(s, sec + 8, 0x100);   // virtual size
    pe_detail::put32(s, sec + 12, 0x1000); // virtual address
    pe_detail::put32(s, sec + 16, 0x100);  // raw size
    pe_detail::put32(s, sec + 20, 0x200);  // raw offset
    const size_t r = 0x200;
    pe_detail::put16(s, r + 14, 1);
    pe_detail::put32(s, r + 16, 16);
    pe_detail::put32(s, r + 20, 0x80000018);
    pe_detail::put16(s, r + 0x18 + 14, 1);
    pe_detail::put32(s, r + 0x18 + 16, 1);
    pe_detail::put32(s, r + 0x18 + 20, 0x80000030);
    pe_detail::put16(s, r + 0x30 + 14, 1);
    pe_detail::put32(s, r + 0x30 + 16, 0x409);
    pe_detail::put32(s, r + 0x30 + 20, 0x48);
    pe_detail::put32(s, r + 0x48, 0x1058);
    pe_detail::put32(s, r + 0x4C, 0x60);
    pe_detail::put32(s, r + 0x58 + 40, 0xFEEF04BD);
    pe_detail::put32(s, r + 0x58 + 48, 0x00010002);
    pe_detail::put32(s, r + 0x58 + 52, 0x00030004);
    return s;
}

} // namespace tp::test
