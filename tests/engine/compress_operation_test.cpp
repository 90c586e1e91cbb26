// The compress and decompress operations in process, read back through the layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "archive/engine/archive_progress.h"
#include "archive/engine/compress_operation.h"
#include "archive/engine/sfx_stub.h"
#include "fs/classes.h"
#include "fs/containers/zip.h"
#include "fs/driver_calls.h"
#include "engine/ops_test_support.h"
#include "support/test_env.h"

namespace tp::archive {
namespace {

namespace fsys = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;
using Tree = std::map<std::string, std::string>; // path -> content, "<dir>" for folders

// A content value that marks a folder in a Tree, so files and folders can be compared in one map.
const std::string kDir = "<dir>";

// A host-driver path (relative to its root "/").
std::string rel(const fsys::path& p) {
    // Drops the leading "/" of an absolute path, giving the path relative to the host driver's
    // root. The path must start with "/".
    return p.string().substr(1);
}

std::string read_all(fs::FSDriver* d, const std::string& path) {
    fs::FSFile* f = driver_open_file(d, path, fs::kOpenRead, nullptr);
    // A file that cannot be opened reads as this marker, so a comparison with the expected content
    // fails visibly.
    if (!f) return "<cannot open>";
    std::string out;
    char buf[8192];
    // Reads in 8 KB chunks until read returns zero or less. The 70000-byte test file takes several
    // passes.
    for (int64_t n; (n = f->ops->read(f, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    fs::file_close(&f);
    return out;
}

void collect(fs::FSDriver* d, const fs::FSTreeList& list, int32_t i, const std::string& prefix,
             const std::string& folder, Tree* out) {
    // Walks a sibling chain by index until next_sibling is negative. A folder recurses into its
    // first_child, so the whole listed tree is visited.
    for (; i >= 0; i = list[static_cast<size_t>(i)].next_sibling) {
        const fs::FSEntry& e = list[static_cast<size_t>(i)].entry;
        // name is the key relative to the start of the walk, built with prefix. path is the driver
        // path used to open files, built under folder.
        const std::string name = prefix + e.name, path = folder.empty() ? e.name : folder + "/" + e.name;
        if (e.is_directory()) {
            (*out)[name] = kDir;
            collect(d, list, list[static_cast<size_t>(i)].first_child, name + "/", path, out);
        } else {
            (*out)[name] = read_all(d, path);
        }
    }
}

// Fixture with a source tree under dir/src, archives written beside it in dir, and a separate
// scratch directory as the root's temporary folder. A test can then check that temporary files are
// gone.
struct Compress : ::testing::Test {
    TempDir dir;
    TempDir scratch;
    fs::FSRoot root;
    Tree source = {{"docs", kDir},     {"docs/readme.txt", "Read me.\n"},    {"docs/empty.txt", ""},
                   {"docs/sub", kDir}, {"docs/sub/data.bin", std::string()}, {"top.txt", "top\n"}};

    void SetUp() override {
        ASSERT_EQ(fs::root_init(&root), 0);
        root.temp_dir = scratch.str();
        std::string data;
        // Builds 70000 varied bytes, larger than both the 8 KB read buffer and the 4096 passed to
        // the progress handler. Copying and reading therefore take several chunks.
        for (int i = 0; i < 70000; ++i)
            data += static_cast<char>((i * 7919) >> 3);
        source["docs/sub/data.bin"] = data;
        for (const auto& [path, content] : source) {
            if (content == kDir)
                fsys::create_directories(dir / "src" / path);
            else
                write_file(dir / "src" / path, content);
        }
    }
    // Releases what root_init set up; each test runs with a fresh root.
    void TearDown() override { fs::root_release(&root); }

    Tree only(std::initializer_list<const char*> names) {
        Tree t;
        // rfind(n + "/", 0) == 0 is a prefix test, so a named folder brings in everything beneath
        // it. For example, "docs" selects "docs/sub/data.bin".
        for (const auto& [path, content] : source)
            for (const char* n : names)
                if (path == n || path.rfind(std::string(n) + "/", 0) == 0) t[path] = content;
        return t;
    }

    // Packs the named entries of src into `target` (a name in dir).
    CompressResult pack(int type, const std::string& target, const std::vector<std::string>& names,
                        CompressOptions options = {}, fs::FSCopyParams* params = nullptr) {
        fs::FSTreeList list;
        // Lists the named entries of dir/src on the host driver; the job's only source points at
        // this list.
        EXPECT_EQ(fs::list_selection(root.host, rel(dir / "src"), names, true, &list), 0);
        CompressJob job;
        job.type = type;
        job.options = options;
        job.sources = {{root.host, rel(dir / "src"), &list}};
        job.target = root.host;
        job.target_path = rel(dir / target);
        job.params = params;
        // Self-extractor settings are set to no_gui for every type, and its messages go to a
        // temporary file that is closed once the run returns.
        job.sfx.no_gui = true;
        std::FILE* quiet = std::tmpfile();
        job.sfx_messages = quiet;
        CompressResult r = compress_run(job);
        std::fclose(quiet);
        return r;
    }

    // What a path holds, read through resolution as a pane would.
    Tree read_back(const std::string& path) {
        fs::FSResolved r;
        // The trailing "/" makes resolution open a container file, such as an archive, as a
        // folder. A failure becomes a one-entry Tree holding "<error>" and the path, which no
        // expected tree matches.
        if (fs::resolve(&root, path + "/", fs::registry(), &r) != 0) return {{"<error>", path}};
        Tree out;
        fs::FSTreeList list;
        // An empty listing leaves the Tree empty; otherwise the walk starts at the first entry,
        // index 0.
        if (fs::list_tree(r.location.driver, r.location.folder, &list) == 0 && !list.empty())
            collect(r.location.driver, list, 0, "", r.location.folder, &out);
        // The resolved location is released on the success path too, after the walk has read
        // everything it needs.
        fs::location_release(&r.location);
        return out;
    }
};

TEST_F(Compress, EveryTypeReadsBack) {
    const struct {
        int type;
        const char* target;
        // A compressed tar or an iso.zip wraps one inner file. Its entries sit one level further
        // in, under the inner name, for example backup.tgz opens to backup.tar.
        const char* inside; // the folder that holds the entries, below the target
    } cases[] = {
        {kCompressZip, "a.zip", ""},
        {kCompressIso, "a.iso", ""},
        {kCompressIsoZip, "a.iso.zip", "/a.iso"},
        {kCompressTar, "a.tar", ""},
        {kCompressTarGz, "backup.tar.gz", "/backup.tar"},
        {kCompressTarGz, "backup.tgz", "/backup.tar"},
        {kCompressTarBz2, "a.tar.bz2", "/a.tar"},
    };
    for (const auto& c : cases) {
        const CompressResult r = pack(c.type, c.target, {"docs", "top.txt"});
        ASSERT_EQ(r.status, CompressStatus::kOk) << c.target << ": " << r.error;
        // The whole source tree must come back, with both folders and the 70000-byte file.
        EXPECT_EQ(read_back((dir / c.target).string() + c.inside), source) << c.target;
    }
    // The single-member types hold the one file under its name.
    for (const char* target : {"top.gz", "top.bz2"}) {
        ASSERT_EQ(
            pack(std::string(target) == "top.gz" ? kCompressGz : kCompressBz2, target, {"top.txt"}).status,
            CompressStatus::kOk);
        const Tree back = read_back((dir / target).string());
        ASSERT_EQ(back.size(), 1u) << target;
        EXPECT_EQ(back.begin()->second, "top\n");
    }
    // A CP/M image takes files under their 8.3 names, in whole 128-byte records.
    ASSERT_EQ(pack(kCompressDsk, "a.dsk", {"top.txt"}).status, CompressStatus::kOk);
    // The 8.3 name is upper case. The 4-byte file is padded with 124 fill bytes to one 128-byte
    // record: 4 + 124 = 128.
    EXPECT_EQ(read_back((dir / "a.dsk").string()), (Tree{{"TOP.TXT", "top\n" + std::string(124, '\x1A')}}));
    // The default image is 256 bytes plus 40 blocks of 4864 bytes.
    EXPECT_EQ(fsys::file_size(dir / "a.dsk"), 256u + 40 * 4864);
    CompressOptions big;
    big.capacity = 1;
    ASSERT_EQ(pack(kCompressDsk, "b.dsk", {"top.txt"}, big).status, CompressStatus::kOk);
    // capacity = 1 makes the image 160 blocks of 4864 bytes instead of 40.
    EXPECT_EQ(fsys::file_size(dir / "b.dsk"), 256u + 160 * 4864);
}

TEST_F(Compress, ZipOptionsAndThePassword) {
    // "No compression" still deflates, at level 0: the data is stored in deflate blocks.
    CompressOptions none;
    none.no_compression = 1;
    ASSERT_EQ(pack(kCompressZip, "stored.zip", {"top.txt"}, none).status, CompressStatus::kOk);
    const std::string z = read_file(dir / "stored.zip");
    ASSERT_GT(z.size(), 30u);
    // In a zip local header, byte 8 holds the compression method, and 8 means deflate.
    EXPECT_EQ(z[8], 8) << "method deflate";
    // Byte 18 is the low byte of the compressed size. Deflating the 4-byte "top\n" at level 0 adds
    // block overhead, so the size is at least 4.
    EXPECT_GE(static_cast<unsigned char>(z[18]), 4) << "no smaller than the data";

    struct Seen {
        fs::FSRoot* root;
        std::vector<std::string> passwords;
    } seen{&root, {}};
    fs::FSCopyParams params;
    params.user = &seen;
    // The progress callback records the root's compression password at each call during the run,
    // and returns 1 so the run goes on.
    params.progress = [](int64_t, int64_t, int64_t, void* user) {
        Seen* s = static_cast<Seen*>(user);
        s->passwords.push_back(s->root->callbacks.compression_password);
        return 1;
    };
    CompressOptions secret;
    secret.password = "open sesame";
    ASSERT_EQ(pack(kCompressZip, "secret.zip", {"top.txt"}, secret, &params).status, CompressStatus::kOk);
    ASSERT_FALSE(seen.passwords.empty());
    EXPECT_EQ(seen.passwords.front(), "open sesame");
    // compress_run clears the password when it ends, so a later operation does not inherit it.
    EXPECT_EQ(root.callbacks.compression_password, "") << "cleared when the operation ends";
    // Bit 0 of the general-purpose flags, at byte 6 of the local header, marks an encrypted entry.
    EXPECT_EQ(read_file(dir / "secret.zip")[6] & 1, 1) << "the entry is encrypted";

    // Only type 0 takes the password: an iso.zip is written in the clear.
    seen.passwords.clear();
    ASSERT_EQ(pack(kCompressIsoZip, "clear.iso.zip", {"top.txt"}, secret, &params).status,
              CompressStatus::kOk);
    // Every password seen during an iso.zip run is empty, though the same options with a password
    // were passed.
    for (const std::string& p : seen.passwords)
        EXPECT_EQ(p, "");
    EXPECT_EQ(read_back((dir / "clear.iso.zip/clear.iso").string()), only({"top.txt"}));
}

TEST_F(Compress, FailuresLeaveNoArchive) {
    // A source that vanished after the selection was listed.
    fs::FSTreeList list;
    ASSERT_EQ(fs::list_selection(root.host, rel(dir / "src"), {"docs", "top.txt"}, true, &list), 0);
    // The file is removed after listing, so the job works from a list that names a missing file.
    fsys::remove(dir / "src/top.txt");
    for (int type : {kCompressZip, kCompressIso, kCompressTarGz, kCompressIsoZip}) {
        CompressJob job;
        job.type = type;
        job.sources = {{root.host, rel(dir / "src"), &list}};
        job.target = root.host;
        job.target_path = rel(dir / "broken");
        const CompressResult r = compress_run(job);
        EXPECT_EQ(r.status, CompressStatus::kCopyFailed) << type;
        // After a failed copy, no partial archive is left at the target, whatever the type.
        EXPECT_FALSE(fsys::exists(dir / "broken")) << type;
    }
    // The file is written back so the later packs in this test see the full source again.
    write_file(dir / "src/top.txt", "top\n");

    // Cancelled after the first file.
    fs::FSCopyParams params;
    // A cancel callback that always returns 1 stops the run at its first check.
    params.cancel = [](void*) { return 1; };
    CompressResult r = pack(kCompressTar, "cancelled.tar", {"docs", "top.txt"}, {}, &params);
    EXPECT_EQ(r.status, CompressStatus::kCancelled);
    EXPECT_FALSE(fsys::exists(dir / "cancelled.tar"));

    // A folder that does not exist: the mount fails and names the target.
    r = pack(kCompressZip, "missing/a.zip", {"top.txt"});
    EXPECT_EQ(r.status, CompressStatus::kCreateFailed);
    EXPECT_EQ(r.error, ENOENT);
    // r.path is the full target path, not its parent folder, even though the folder is what is
    // missing.
    EXPECT_EQ(r.path, (dir / "missing/a.zip").string());

    // The types refuse what their OK rule refuses, before anything is made.
    EXPECT_EQ(pack(kCompressGz, "two.gz", {"top.txt", "docs"}).status, CompressStatus::kInvalid);
    EXPECT_EQ(pack(kCompressDsk, "f.dsk", {"docs"}).status, CompressStatus::kInvalid);
    EXPECT_FALSE(fsys::exists(dir / "two.gz"));
    EXPECT_FALSE(fsys::exists(dir / "f.dsk"));
}

TEST_F(Compress, TargetsInsideContainers) {
    ASSERT_EQ(pack(kCompressIso, "disc.iso", {"top.txt"}).status, CompressStatus::kOk);
    fs::FSResolved image;
    ASSERT_EQ(fs::resolve(&root, (dir / "disc.iso").string() + "/", fs::registry(), &image), 0);
    fs::FSTreeList list;
    ASSERT_EQ(fs::list_selection(root.host, rel(dir / "src"), {"top.txt"}, true, &list), 0);
    CompressJob job;
    job.sources = {{root.host, rel(dir / "src"), &list}};
    job.target = image.location.driver;
    job.target_path = "new.zip";
    // The ISO driver is read-only, so a zip cannot be written inside the image.
    EXPECT_EQ(compress_run(job).status, CompressStatus::kReadOnlyTarget);
    // A self-extracting program and a plug-in archive need the local disk.
    job.type = kCompressZipExe;
    // A zip.exe target inside the image gives kInvalid rather than kReadOnlyTarget.
    EXPECT_EQ(compress_run(job).status, CompressStatus::kInvalid);
    fs::location_release(&image.location);
}

TEST_F(Compress, ZipExeIsStubBlockAndZip) {
    ASSERT_EQ(pack(kCompressZipExe, "setup.zip.exe", {"docs"}).status, CompressStatus::kOk);
    const std::string program = read_file(dir / "setup.zip.exe");
    ASSERT_GT(program.size(), kSfxStubSize);
    EXPECT_EQ(
        program.compare(0, kSfxStubSize, std::string(reinterpret_cast<const char*>(kSfxStub), kSfxStubSize)),
        0);
    // The zip part is found by its local-header signature, searched only after the stub so bytes
    // inside the stub cannot match.
    const size_t zip_at = program.find("PK\x03\x04", kSfxStubSize);
    ASSERT_NE(zip_at, std::string::npos);
    // The block is the text between the stub and the zip.
    const std::string block = program.substr(kSfxStubSize, zip_at - kSfxStubSize);
    EXPECT_EQ(
        block.rfind(
            "[FE]\nName=[GUI-less archive]\nZipSize=" + std::to_string(program.size() - zip_at) + "\n", 0),
        0u)
        << block;
    // The zip is first built in the root's temporary folder, and that folder must be empty once
    // the run returns.
    EXPECT_TRUE(fsys::is_empty(scratch.path())) << "the temporary zip is gone";
    // The program is left with the owner's execute permission.
    EXPECT_NE(fsys::status(dir / "setup.zip.exe").permissions() & fsys::perms::owner_exec, fsys::perms::none);
}

TEST_F(Compress, DecompressByExtractAllOrByCopy) {
    ASSERT_EQ(pack(kCompressZip, "a.zip", {"docs", "top.txt"}).status, CompressStatus::kOk);
    ASSERT_EQ(pack(kCompressTarGz, "a.tar.gz", {"docs", "top.txt"}).status, CompressStatus::kOk);
    ASSERT_EQ(pack(kCompressIso, "a.iso", {"docs", "top.txt"}).status, CompressStatus::kOk);
    const struct {
        std::string archive;
        bool extract_all;
    } cases[] = {{(dir / "a.zip").string() + "/", true},
                 {(dir / "a.tar.gz/a.tar").string() + "/", true},
                 {(dir / "a.iso").string() + "/", false}};
    for (const auto& c : cases) {
        fs::FSResolved a;
        ASSERT_EQ(fs::resolve(&root, c.archive, fs::registry(), &a), 0) << c.archive;
        // &c - cases is the index of the case, giving out0, out1 and out2 as separate output
        // folders.
        const fsys::path out = dir / ("out" + std::to_string(&c - cases));
        fsys::create_directories(out);
        DecompressJob job;
        job.source = a.location.driver;
        job.target = root.host;
        job.target_folder = rel(out);
        // Zip and tar are taken apart by extract-all, while the ISO image is copied out as a tree.
        EXPECT_EQ(decompress_extracts_all(job), c.extract_all);
        EXPECT_EQ(decompress_run(job), DecompressStatus::kOk) << c.archive;
        EXPECT_EQ(read_back(out.string()), source) << c.archive;

        // A selection is copied out as it is, even from a zip.
        fs::FSTreeList pick;
        ASSERT_EQ(fs::list_selection(a.location.driver, "docs", {"sub"}, true, &pick), 0);
        job.selection = &pick;
        job.source_folder = "docs";
        job.target_folder = rel(out / "picked");
        fsys::create_directories(out / "picked");
        // Setting a selection turns extract-all off, even for a zip.
        EXPECT_FALSE(decompress_extracts_all(job));
        EXPECT_EQ(decompress_run(job), DecompressStatus::kOk);
        EXPECT_EQ(read_back((out / "picked").string()),
                  (Tree{{"sub", kDir}, {"sub/data.bin", source["docs/sub/data.bin"]}}));

        // Nothing is written into a read-only file system.
        DecompressJob into_archive = job;
        into_archive.target = a.location.driver;
        into_archive.target_folder = "";
        EXPECT_EQ(decompress_run(into_archive), DecompressStatus::kReadOnlyTarget);
        fs::location_release(&a.location);
    }
}

// Decompress of an archive with one damaged member (the program's progress dialog asks whether to
// go on): going on brings out every other member; stopping ends the run at that member.
TEST_F(Compress, DecompressAsksAboutAFailedMemberAndGoesOnWhenTold) {
    TP_REQUIRE_TOOL("zip");
    // -0 stores entries without compression, so "Read me." appears as plain bytes in the archive
    // and can be found and changed below.
    ASSERT_EQ(test::run({"zip", "-q", "-r", "-0", (dir / "stored.zip").string(), "docs", "top.txt"},
                        (dir / "src").string())
                  .status,
              0);
    std::string bytes = read_file(dir / "stored.zip");
    const size_t at = bytes.find("Read me.");
    ASSERT_NE(at, std::string::npos);
    // Flipping bit 0x20 changes one byte of the member, so its data no longer matches what the
    // archive records. Reading it fails with EIO, as checked below.
    bytes[at] ^= 0x20;
    write_file(dir / "bad.zip", bytes);

    for (const bool go_on : {true, false}) {
        SCOPED_TRACE(go_on ? "go on" : "stop");
        fs::FSResolved a;
        ASSERT_EQ(fs::resolve(&root, (dir / "bad.zip").string() + "/", fs::registry(), &a), 0);
        const fsys::path out = dir / (go_on ? "all" : "stopped");
        fsys::create_directories(out);
        DecompressJob job;
        job.source = a.location.driver;
        job.target = root.host;
        job.target_folder = rel(out);
        test::ScriptedHandler h;
        // The scripted handler answers the failure question with go_on: go on in the first pass,
        // stop in the second.
        h.continue_failures = go_on;
        ArchiveProgress progress(h, 0, 4096);
        progress.decompress_to(job);
        job.params = progress.params();
        // Going on still ends in kFailed, because one member is missing; stopping ends in
        // kCancelled.
        EXPECT_EQ(decompress_run(job), go_on ? DecompressStatus::kFailed : DecompressStatus::kCancelled);
        fs::location_release(&a.location);
        EXPECT_EQ(h.failed, std::vector<std::string>{(dir / "bad.zip/docs/readme.txt").string()});
        EXPECT_EQ(h.failure_errors, std::vector<int>{EIO});
        EXPECT_EQ(progress.files_failed(), 1);
        const Tree got = read_back(out.string());
        // The damaged member leaves no partial file in either pass.
        EXPECT_EQ(got.count("docs/readme.txt"), 0u) << "no partial file is left";
        if (go_on) {
            Tree expected = source;
            expected.erase("docs/readme.txt");
            EXPECT_EQ(got, expected);
        } else {
            EXPECT_EQ(got.count("top.txt"), 0u) << "nothing after the member where the run stopped";
        }
    }
}

// The progress handler (the progress dialog in the program) drives both operations: its gauges
// reach the end, its Cancel removes the partial archive, and targets that exist are asked about
// on both ways out (extract-all and tree copy) with the answers of a copy.
TEST_F(Compress, ProgressHandlerCancelsAndAnswersOverwrites) {
    int64_t total = 0;
    // The total counts file bytes only; folders, marked kDir, add nothing.
    for (const auto& [path, content] : source)
        if (content != kDir) total += static_cast<int64_t>(content.size());
    {
        test::ScriptedHandler h;
        ArchiveProgress progress(h, total, 4096);
        progress.compress_into(root.host, (dir / "a.zip").string());
        ASSERT_EQ(pack(kCompressZip, "a.zip", {"docs", "top.txt"}, {}, progress.params()).status, CompressStatus::kOk);
        // With the real total, the overall gauge reaches exactly 100 percent.
        EXPECT_EQ(h.last_total_percent, 100);
        EXPECT_GT(h.running_calls, 10) << "asked between chunks";
    }
    for (int type : {kCompressZip, kCompressTarGz}) {
        test::ScriptedHandler h;
        // The handler asks to cancel on its third call, part way through the run, for both zip and
        // tar.gz.
        h.cancel_at_call = 3;
        ArchiveProgress progress(h, total, 4096);
        progress.compress_into(root.host, (dir / "cut").string());
        EXPECT_EQ(pack(type, "cut", {"docs", "top.txt"}, {}, progress.params()).status, CompressStatus::kCancelled);
        EXPECT_TRUE(progress.stopped());
        // The partial archive is removed after a cancel.
        EXPECT_FALSE(fsys::exists(dir / "cut")) << type;
    }

    ASSERT_EQ(pack(kCompressTarGz, "a.tar.gz", {"docs", "top.txt"}).status, CompressStatus::kOk);
    for (const std::string& archive : {(dir / "a.zip").string() + "/", (dir / "a.tar.gz/a.tar").string() + "/"}) {
        fs::FSResolved a;
        ASSERT_EQ(fs::resolve(&root, archive, fs::registry(), &a), 0) << archive;
        const fsys::path out = dir / "out";
        fsys::remove_all(out);
        // Pre-existing files make the extraction ask about docs/readme.txt and top.txt.
        fsys::create_directories(out / "docs");
        write_file(out / "top.txt", "old");
        write_file(out / "docs/readme.txt", "old");
        DecompressJob job;
        job.source = a.location.driver;
        job.target = root.host;
        job.target_folder = rel(out);

        test::ScriptedHandler h;
        // Answers are taken in the order the questions come: readme.txt is asked first and gets
        // No, so it keeps "old" and counts as skipped, then top.txt gets Yes.
        h.overwrite_answers = {ops::Answer::No, ops::Answer::Yes};
        ArchiveProgress first(h, total, 4096);
        first.decompress_to(job);
        job.params = first.params();
        EXPECT_EQ(decompress_run(job), DecompressStatus::kOk) << archive;
        EXPECT_EQ(h.asked, (std::vector<std::string>{(out / "docs/readme.txt").string(), (out / "top.txt").string()}))
            << archive;
        EXPECT_EQ(first.files_skipped(), 1);
        Tree expected = source;
        expected["docs/readme.txt"] = "old";
        EXPECT_EQ(read_back(out.string()), expected) << archive;

        // Yes to all: one question for everything that exists.
        test::ScriptedHandler all;
        all.overwrite_answers = {ops::Answer::YesToAll};
        ArchiveProgress second(all, total, 4096);
        second.decompress_to(job);
        job.params = second.params();
        EXPECT_EQ(decompress_run(job), DecompressStatus::kOk);
        // YesToAll on the first question covers the second target, so only one question is asked.
        EXPECT_EQ(all.asked.size(), 1u) << archive;
        EXPECT_EQ(read_back(out.string()), source) << archive;

        // Cancel in the question stops the run.
        test::ScriptedHandler stop;
        stop.overwrite_answers = {ops::Answer::Cancel};
        ArchiveProgress third(stop, total, 4096);
        third.decompress_to(job);
        job.params = third.params();
        // Cancel in the overwrite question ends the run as kCancelled, and the progress reports
        // stopped.
        EXPECT_EQ(decompress_run(job), DecompressStatus::kCancelled) << archive;
        EXPECT_TRUE(third.stopped());
        fs::location_release(&a.location);
    }
}

// What Compress (Alt+F5) and Decompress run, through the progress handler: links stay links in a
// tar, an ISO image gets what they name and the result names the one that leads nowhere; taking
// the tar apart again into a folder that holds a link refuses what would go through it (the
// failure question, ELOOP) and extracts the rest.
TEST_F(Compress, LinksThroughTheProgressHandler) {
    // A relative link to a file beside it, and a link that leads nowhere.
    fsys::create_symlink("readme.txt", dir / "src/docs/link");
    fsys::create_symlink("/no/such/file", dir / "src/gone");
    for (const auto& [type, target] : {std::pair{kCompressTar, "l.tar"}, std::pair{kCompressIso, "l.iso"}}) {
        test::ScriptedHandler h;
        ArchiveProgress progress(h, 0, 4096);
        progress.compress_into(root.host, (dir / target).string());
        const CompressResult r = pack(type, target, {"docs", "gone", "top.txt"}, {}, progress.params());
        ASSERT_EQ(r.status, CompressStatus::kOk) << target;
        EXPECT_TRUE(h.failed.empty()) << target;
        const Tree back = read_back((dir / target).string());
        if (type == kCompressTar) {
            EXPECT_TRUE(r.skipped.empty());
            // In a tar the links stay links, and reading one back gives its target text.
            EXPECT_EQ(back.at("docs/link"), "readme.txt"); // a link reads as its text
            EXPECT_EQ(back.at("gone"), "/no/such/file");
        } else {
            // An ISO stores what a link names. The dangling link is left out and reported in
            // r.skipped with ENOENT, not through the handler's failure question, since h.failed
            // stays empty.
            ASSERT_EQ(r.skipped.size(), 1u);
            EXPECT_EQ(r.skipped[0].path, (dir / "src/gone").string());
            EXPECT_EQ(r.skipped[0].error, ENOENT);
            EXPECT_EQ(back.at("docs/link"), "Read me.\n");
            EXPECT_EQ(back.count("gone"), 0u);
        }
    }

    fs::FSResolved a;
    ASSERT_EQ(fs::resolve(&root, (dir / "l.tar").string() + "/", fs::registry(), &a), 0);
    fsys::create_directories(dir / "out");
    fsys::create_directories(dir / "elsewhere");
    // out/docs is made a link to another folder, so extracting the tar's docs would write through
    // it.
    fsys::create_directory_symlink(dir / "elsewhere", dir / "out/docs");
    DecompressJob job;
    job.source = a.location.driver;
    job.target = root.host;
    job.target_folder = rel(dir / "out");
    test::ScriptedHandler h;
    ArchiveProgress progress(h, 0, 4096);
    progress.decompress_to(job);
    job.params = progress.params();
    // The failure was passed over and the rest extracted; the run still answers that something
    // did not arrive, as every whole-archive extraction does.
    EXPECT_EQ(decompress_run(job), DecompressStatus::kFailed);
    // The handler is asked about the tar's docs folder, with ELOOP, and the run passes it over.
    EXPECT_EQ(h.failed, (std::vector<std::string>{(dir / "l.tar/docs").string()}));
    EXPECT_EQ(h.failure_errors, (std::vector<int>{ELOOP}));
    // Nothing was written through the link into elsewhere.
    EXPECT_TRUE(fsys::is_empty(dir / "elsewhere"));
    EXPECT_EQ(read_file(dir / "out/top.txt"), "top\n");
    // The dangling link comes out of the tar as a link again, with its target text intact.
    EXPECT_EQ(fsys::read_symlink(dir / "out/gone"), "/no/such/file");
    fs::location_release(&a.location);
}

} // namespace
} // namespace tp::archive
