// tpfs pack and extract over the compress operation, checked by the real tools.
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/containers/container_test_support.h"

namespace tp::fs {
namespace {

namespace fsys = std::filesystem;
using test::kFolder;
using test::must_run;
using test::TreeMap;

// The zip-exe test expects the settings block to start at this offset of the built program.
constexpr size_t kStubSize = 27648;

// Runs the tpfs program with the given arguments; input is fed to its standard input.
test::RunResult tpfs(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), test::tpfs_exe());
    return test::run(args, {}, input);
}

struct CompressTpfs : ::testing::Test {
    test::TempDir dir;
    TreeMap tree = test::sample_tree();
    std::string at(const std::string& name) { return (dir / name).string(); }
    std::string src() { return at("src") + "/"; }
    // Every test starts from the sample tree written under src; src() returns that folder with a
    // trailing slash.
    void SetUp() override { test::make_tree(dir / "src", tree); }

    // Reads a path through the container code, an archive or a plain folder, and returns the map
    // that is compared with test::digest(tree).
    TreeMap read(const std::string& path) {
        test::ContainerRoot root;
        return test::read_container(&root.root, path);
    }
    // Puts "pack" before the arguments and requires exit status 0, showing the tool's error output
    // when it fails.
    void pack(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), "pack");
        const test::RunResult r = tpfs(args, input);
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

// Each archive is checked by its peer tools and, where the format holds the whole tree, read back
// and compared with the source tree.
TEST_F(CompressTpfs, EveryFormatPassesThePeerTools) {
    TP_REQUIRE_TOOL("unzip");
    TP_REQUIRE_TOOL("7z");
    TP_REQUIRE_TOOL("tar");
    pack({"zip", at("a.zip"), src()});
    must_run({"unzip", "-tq", at("a.zip")});
    must_run({"7z", "t", at("a.zip")});
    EXPECT_EQ(read(at("a.zip")), test::digest(tree));

    pack({"tar", at("a.tar"), src()});
    pack({"tar.gz", at("backup.tar.gz"), src()});
    pack({"tgz", at("backup.tgz"), src()});
    pack({"tar.bz2", at("a.tar.bz2"), src()});
    // t lists, v is verbose, z and j read through gzip and bzip2; a broken archive fails must_run.
    for (const auto& [flags, name] :
         {std::pair{"-tvf", "a.tar"}, {"-tvzf", "backup.tar.gz"}, {"-tvjf", "a.tar.bz2"}})
        must_run({"tar", flags, at(name)});
    // The gzip member of a compressed tar is named after the archive: backup.tar in both forms.
    for (const char* name : {"backup.tar.gz", "backup.tgz"})
        EXPECT_NE(must_run({"gzip", "-lN", at(name)}).out.find("backup.tar\n"), std::string::npos) << name;
    must_run({"gzip", "-t", at("backup.tar.gz")});
    must_run({"bzip2", "-t", at("a.tar.bz2")});
    fsys::create_directories(dir / "untar");
    // The .tgz is unpacked by tar itself and the result compared with the source tree, so the
    // contents are checked as well as the format.
    must_run({"tar", "-xzf", at("backup.tgz"), "-C", at("untar")});
    EXPECT_EQ(read(at("untar")), test::digest(tree));

    // gz and bz2 compress a single file; decompressed by gzip and bzip2, each must give that
    // file's bytes back.
    pack({"gz", at("one.gz"), src() + "docs/sub/data.bin"});
    pack({"bz2", at("one.bz2"), src() + "docs/sub/data.bin"});
    must_run({"gzip", "-t", at("one.gz")});
    must_run({"bzip2", "-t", at("one.bz2")});
    EXPECT_EQ(must_run({"gzip", "-dc", at("one.gz")}).out, tree["docs/sub/data.bin"]);
    EXPECT_EQ(must_run({"bzip2", "-dc", at("one.bz2")}).out, tree["docs/sub/data.bin"]);
}

TEST_F(CompressTpfs, IsoInsideAZip) {
    TP_REQUIRE_TOOL("unzip");
    TP_REQUIRE_TOOL("isoinfo");
    TP_REQUIRE_TOOL("7z");
    // --label sets the volume id that isoinfo reports below; two sources, a folder and a file, go
    // into the image.
    pack({"iso.zip", "--label=BACKUP", at("disc.iso.zip"), src() + "docs", src() + "name with spaces.txt"});
    must_run({"7z", "t", at("disc.iso.zip")});
    // The zip holds one entry, disc.iso: an image with both trees.
    EXPECT_EQ(must_run({"unzip", "-Z1", at("disc.iso.zip")}).out, "disc.iso\n");
    // unzip -p writes the entry to standard output, which is saved as a file so isoinfo can read
    // it.
    test::write_file(dir / "disc.iso", must_run({"unzip", "-p", at("disc.iso.zip"), "disc.iso"}).out);
    std::string info = must_run({"isoinfo", "-d", "-i", at("disc.iso")}).out;
    EXPECT_NE(info.find("Volume id: BACKUP"), std::string::npos) << info;
    EXPECT_NE(info.find("Joliet with UCS level 3 found"), std::string::npos);
    // The path goes through the zip into the image inside it, and one file of the tree is compared
    // there.
    EXPECT_EQ(read(at("disc.iso.zip/disc.iso")).at("docs/sub/data.bin"),
              test::digest(tree).at("docs/sub/data.bin"));

    // Short names only: no Joliet tree.
    pack({"iso.zip", "--iso-only", at("short.zip"), src() + "docs"});
    // The image inside the zip is named after the zip: short.zip holds short.iso.
    EXPECT_EQ(must_run({"unzip", "-Z1", at("short.zip")}).out, "short.iso\n");
    test::write_file(dir / "short.iso", must_run({"unzip", "-p", at("short.zip"), "short.iso"}).out);
    info = must_run({"isoinfo", "-d", "-i", at("short.iso")}).out;
    EXPECT_NE(info.find("NO Joliet present"), std::string::npos) << info;
}

TEST_F(CompressTpfs, ZipLevelAndPassword) {
    TP_REQUIRE_TOOL("unzip");
    // "No compression" is still the deflate method, at level 0.
    pack({"-0", "zip", at("none.zip"), src() + "docs/readme.txt"});
    const std::string listing = must_run({"unzip", "-v", at("none.zip")}).out;
    // The verbose listing must name deflate (Defl:N) and must never show Stored.
    EXPECT_NE(listing.find("Defl:N"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Stored"), std::string::npos);

    // Every entry encrypted: unzip asks for the password, and only the right one opens it.
    pack({"--password-stdin", "zip", at("secret.zip"), src() + "docs"}, "open sesame\n");
    // The password comes from standard input with its newline, which is not part of it: "open
    // sesame" opens the archive and "wrong" does not.
    must_run({"unzip", "-tq", "-P", "open sesame", at("secret.zip")});
    EXPECT_NE(test::run({"unzip", "-tq", "-P", "wrong", at("secret.zip")}).status, 0);
    // With empty input, unzip cannot read a password and says so instead of extracting.
    const test::RunResult asked = test::run({"unzip", "-o", at("secret.zip"), "-d", at("asked")}, {}, "");
    EXPECT_NE((asked.out + asked.err).find("unable to get password"), std::string::npos)
        << asked.out << asked.err;
    EXPECT_NE(must_run({"zipinfo", "-v", at("secret.zip"), "docs/readme.txt"}).out.find("encrypted"),
              std::string::npos);
}

TEST_F(CompressTpfs, CpmImageForCpmtools) {
    TP_REQUIRE_TOOL("cpmls");
    pack({"dsk", at("a.dsk"), src() + "docs/readme.txt", src() + "name with spaces.txt"});
    // cpmls reads the image with the cpcdata disk format.
    const std::string listing = must_run({"cpmls", "-f", "cpcdata", at("a.dsk")}).out;
    EXPECT_NE(listing.find("readme.txt"), std::string::npos) << listing;
    // The long name is cut to eight characters with the spaces turned into '-': "name with
    // spaces.txt" is listed as name-wit.txt.
    EXPECT_NE(listing.find("name-wit.txt"), std::string::npos) << listing;
    // A folder, and 200,000 bytes for the 178K capacity, are refused and leave nothing.
    test::write_file(dir / "big.bin", std::string(200000, 'b'));
    test::RunResult r = tpfs({"pack", "dsk", at("no.dsk"), at("big.bin")});
    EXPECT_EQ(r.status, 1);
    // 200,000 bytes exceed the 181248 bytes the error message names, so pack exits with status 1.
    EXPECT_NE(r.err.find("Format can hold only 181248 bytes"), std::string::npos) << r.err;
    EXPECT_EQ(tpfs({"pack", "dsk", at("no.dsk"), src() + "docs"}).status, 1);
    // Neither refusal leaves a partial image behind.
    EXPECT_FALSE(fsys::exists(dir / "no.dsk"));
    // With --capacity=716 the same file fits and the pack succeeds.
    pack({"dsk", "--capacity=716", at("big.dsk"), at("big.bin")});
}

TEST_F(CompressTpfs, SelfExtractingProgramRunsHere) {
    TP_REQUIRE_TOOL("unzip");
    pack({"zip-exe", "--no-gui", "--default-folder=" + at("unpacked"), at("setup.zip.exe"), src()});
    const std::string program = test::read_file(dir / "setup.zip.exe");
    // The program is the stub, the settings block and the zip, which ends it.
    const size_t size_at = program.find("\nZipSize=", kStubSize);
    ASSERT_EQ(program.compare(kStubSize, 5, "[FE]\n"), 0);
    ASSERT_NE(size_at, std::string::npos);
    // The digits right after the 9 characters of "\nZipSize=" give the length of the zip at the
    // program's end.
    const size_t zip_size = std::stoul(program.substr(size_at + 9));
    // The settings block is what lies between the stub and the zip; the next check proves that the
    // three parts make up the whole program.
    const std::string block = program.substr(kStubSize, program.size() - zip_size - kStubSize);
    EXPECT_EQ(program.size(), kStubSize + block.size() + zip_size);
    EXPECT_EQ(block.back(), '\n');
    EXPECT_NE(block.find("\nNoGUI=1\n"), std::string::npos) << block;
    test::write_file(dir / "carried.zip", program.substr(program.size() - zip_size));
    must_run({"unzip", "-tq", at("carried.zip")});

    // Started with no GUI, the program unpacks into its default folder, whose contents must equal
    // the source tree.
    const test::RunResult r = test::run({at("setup.zip.exe")}, dir.str());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read(at("unpacked")), test::digest(tree));

    // zip-exe needs the local disk as the target; a missing icon fails the build and leaves nothing.
    pack({"zip", at("holder.zip"), src() + "docs/readme.txt"});
    // A target inside an archive is refused, since zip-exe writes only to the local disk.
    EXPECT_EQ(tpfs({"pack", "zip-exe", at("holder.zip") + "/x.zip.exe", src()}).status, 1);
    const test::RunResult bad = tpfs({"pack", "zip-exe", "--icon=" + at("none.ico"), at("x.zip.exe"), src()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("The specified icon could not be found."), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("Failed to create file " + at("x.zip.exe")), std::string::npos) << bad.err;
    // The failed build must not leave a half-written program.
    EXPECT_FALSE(fsys::exists(dir / "x.zip.exe"));
}

TEST_F(CompressTpfs, MakesfxTellsItsErrors) {
    const test::RunResult r =
        tpfs({"makesfx", "/sfx=\"" + at("o.exe") + "\"", "/zip=\"" + at("none.zip") + "\""});
    // A missing source zip gives status 1, the message on standard output and no output program.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\n\xAF ERROR: The source zip file could not be found.\n"), std::string::npos)
        << r.out;
    EXPECT_FALSE(fsys::exists(dir / "o.exe"));
}

TEST_F(CompressTpfs, ExtractWhatPeersMade) {
    TP_REQUIRE_TOOL("zip");
    TP_REQUIRE_TOOL("tar");
    // Run inside src so the archive paths are relative; LC_ALL=C.UTF-8 makes zip store the names
    // as UTF-8.
    must_run({"env", "LC_ALL=C.UTF-8", "zip", "-q", "-r", at("peer.zip"), "."}, at("src"));
    must_run({"tar", "-czf", at("peer.tar.gz"), "."}, at("src"));
    test::RunResult r = tpfs({"extract", at("peer.zip"), at("from-zip")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read(at("from-zip")), test::digest(tree));
    // The gzip file is opened as a folder, and the tar inside it is named by adding "/peer.tar" to
    // the path.
    r = tpfs({"extract", at("peer.tar.gz") + "/peer.tar", at("from-tar")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read(at("from-tar")), test::digest(tree));

    // Existing files stay without -f (and are told), and are replaced with it.
    test::write_file(dir / "from-zip/docs/readme.txt", "mine");
    // Without -f the existing file is kept and reported on standard error, and the run still ends
    // with status 0.
    r = tpfs({"extract", at("peer.zip"), at("from-zip")});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("not overwritten"), std::string::npos);
    EXPECT_EQ(test::read_file(dir / "from-zip/docs/readme.txt"), "mine");
    ASSERT_EQ(tpfs({"extract", "-f", at("peer.zip"), at("from-zip")}).status, 0);
    EXPECT_EQ(test::read_file(dir / "from-zip/docs/readme.txt"), "Read me.\n");

    // A folder inside an archive extracts its content; a plain file is no archive.
    ASSERT_EQ(tpfs({"extract", at("peer.zip") + "/docs", at("docs-only")}).status, 0);
    EXPECT_EQ(test::read_file(dir / "docs-only/readme.txt"), "Read me.\n");
    // A plain file given as the source is no archive, so extract fails with status 1.
    EXPECT_EQ(tpfs({"extract", src() + "docs/readme.txt", at("x")}).status, 1);
}

} // namespace
} // namespace tp::fs
