// The link time and version of Windows executables, from a small image made here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fs/classes.h"
#include "fs/fs_handles.h"
#include "panes/engine/pe_info.h"
#include "support/pe_image.h"
#include "support/test_env.h"

using namespace tp::panes;

namespace {

// Defaults to not an executable, so a failed mount or open reads as pe false.
struct Result {
    bool pe = false;
    int64_t link_time = 0;
    std::string version;
};

// Writes the bytes to a temporary file, mounts the host file system on that folder and reads the
// file through it; the folder lives only for this call.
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
    // make_pe(true) builds an image with a version resource, make_pe(false) one without.
    const Result full = read(tp::test::make_pe(true));
    EXPECT_TRUE(full.pe);
    EXPECT_EQ(full.link_time, 1600000000);
    EXPECT_EQ(full.version, "1.2.3.4");
    const Result bare = read(tp::test::make_pe(false));
    EXPECT_TRUE(bare.pe);
    EXPECT_EQ(bare.version, "");
    // Two leading letters alone are not enough to count as an executable.
    EXPECT_FALSE(read("MZ not really").pe);
    EXPECT_FALSE(read("#!/bin/sh\n").pe);
    // Truncated images answer what they can and never read past the end.
    const std::string image = tp::test::make_pe(true);
    // The results are discarded: the loop checks only that each cut image returns without reading
    // past its end.
    for (size_t cut : {0x41u, 0x60u, 0x150u, 0x210u, 0x260u})
        read(image.substr(0, cut));
    EXPECT_TRUE(has_pe_extension("SETUP.EXE"));
    EXPECT_TRUE(has_pe_extension("lib.dll"));
    // A bare "exe" without a dot is not an extension; the match ignores case.
    EXPECT_FALSE(has_pe_extension("exe"));
}
