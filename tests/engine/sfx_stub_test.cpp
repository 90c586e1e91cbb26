// The extractor stub: programs built from a selection run here and extract what they carry, and
// nothing lands outside the chosen folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "archive/engine/compress_operation.h"
#include "archive/engine/sfx_stub.h"
#include "support/test_env.h"

namespace tp::archive {
namespace {

namespace fsys = std::filesystem;
using test::read_file;
using test::run;
using test::TempDir;
using test::write_file;

std::map<std::string, std::string> files_under(const fsys::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fsys::recursive_directory_iterator(dir))
        out[fsys::relative(e.path(), dir).string()] = e.is_directory() ? "<dir>" : read_file(e.path());
    return out;
}

uint32_t crc32_of(const std::string& s) {
    uint32_t c = 0xFFFFFFFF;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? (c >> 1) ^ 0xEDB88320 : c >> 1;
    }
    return ~c;
}

// A zip of stored entries with exactly the names given (no checks of its own).
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto le = [](std::string* s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s->push_back(static_cast<char>(v >> (8 * i)));
    };
    std::string data, central;
    for (const auto& [name, content] : entries) {
        const auto offset = static_cast<uint32_t>(data.size());
        const uint32_t crc = crc32_of(content), size = static_cast<uint32_t>(content.size());
        le(&data, 0x04034b50, 4);
        le(&data, 20, 2);
        le(&data, 0, 2);
        le(&data, 0, 2);
        le(&data, 0, 4);
        le(&data, crc, 4);
        le(&data, size, 4);
        le(&data, size, 4);
        le(&data, static_cast<uint32_t>(name.size()), 2);
        le(&data, 0, 2);
        data += name + content;
        le(&central, 0x02014b50, 4);
        le(&central, 0x031E, 2);
        le(&central, 20, 2);
        le(&central, 0, 2);
        le(&central, 0, 2);
        le(&central, 0, 4);
        le(&central, crc, 4);
        le(&central, size, 4);
        le(&central, size, 4);
        le(&central, static_cast<uint32_t>(name.size()), 2);
        le(&central, 0, 2);
        le(&central, 0, 2);
        le(&central, 0, 2);
        le(&central, 0, 2);
        le(&central, 0100644u << 16, 4);
        le(&central, offset, 4);
        central += name;
    }
    std::string zip = data + central;
    le(&zip, 0x06054b50, 4);
    le(&zip, 0, 4);
    le(&zip, static_cast<uint32_t>(entries.size()), 2);
    le(&zip, static_cast<uint32_t>(entries.size()), 2);
    le(&zip, static_cast<uint32_t>(central.size()), 4);
    le(&zip, static_cast<uint32_t>(data.size()), 4);
    le(&zip, 0, 2);
    return zip;
}

std::string q(const char* name, const std::string& value) {
    return std::string("/") + name + "=\"" + value + "\"";
}

int build_quietly(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    const int rc = sfx_build(args, out);
    std::fclose(out);
    return rc;
}

TEST(SfxStub, ImageHasTheFixedSizeAndItsIcon) {
    const std::string stub(reinterpret_cast<const char*>(kSfxStub), kSfxStubSize);
    EXPECT_EQ(stub.compare(0, 4,
                           "\x7F"
                           "ELF"),
              0);
    const std::string icon(reinterpret_cast<const char*>(kSfxStubIcon), kSfxIconSize);
    EXPECT_EQ(icon.compare(0, 6, std::string("\0\0\1\0\1\0", 6)), 0) << "an icon file with one image";
    EXPECT_EQ(icon[6], 32);
    EXPECT_EQ(icon[7], 32);
    EXPECT_EQ(stub.find(icon.substr(32)), kSfxStubSize - kSfxIconSize + 32);
    EXPECT_EQ(stub.find(icon.substr(32), kSfxStubSize - kSfxIconSize + 33), std::string::npos);

    // The stub alone carries nothing to extract.
    TempDir dir;
    write_file(dir / "bare", stub);
    fsys::permissions(dir / "bare", fsys::perms::owner_all);
    const test::RunResult r = run({(dir / "bare").string()}, dir.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no archive"), std::string::npos) << r.err;
}

struct SfxRun : ::testing::Test {
    TempDir dir;
    TempDir scratch;
    fs::FSRoot root;
    void SetUp() override {
        ASSERT_EQ(fs::root_init(&root), 0);
        root.temp_dir = scratch.str();
        fsys::create_directories(dir / "src/docs/sub");
        fsys::create_directories(dir / "src/docs/nothing");
        write_file(dir / "src/docs/readme.txt", "Read me.\n");
        write_file(dir / "src/docs/empty.txt", "");
        std::string data;
        for (int i = 0; i < 300000; ++i)
            data += static_cast<char>((i * 2654435761u) >> 24);
        write_file(dir / "src/docs/sub/data.bin", data);
        write_file(dir / "src/run me.sh", "#!/bin/sh\necho ran\n");
        fsys::permissions(dir / "src/run me.sh", fsys::perms::owner_all);
    }
    void TearDown() override { fs::root_release(&root); }

    CompressResult pack(const SfxSettings& sfx, const std::string& target) {
        fs::FSTreeList list;
        const std::string folder = (dir / "src").string().substr(1);
        EXPECT_EQ(fs::list_selection(root.host, folder, {"docs", "run me.sh"}, true, &list), 0);
        CompressJob job;
        job.type = kCompressZipExe;
        job.sources = {{root.host, folder, &list}};
        job.target = root.host;
        job.target_path = (dir / target).string().substr(1);
        job.sfx = sfx;
        std::FILE* quiet = std::tmpfile();
        job.sfx_messages = quiet;
        const CompressResult r = compress_run(job);
        std::fclose(quiet);
        return r;
    }
};

TEST_F(SfxRun, ExtractsTheSelectionByteIdentically) {
    SfxSettings sfx;
    sfx.no_gui = true;
    sfx.default_folder = (dir / "new folder/deeper").string();
    ASSERT_EQ(pack(sfx, "setup.zip.exe").status, CompressStatus::kOk);
    test::RunResult r = run({(dir / "setup.zip.exe").string()}, dir.str());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "") << "NoGUI shows nothing";
    EXPECT_EQ(files_under(dir / "new folder/deeper"), files_under(dir / "src"));

    // AutoExtract with the window's texts, into a folder given on the command line.
    sfx = {};
    sfx.title = "Demo Archive";
    sfx.website = "https://example.org";
    sfx.auto_extract = true;
    ASSERT_EQ(pack(sfx, "demo.zip.exe").status, CompressStatus::kOk);
    r = run({(dir / "demo.zip.exe").string(), (dir / "given").string()}, dir.str());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Demo Archive"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("https://example.org"), std::string::npos);
    EXPECT_EQ(files_under(dir / "given"), files_under(dir / "src"));
}

TEST_F(SfxRun, AsksForTheFolderProposingTheDefault) {
    SfxSettings sfx;
    sfx.title = "Ask";
    sfx.default_folder = "$curdir$/proposed";
    ASSERT_EQ(pack(sfx, "ask.zip.exe").status, CompressStatus::kOk);
    // Enter takes the proposal; a typed folder wins over it.
    test::RunResult r = run({(dir / "ask.zip.exe").string()}, dir.str(), "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Extract to [" + (dir / "proposed").string() + "]"), std::string::npos) << r.out;
    EXPECT_EQ(files_under(dir / "proposed"), files_under(dir / "src"));
    r = run({(dir / "ask.zip.exe").string()}, dir.str(), (dir / "typed").string() + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files_under(dir / "typed"), files_under(dir / "src"));
}

TEST_F(SfxRun, RefusesNamesOutsideTheFolder) {
    fsys::create_directories(dir / "outside");
    fsys::create_directories(dir / "target");
    fsys::create_directory_symlink(dir / "outside", dir / "target/link");
    write_file(dir / "evil.zip", stored_zip({{"../escaped.txt", "x"},
                                             {"a/../../escaped2.txt", "x"},
                                             {(dir / "outside/absolute.txt").string(), "x"},
                                             {"link/through-link.txt", "x"},
                                             {"fine/ok.txt", "ok"},
                                             {"a/..b/still-inside.txt", "in"}}));
    ASSERT_EQ(build_quietly({q("zip", (dir / "evil.zip").string()), q("sfx", (dir / "evil.exe").string()),
                             "/nogui", q("defaultpath", (dir / "target").string())}),
              0);
    const test::RunResult r = run({(dir / "evil.exe").string()}, dir.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("../escaped.txt"), std::string::npos) << r.err;
    EXPECT_TRUE(fsys::is_empty(dir / "outside"));
    EXPECT_FALSE(fsys::exists(dir / "escaped.txt"));
    EXPECT_FALSE(fsys::exists(dir / "escaped2.txt"));
    EXPECT_EQ(read_file(dir / "target/fine/ok.txt"), "ok");
    EXPECT_EQ(read_file(dir / "target/a/..b/still-inside.txt"), "in");
}

TEST_F(SfxRun, ExecRunsAfterwardsAndDeleteCleansUp) {
    write_file(dir / "payload.zip", stored_zip({{"tool/", ""}, {"tool/data.txt", "payload\n"}}));
    ASSERT_EQ(build_quietly({q("zip", (dir / "payload.zip").string()), q("sfx", (dir / "inst.exe").string()),
                             "/nogui", q("defaultpath", (dir / "work").string()), "/delete",
                             q("exec", "cat tool/data.txt > \"$targetdir$/../seen.txt\"")}),
              0);
    const test::RunResult r = run({(dir / "inst.exe").string()}, dir.str());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "seen.txt"), "payload\n");
    EXPECT_TRUE(fsys::is_empty(dir / "work")) << "what was extracted is deleted after the command";
}

TEST_F(SfxRun, DamagedArchiveFails) {
    std::string zip = stored_zip({{"a.txt", "abcdef"}});
    zip[30 + 5] ^= 1; // a byte of the data: the CRC no longer matches
    write_file(dir / "bad.zip", zip);
    ASSERT_EQ(build_quietly({q("zip", (dir / "bad.zip").string()), q("sfx", (dir / "bad.exe").string()),
                             "/nogui", q("defaultpath", (dir / "out").string())}),
              0);
    const test::RunResult r = run({(dir / "bad.exe").string()}, dir.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fsys::exists(dir / "out/a.txt")) << "a file that did not arrive whole is removed";
}

} // namespace
} // namespace tp::archive
