// The link time and version of Windows executables, from a small image made here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fs/classes.h"
#include "fs/fs_handles.h"
#include "panes/pe_info.h"
#include "support/test_env.h"

using namespace tp::panes;

namespace {

void put16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A PE32 image with one section ".rsrc" holding a version resource of file version 1.2.3.4.
std::string make_pe(bool with_version) {
    std::string s(0x300, '\0');
    s[0] = 'M';
    s[1] = 'Z';
    put32(s, 0x3C, 0x40);
    std::memcpy(&s[0x40], "PE\0\0", 4);
    put16(s, 0x44, 0x14C);      // machine
    put16(s, 0x46, 1);          // sections
    put32(s, 0x48, 1600000000); // link time
    put16(s, 0x54, 224);        // optional header size
    const size_t opt = 0x58;
    put16(s, opt, 0x10B);
    if (with_version) {
        put32(s, opt + 96 + 16, 0x1000); // resource directory
        put32(s, opt + 96 + 20, 0x100);
    }
    const size_t sec = opt + 224;
    std::memcpy(&s[sec], ".rsrc", 5);
    put32(s, sec + 8, 0x100);   // virtual size
    put32(s, sec + 12, 0x1000); // virtual address
    put32(s, sec + 16, 0x100);  // raw size
    put32(s, sec + 20, 0x200);  // raw offset
    const size_t r = 0x200;
    put16(s, r + 14, 1);
    put32(s, r + 16, 16);
    put32(s, r + 20, 0x80000018);
    put16(s, r + 0x18 + 14, 1);
    put32(s, r + 0x18 + 16, 1);
    put32(s, r + 0x18 + 20, 0x80000030);
    put16(s, r + 0x30 + 14, 1);
    put32(s, r + 0x30 + 16, 0x409);
    put32(s, r + 0x30 + 20, 0x48);
    put32(s, r + 0x48, 0x1058);
    put32(s, r + 0x4C, 0x60);
    put32(s, r + 0x58 + 40, 0xFEEF04BD);
    put32(s, r + 0x58 + 48, 0x00010002);
    put32(s, r + 0x58 + 52, 0x00030004);
    return s;
}

struct Result {
    bool pe = false;
    int64_t link_time = 0;
    std::string version;
};

Result read(const std::string& bytes) {
    tp::test::TempDir dir;
    tp::test::write_file(dir / "x.exe", bytes);
    tp::fs::CFileSystem host;
    tp::fs::CFSFile f;
    Result r;
    if (host.mount(nullptr, &tp::fs::kHostClass, dir.str(), nullptr, tp::fs::kOpenProbe) &&
        f.open(host.get(), "x.exe", tp::fs::kOpenRead))
        r.pe = read_pe_info(f.get(), &r.link_time, &r.version);
    return r;
}

} // namespace

TEST(PanePe, LinkTimeAndVersion) {
    const Result full = read(make_pe(true));
    EXPECT_TRUE(full.pe);
    EXPECT_EQ(full.link_time, 1600000000);
    EXPECT_EQ(full.version, "1.2.3.4");
    const Result bare = read(make_pe(false));
    EXPECT_TRUE(bare.pe);
    EXPECT_EQ(bare.version, "");
    EXPECT_FALSE(read("MZ not really").pe);
    EXPECT_FALSE(read("#!/bin/sh\n").pe);
    // Truncated images answer what they can and never read past the end.
    const std::string image = make_pe(true);
    for (size_t cut : {0x41u, 0x60u, 0x150u, 0x210u, 0x260u})
        read(image.substr(0, cut));
    EXPECT_TRUE(has_pe_extension("SETUP.EXE"));
    EXPECT_TRUE(has_pe_extension("lib.dll"));
    EXPECT_FALSE(has_pe_extension("exe"));
}
