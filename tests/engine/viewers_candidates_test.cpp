// Candidate collection for view, edit and int_view over real files of the host driver, and how
// little of a large file it reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "engine/options.h"
#include "fs/classes.h"
#include "fs/driver_calls.h"
#include "fs/fs_handles.h"
#include "support/pe_image.h"
#include "support/test_env.h"
#include "viewers/engine/viewer_candidates.h"

using namespace tp::viewers;

namespace {

struct Candidates {
    tp::test::TempDir dir;
    tp::fs::CFileSystem host;
    tp::engine::COptions options;
    CViewerRegistry registry;
    Candidates() {
        host.mount(nullptr, &tp::fs::kHostClass, dir.str(), nullptr, tp::fs::kOpenProbe);
        registry.set_viewer(ViewerKind::Text, true);
        registry.set_viewer(ViewerKind::Hex, true);
    }

    // The kinds offered (and whether each is external) for a file of `bytes`.
    std::string offered(const std::string& bytes, OpenMode mode, bool internal_only, uint64_t* read = nullptr) {
        tp::test::write_file(dir / "f", bytes);
        return offered_file("f", bytes.size(), mode, internal_only, read);
    }
    std::string offered_file(const std::string& name, uint64_t size, OpenMode mode, bool internal_only,
                             uint64_t* read = nullptr) {
        CFSInputStream in(tp::fs::driver_open_file(host.get(), name, tp::fs::kOpenRead));
        EXPECT_TRUE(in.IsOk());
        CandidateRequest r;
        r.stream = &in;
        r.path = wxString::FromUTF8((dir / name).string());
        r.local_path = r.path;
        r.size = size;
        r.mode = mode;
        r.internal_only = internal_only;
        CandidateList list = registry.collect(r, options);
        std::string out;
        for (const ViewerCandidate& c : list.items) {
            out += out.empty() ? "" : " ";
            out += c.external ? "ext:" : "";
            out += std::to_string(static_cast<int>(c.kind));
        }
        EXPECT_EQ(in.TellI(), 0) << "the stream is rewound";
        if (read) *read = in.BytesRead();
        return out;
    }
};

const std::string kText = "2", kHex = "3";

} // namespace

TEST(ViewerCandidates, ViewEditAndInternalOnly) {
    Candidates s;
    // Empty: the text viewer alone (chosen without asking).
    EXPECT_EQ(s.offered("", OpenMode::View, false), kText);
    EXPECT_EQ(s.offered("", OpenMode::Edit, false), kText);
    // Text: the text viewer alone, chosen without asking (no Hex beside a single candidate).
    EXPECT_EQ(s.offered("hello\n", OpenMode::View, false), kText);
    EXPECT_EQ(s.offered("hello\n", OpenMode::Edit, false), kText);
    // Binary: the hex viewer at once when viewing; nothing to edit it with.
    EXPECT_EQ(s.offered(std::string("\x01\x00\x02", 3), OpenMode::View, false), kHex);
    EXPECT_EQ(s.offered(std::string("\x01\x00\x02", 3), OpenMode::Edit, false), "");
    // A Windows program: Hex (its icons once the image viewer exists), never Text.
    std::string program = tp::test::make_pe(false);
    tp::test::pe_detail::put16(program, 0x58 + 68, 2); // GUI subsystem
    EXPECT_EQ(s.offered(program, OpenMode::View, false), kHex);
    EXPECT_EQ(s.offered(program, OpenMode::Edit, false), "");
    std::string console = program;
    tp::test::pe_detail::put16(console, 0x58 + 68, 3);
    EXPECT_EQ(s.offered(console, OpenMode::View, false), kHex);

    // The external text editor for text, unless internal-only; with it the Editor switch decides.
    s.options.tools[1].Enable = true;
    s.options.tools[1].Path = "/usr/bin/mousepad";
    EXPECT_EQ(s.offered("hello\n", OpenMode::View, false), "ext:2 2 3");
    EXPECT_EQ(s.offered("hello\n", OpenMode::Edit, false), "ext:2 2");
    EXPECT_EQ(s.offered("hello\n", OpenMode::View, true), kText);
    s.options.Editor_Enable = false;
    EXPECT_EQ(s.offered("hello\n", OpenMode::Edit, false), "ext:2");
    EXPECT_EQ(s.offered("hello\n", OpenMode::Edit, true), kText);
    EXPECT_EQ(s.offered(std::string("\x01\x00\x02", 3), OpenMode::Edit, false), "");
    // A 0 as the last byte of a short file is still text.
    EXPECT_EQ(s.offered(std::string("ab\x00", 3), OpenMode::Edit, false), "ext:2");
}

TEST(ViewerCandidates, KindsWithoutAViewerOfferNothing) {
    Candidates s;
    s.registry.set_viewer(ViewerKind::Hex, false);
    EXPECT_EQ(s.offered("hello\n", OpenMode::View, false), kText);
    EXPECT_EQ(s.offered(std::string("\x01\x00\x02", 3), OpenMode::View, false), "");
    // Plug-ins come before the text editor, probes only when nothing external came.
    int probed = 0;
    s.registry.set_plugins([](const CandidateRequest&, CandidateList& list) {
        ViewerCandidate c;
        c.name = "lister";
        c.external = true;
        c.kind = ViewerKind::WCL;
        list.items.push_back(std::move(c));
    });
    s.registry.set_probe(ViewerKind::Archive, [&](const CandidateRequest&, CandidateList&) { ++probed; });
    EXPECT_EQ(s.offered("hello\n", OpenMode::View, false), "ext:6 2");
    EXPECT_EQ(probed, 0);
    EXPECT_EQ(s.offered("hello\n", OpenMode::View, true), kText);
    EXPECT_EQ(probed, 1);
    s.options.WLX_Enable = false;
    EXPECT_EQ(s.offered("hello\n", OpenMode::View, false), kText);
}

TEST(ViewerCandidates, ALargeFileIsBarelyRead) {
    Candidates s;
    // A sparse 4 GiB file: its first block decides, nothing of the rest is read.
    const std::string path = (s.dir / "big").string();
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "text at the start\n", 18, 0), 18);
    ASSERT_EQ(ftruncate(fd, 4LL << 30), 0);
    close(fd);
    uint64_t read = 0;
    EXPECT_EQ(s.offered_file("big", 4ULL << 30, OpenMode::View, false, &read), kHex);
    EXPECT_LE(read, 1u << 20);
}
