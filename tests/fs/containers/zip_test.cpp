/*
 * Exercises the zip container class end to end. It reads archives made by zip, bsdtar and 7z,
 * decodes names by host and flag, and opens encrypted entries with passwords from a callback or a
 * preset. It also covers detection behind a stub, writing archives that unzip and 7z accept,
 * listing and testing, extraction that stays inside its target, and seeking back in deflated
 * members. write_raw_zip builds archives byte for byte with minizip for cases the tools will not
 * produce. ZipFixture gives each test a temporary folder holding the sample tree, plus a container
 * root to mount through.
 */
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <map>
#include <set>

#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/containers/container_test_support.h"
#include "fs/containers/detect.h"
#include "fs/containers/zip.h"

namespace tp::fs {
namespace {

using test::kFolder;
using test::must_run;
using test::TreeMap;

// One entry for write_raw_zip. name goes into the archive unchanged, host fills the high byte of
// version-made-by, and flag is written as the general-purpose flags, where bit 11 (0x800) marks
// the name as UTF-8.
struct RawEntry {
    std::string name; // bytes as stored
    int host;         // version-made-by host
    std::string data;
    unsigned long flag = 0;
};

// Writes a zip with minizip directly, names and hosts exactly as given.
void write_raw_zip(const std::string& path, const std::vector<RawEntry>& entries) {
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    for (const RawEntry& e : entries) {
        zip_fileinfo zi{};
        // Asks for deflate at level 6 with a negative window size, which zlib takes as raw deflate
        // as zip stores it. It builds version-made-by as host << 8 | 20, so host 3 gives 0x0314,
        // with no password and no zip64 header.
        ASSERT_EQ(zipOpenNewFileInZip4_64(z, e.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          6, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                          static_cast<unsigned long>(e.host) << 8 | 20, e.flag, 0),
                  ZIP_OK);
        zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
}

// SetUp writes the sample tree to dir/src, and expected holds its digest, the form read_container
// answers in, so results compare directly.
struct ZipFixture : ::testing::Test {
    test::TempDir dir;
    test::ContainerRoot root;
    TreeMap tree = test::sample_tree();
    TreeMap expected = test::digest(tree);
    std::string src() { return (dir / "src").string(); }
    void SetUp() override { test::make_tree(dir / "src", tree); }
    // Tests that set the preset password leave it for TearDown to reset, so no later test inherits
    // it.
    void TearDown() override { zip_set_preset_password(""); }
};

// Archives made by the real tools read back exactly: names, folders, sizes and contents.
TEST_F(ZipFixture, ReadsWhatRealToolsWrite) {
    // Each row names the tool to look for and the command run inside src. ../out.zip puts the
    // archive in dir, outside the tree being packed; -fz makes zip write zip64 records.
    const struct {
        const char* tool;
        std::vector<std::string> argv;
    } makers[] = {
        {"zip", {"env", "LC_ALL=C.UTF-8", "zip", "-q", "-r", "-X", "../out.zip", "."}},
        {"bsdtar", {"env", "LC_ALL=C.UTF-8", "bsdtar", "--format", "zip", "-cf", "../out.zip", "."}},
        {"7z", {"env", "LC_ALL=C.UTF-8", "7z", "a", "-tzip", "-bd", "../out.zip", "."}},
        {"zip", {"env", "LC_ALL=C.UTF-8", "zip", "-q", "-r", "-fz", "../out.zip", "."}}, // zip64 records
    };
    // Absent tools are skipped one by one, so the test passes even when none is installed.
    for (const auto& m : makers) {
        if (!test::have_tool(m.tool)) continue;
        // Removed first because zip adds to an archive that already exists instead of replacing
        // it.
        std::filesystem::remove(dir / "out.zip");
        must_run(m.argv, src());
        EXPECT_EQ(test::read_container(&root.root, (dir / "out.zip").string()), expected)
            << m.argv[2] << " " << m.argv[3];
    }
}

TEST_F(ZipFixture, NamesByHostAndFlags) {
    const std::string path = (dir / "names.zip").string();
    // Host 0 is MS-DOS, 3 Unix and 11 NTFS. The expected names show the rules: DOS names decode as
    // CP437 and NTFS names as Windows-1252. Unix names decode as UTF-8 when valid and as CP437
    // otherwise, and bit 11 forces UTF-8. A backslash separates folders only in a DOS name.
    write_raw_zip(path, {
                            {"dos\x81.txt", 0, "cp437"},     // ü in CP437
                            {"ntfs\xfc.txt", 11, "cp1252"},  // ü in Windows-1252
                            {"unix\xc3\xbc.txt", 3, "utf8"}, // valid UTF-8 from Unix
                            {"unix\xe9.txt", 3, "not utf8"}, // not UTF-8: CP437
                            {"flag\xc3\xbc.txt", 0, "bit 11", 0x800},
                            {"old\\windows\\path.txt", 0, "backslashes"},
                            {"unix\\name.txt", 3, "a backslash in a Unix name"},
                        });
    // The DOS path with backslashes yields its parent folders as entries of their own, old and
    // old/windows.
    EXPECT_EQ(test::read_container(&root.root, path), (TreeMap{
                                                          {"dosü.txt", "cp437"},
                                                          {"ntfsü.txt", "cp1252"},
                                                          {"unixü.txt", "utf8"},
                                                          {"unixΘ.txt", "not utf8"},
                                                          {"flagü.txt", "bit 11"},
                                                          {"old", kFolder},
                                                          {"old/windows", kFolder},
                                                          {"old/windows/path.txt", "backslashes"},
                                                          {"unix\\name.txt", "a backslash in a Unix name"},
                                                      }));
}

// Shared with password_hook so tests can count how many times the driver asks.
int ask_count = 0;
// Answers every request with the string passed as user data and returns 1 to say a password was
// given. The expectations check that only reads ask and that an entry name always comes with the
// request.
int password_hook(int kind, const std::string& name, std::string* password, void* user) {
    EXPECT_EQ(kind, kZipPasswordRead);
    EXPECT_FALSE(name.empty());
    ++ask_count;
    *password = static_cast<const char*>(user);
    return 1;
}

// The root's password callback gives `password` (nullptr: no callback).
void answer_passwords(FSRoot* root, const char* password) {
    // user carries the password text to password_hook; the const_cast only fits the void* slot,
    // and the hook reads it back as const char*.
    root->callbacks.password = password ? password_hook : nullptr;
    root->callbacks.user = const_cast<char*>(password);
}

TEST_F(ZipFixture, EncryptedEntries) {
    TP_REQUIRE_TOOL("zip");
    must_run({"zip", "-q", "-r", "-P", "s3cret", "../enc.zip", "docs"}, src());
    const std::string zip = (dir / "enc.zip").string();

    // No password at all: the entry cannot be opened, the listing still works.
    EXPECT_EQ(test::read_through(&root.root, zip + "/docs/readme.txt").substr(0, 7), "<error:");
    answer_passwords(&root.root, "wrong");
    FSDriver* d = test::mount(&root.root, zip);
    ASSERT_NE(d, nullptr);
    // Reset after mounting, so only asks made by the opens below are counted.
    ask_count = 0;
    EXPECT_EQ(d->cls->open_file(d, "docs/readme.txt", kOpenRead, nullptr), nullptr);
    EXPECT_EQ(errno, EKEYREJECTED); // a password that does not fit, told apart from none
    EXPECT_EQ(ask_count, 1); // once per open
    EXPECT_EQ(d->cls->open_file(d, "docs/readme.txt", kOpenProbe, nullptr), nullptr);
    EXPECT_EQ(ask_count, 1); // probing a path never asks
    driver_release(&d);
    answer_passwords(&root.root, "s3cret");
    EXPECT_EQ(test::digest({{"x", test::read_through(&root.root, zip + "/docs/sub/data.bin")}}),
              test::digest({{"x", tree["docs/sub/data.bin"]}}));
    answer_passwords(&root.root, nullptr);
    // With the hook removed, only the preset password can open the entry.
    zip_set_preset_password("s3cret");
    EXPECT_EQ(test::read_through(&root.root, zip + "/docs/readme.txt"), "Read me.\n");
}

// Without a password an encrypted entry is reported untested, never damaged; with the right one it
// is tested; a password that does not fit leaves it untested too, and says so.
TEST_F(ZipFixture, TestingEncryptedEntries) {
    TP_REQUIRE_TOOL("zip");
    must_run({"zip", "-q", "-r", "-P", "s3cret", "../enc.zip", "docs"}, src());
    // Each row gives the preset password, the hook's password, the expected answer of test_driver,
    // and the errno every untested finding must carry. EACCES is expected when there is no
    // password at all, EKEYREJECTED when a wrong one was given.
    const struct {
        const char* preset;
        const char* hook; // the password the hook gives, or none
        int answer;
        int error; // of every finding
    } cases[] = {{"", nullptr, kTestUntested, EACCES},
                 {"", "wrong", kTestUntested, EKEYREJECTED},
                 {"s3cret", nullptr, kTestSound, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hook ? c.hook : c.preset);
        zip_set_preset_password(c.preset);
        answer_passwords(&root.root, c.hook);
        FSDriver* d = test::mount(&root.root, (dir / "enc.zip").string());
        ASSERT_NE(d, nullptr);
        FSTestReport report;
        EXPECT_EQ(test_driver(d, &report), c.answer);
        driver_release(&d);
        EXPECT_TRUE(report.damaged.empty());
        // A sound answer leaves no untested findings to check.
        if (c.answer == kTestSound) continue;
        std::set<std::string> untested;
        for (const FSTestFinding& f : report.untested) {
            untested.insert(f.path);
            EXPECT_EQ(f.error, c.error) << f.path;
        }
        // All three files under docs were encrypted by zip -P, so each one must be reported
        // untested.
        EXPECT_EQ(untested, (std::set<std::string>{"docs/readme.txt", "docs/empty.txt", "docs/sub/data.bin"}));
    }
}

// A Linux name may be any bytes: bit 11 (UTF-8) is set only for names that are UTF-8, so that
// readers that trust the bit take the archive (bsdtar refuses a mislabelled name), and the bytes
// come out as they went in.
TEST_F(ZipFixture, NamesThatAreNotUtf8AreNotMarkedUtf8) {
    TP_REQUIRE_TOOL("bsdtar");
    test::TempDir names;
    test::write_file(names / "caf\xe9.txt", "latin-1 name");
    test::write_file(names / "caf\xc3\xa9.txt", "utf-8 name");
    const std::string zip = (dir / "names.zip").string();
    // pack_tree writes through the zip class, so the flags inspected below are the ones this
    // writer chose.
    test::pack_tree(&root.root, kZipClass, names.str(), zip);

    const std::string bytes = test::read_file(zip);
    std::map<std::string, unsigned> flags; // name -> general-purpose flags of its central record
    // Scans for central directory signatures. In each record the flags are the little-endian
    // 16-bit field at at + 8, the name length is at at + 28, and the name starts at at + 46, as
    // the zip format lays out a central record; stepping by 4 moves past the matched signature.
    for (size_t at = 0; (at = bytes.find("PK\x01\x02", at)) != std::string::npos; at += 4) {
        auto le16 = [&](size_t p) { return unsigned(uint8_t(bytes[p])) | unsigned(uint8_t(bytes[p + 1])) << 8; };
        flags[bytes.substr(at + 46, le16(at + 28))] = le16(at + 8);
    }
    // Only the UTF-8 name may carry bit 11.
    EXPECT_EQ(flags.at("caf\xc3\xa9.txt") & 0x800, 0x800u);
    EXPECT_EQ(flags.at("caf\xe9.txt") & 0x800, 0u);

    const std::string out = (dir / "out").string();
    std::filesystem::create_directories(out);
    // run rather than must_run, so a refusal shows as a status together with bsdtar's error text.
    const test::RunResult r = test::run({"env", "LC_ALL=C.UTF-8", "bsdtar", "-xf", zip, "-C", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::read_file(dir / "out" / "caf\xe9.txt"), "latin-1 name");
    EXPECT_EQ(test::read_file(dir / "out" / "caf\xc3\xa9.txt"), "utf-8 name");
    // Read back by the rule for names from Unix without the bit: UTF-8 when valid, else CP437.
    EXPECT_EQ(test::read_container(&root.root, zip),
              (TreeMap{{"caf\xc3\xa9.txt", "utf-8 name"}, {"caf\xce\x98.txt", "latin-1 name"}}));
}

TEST_F(ZipFixture, ZipBehindAStubAndFalseSignatures) {
    TP_REQUIRE_TOOL("zip");
    must_run({"zip", "-q", "-r", "../plain.zip", "docs"}, src());
    const std::string sfx = (dir / "sfx.bin").string();
    // A stub of MZ and 5000 filler bytes sits in front of the archive, so every offset in the
    // archive is off by 5002 until zip -A rewrites them.
    test::write_file(sfx, "MZ" + std::string(5000, 'x') + test::read_file(dir / "plain.zip"));
    must_run({"zip", "-q", "-A", sfx}); // offsets adjusted as for a self-extractor
    // Starts with the PK letters but holds no zip records; detection must not take it for an
    // archive.
    test::write_file(dir / "pk.bin", "PK but nothing more, and some text to make it longer than the header");

    auto detected = [&](const std::string& path) {
        FSDriver* host = root.host();
        // The host driver takes paths without the leading slash of the absolute path.
        FSFile* f = host->cls->open_file(host, path.substr(1), kOpenProbe, nullptr);
        EXPECT_NE(f, nullptr);
        const FSType t = detect(f, registry());
        file_close(&f);
        return t;
    };
    EXPECT_EQ(detected((dir / "plain.zip").string()), kTypeZip);
    // An archive behind a stub is detected only as a trial zip, yet reading through it must still
    // work.
    EXPECT_EQ(detected(sfx), kTypeZipTrial);
    EXPECT_EQ(detected((dir / "pk.bin").string()), kTypeUnknown);
    EXPECT_EQ(test::read_through(&root.root, sfx + "/docs/readme.txt"), "Read me.\n");
}

TEST_F(ZipFixture, WrittenArchivesPassTheRealTools) {
    const std::string zip = (dir / "ours.zip").string();
    test::pack_tree(&root.root, kZipClass, src(), zip);
    EXPECT_EQ(test::read_container(&root.root, zip), expected);
    if (test::have_tool("unzip")) {
        must_run({"unzip", "-tq", zip});
        must_run({"env", "LC_ALL=C.UTF-8", "unzip", "-q", zip, "-d", (dir / "out").string()});
        EXPECT_EQ(test::read_container(&root.root, (dir / "out").string()), expected);
    }
    if (test::have_tool("7z")) must_run({"7z", "t", zip});

    // Set only around the pack that should encrypt, and cleared after it, so no later write is
    // encrypted.
    root.root.callbacks.compression_password = "pass word";
    const std::string enc = (dir / "enc.zip").string();
    test::pack_tree(&root.root, kZipClass, src(), enc, "0");
    root.root.callbacks.compression_password.clear();
    if (test::have_tool("unzip")) must_run({"unzip", "-tq", "-P", "pass word", enc});
    if (test::have_tool("7z")) {
        must_run({"7z", "t", "-ppass word", enc});
        // A wrong password must make 7z fail, which shows the archive really is encrypted.
        EXPECT_NE(test::run({"7z", "t", "-pnope", enc}).status, 0);
    }
    // Reading back needs the password as a preset, since no callback answers.
    zip_set_preset_password("pass word");
    EXPECT_EQ(test::read_container(&root.root, enc), expected);
}

TEST_F(ZipFixture, ListItemsMethodsAndTest) {
    TP_REQUIRE_TOOL("zip");
    std::string text;
    // 2000 lines cycling through 37 numbers compress well, so the deflate levels below produce
    // different entries.
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i % 37) + " of a text that compresses\n";
    test::write_file(dir / "src/text.txt", text);
    test::write_file(dir / "src/text2.txt", text);
    // Each zip call adds one entry at its own level: -0 stores, -1 is fastest, -9 is best, and no
    // option is the default. The list keeps this order, which the method names Stored, Defl:F,
    // Defl:X and Defl:N follow.
    must_run({"zip", "-q", "-0", "../m.zip", "name with spaces.txt"}, src());
    must_run({"zip", "-q", "-1", "../m.zip", "text.txt"}, src());
    must_run({"zip", "-q", "-9", "../m.zip", "docs/sub/data.bin"}, src());
    must_run({"zip", "-q", "../m.zip", "text2.txt"}, src());
    FSDriver* d = test::mount(&root.root, (dir / "m.zip").string());
    ASSERT_NE(d, nullptr);
    std::vector<FSArchiveItem> items;
    ASSERT_EQ(kZipClass.list_items(d, &items), 0);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].method, "Stored");
    EXPECT_EQ(items[1].method, "Defl:F");
    EXPECT_EQ(items[2].method, "Defl:X");
    EXPECT_EQ(items[3].method, "Defl:N");
    EXPECT_EQ(items[2].name, "docs/sub/data.bin");
    EXPECT_EQ(items[2].size, tree["docs/sub/data.bin"].size());
    EXPECT_LT(items[2].packed_size, items[2].size);
    EXPECT_NE(items[2].time, 0);
    // test answers 1 for an archive whose entries check out and 0 once a CRC fails, as the
    // corrupted copy below shows.
    EXPECT_EQ(kZipClass.test(d, nullptr), 1);
    // The mounted archive is read-only, so make_dir fails with -1.
    EXPECT_EQ(kZipClass.is_read_only(d), 1);
    EXPECT_EQ(kZipClass.make_dir(d, "x", kTimeAllOnes), -1);
    driver_release(&d);

    // A flipped byte in the data of the stored entry: its CRC no longer matches.
    std::string bytes = test::read_file(dir / "m.zip");
    // The name holds "spaces" followed by a dot, so a match on "spaces" plus a newline lies in the
    // stored data, which an -0 entry keeps in the archive unchanged.
    const size_t at = bytes.find("spaces\n");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'S';
    test::write_file(dir / "bad.zip", bytes);
    d = test::mount(&root.root, (dir / "bad.zip").string());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(kZipClass.test(d, nullptr), 0);
    driver_release(&d);
    EXPECT_EQ(
        test::read_through(&root.root, (dir / "bad.zip").string() + "/name with spaces.txt").substr(0, 7),
        "<error:");
}

// Bumped by count_failure, which returns 0 each time. The test shows that extraction still goes on
// to later entries after a refusal.
int refused_count = 0;
int count_failure(FSDriver*, const std::string&, FSCopyParams*) {
    ++refused_count;
    return 0;
}

TEST_F(ZipFixture, ExtractAllKeepsEveryWriteInsideTheTarget) {
    const std::string zip = (dir / "evil.zip").string();
    // Four names leave or bypass the target: a parent step, an absolute path, a step back through
    // a folder, and a DOS name with backslashes. Only fine/ok.txt stays inside.
    write_raw_zip(zip, {
                           {"../escaped.txt", 3, "up"},
                           {"/tmp/absolute.txt", 3, "absolute"},
                           {"a/../../escaped2.txt", 3, "sneaky"},
                           {"fine/ok.txt", 3, "ok"},
                           {"..\\dos-escape.txt", 0, "dos"},
                       });
    std::filesystem::create_directories(dir / "target/inner");
    FSDriver* d = test::mount(&root.root, zip);
    ASSERT_NE(d, nullptr);
    FSCopyParams params;
    params.failure = count_failure;
    refused_count = 0;
    // Host paths are relative to the root, hence the dropped leading slash.
    const std::string target = (dir / "target/inner").string().substr(1);
    // The answer is -1 because entries were refused, though the allowed one is still written.
    EXPECT_EQ(kZipClass.extract_all(d, root.host(), target, &params), -1);
    driver_release(&d);
    EXPECT_EQ(refused_count, 4);
    EXPECT_EQ(test::read_file(dir / "target/inner/fine/ok.txt"), "ok");
    // Every regular file under dir is counted, so any file written outside target/inner but inside
    // dir would raise the total.
    size_t files = 0, sample_files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        files += e.is_regular_file();
    for (const auto& [path, content] : tree)
        sample_files += content != kFolder;
    EXPECT_EQ(files, sample_files + 2); // the sample's files, evil.zip and ok.txt
    EXPECT_FALSE(std::filesystem::exists("/tmp/absolute.txt"));
}

TEST_F(ZipFixture, ExtractAllWritesTheTree) {
    const std::string zip = (dir / "ours.zip").string();
    test::pack_tree(&root.root, kZipClass, src(), zip);
    FSDriver* d = test::mount(&root.root, zip);
    ASSERT_NE(d, nullptr);
    std::filesystem::create_directories(dir / "x");
    FSCopyParams params;
    // 0 when no entry is refused.
    EXPECT_EQ(kZipClass.extract_all(d, root.host(), (dir / "x").string().substr(1), &params), 0);
    driver_release(&d);
    EXPECT_EQ(test::read_container(&root.root, (dir / "x").string()), expected);
}

// Going back in a deflated member starts from a mark taken on the way, a few MiB before the
// place, not again from the member's first byte: 20 steps back through a 24 MiB member read
// a fraction of what inflating from the start each time would read. Encrypted members too.
TEST_F(ZipFixture, GoingBackInADeflatedMember) {
    // 24 MiB of text packed with zip -9 into one deflated member, once plain and once encrypted
    // with pw.
    const std::string data = test::wordy_text(24 << 20, 5);
    test::write_file(dir / "big.txt", data);
    must_run({"zip", "-q", "-9", "plain.zip", "big.txt"}, dir.str());
    must_run({"zip", "-q", "-9", "-P", "pw", "secret.zip", "big.txt"}, dir.str());
    for (const char* name : {"plain.zip", "secret.zip"}) {
        SCOPED_TRACE(name);
        // Set for both archives; the plain one has no encrypted member to use it.
        zip_set_preset_password("pw");
        const auto packed = static_cast<double>(std::filesystem::file_size(dir / name));
        FSDriver* d = test::mount(&root.root, (dir / name).string());
        ASSERT_NE(d, nullptr);
        const int steps = 20;
        // Each of the 20 steps goes back 1 MiB, from 23 MiB down to 4 MiB.
        const int64_t step = 1 << 20;
        // From the start each time: the packed bytes up to each place.
        double from_start = 0;
        // Inflating from the start up to place p reads about packed × p / size bytes, taking the
        // compression as even. With 24 MiB and these steps the sum is packed × 270 / 24, about
        // 11.25 archives, so the limit of a quarter is about 2.8 archives.
        for (int i = 1; i <= steps; ++i)
            from_start += packed * static_cast<double>(data.size() - i * step) / static_cast<double>(data.size());
        const uint64_t read = test::read_going_back(d, "big.txt", data, steps, step);
        EXPECT_LT(static_cast<double>(read), from_start / 4) << read << " bytes read";
        driver_release(&d);
    }
}

} // namespace
} // namespace tp::fs
