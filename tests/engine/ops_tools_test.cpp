// The file tools' formats and rules: rename by mask, chunk sizes, the overwrite answers, progress
// accounting, Base64, C arrays, checksums, file length, change case and nested folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "fs/classes.h"
#include "fs/driver_calls.h"
#include "fs/host.h"
#include "ops/engine/base64.h"
#include "ops/engine/checksum.h"
#include "ops/engine/file_convert.h"
#include "ops/engine/file_tools.h"
#include "ops/engine/overwrite_policy.h"
#include "ops/engine/progress_meter.h"
#include "ops/engine/rename_mask.h"
#include "support/test_env.h"

using namespace tp::ops;
using namespace tp::fs;
using tp::test::read_file;
using tp::test::TempDir;
using tp::test::write_file;

namespace {

// Only one star, one dot and no separator make a mask, as the false cases show.
TEST(OpsRenameMask, RecognisesMasks) {
    EXPECT_TRUE(is_rename_mask("*.txt"));
    EXPECT_TRUE(is_rename_mask("readme.*"));
    EXPECT_FALSE(is_rename_mask("a.txt"));    // no star
    EXPECT_FALSE(is_rename_mask("*.tar.gz")); // two dots
    EXPECT_FALSE(is_rename_mask("*.*"));      // two stars
    EXPECT_FALSE(is_rename_mask("x/*.txt"));  // a separator
}

// A star before the dot keeps the name up to its last dot, so archive.tar.gz with *.tgz gives
// archive.tar.tgz. A name with no dot, or only a leading one, stays whole and gains the extension.
// A fixed stem keeps only the last extension, or none.
TEST(OpsRenameMask, NewNames) {
    struct Case {
        const char* name;
        const char* mask;
        const char* expected;
    } cases[] = {
        {"report.doc", "*.txt", "report.txt"},   {"archive.tar.gz", "*.tgz", "archive.tar.tgz"},
        {"Makefile", "*.mk", "Makefile.mk"},     {"notes.txt", "readme.*", "readme.txt"},
        {"Makefile", "readme.*", "readme"},      {".profile", "*.bak", ".profile.bak"},
        {"a.b.c", "x.*", "x.c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply_rename_mask(c.name, c.mask), c.expected) << c.name << " " << c.mask;
}

// Non-FTP sizes split into at least 8 chunks (800 gives 100) and FTP sizes into at least 128
// (12800 gives 100). Tiny sizes give 1. The buffer caps the chunk, so 1 GiB gives 524288 and 80000
// with a 4096 buffer gives 4096.
TEST(OpsProgress, ChunkSizes) {
    struct Case {
        int64_t size;
        size_t buffer;
        bool ftp;
        size_t expected;
    } cases[] = {
        {0, 512 * 1024, false, 1},           {7, 512 * 1024, false, 1},
        {8, 512 * 1024, false, 1},           {800, 512 * 1024, false, 100},
        {1 << 30, 512 * 1024, false, 524288}, {12800, 512 * 1024, true, 100},
        {100, 512 * 1024, true, 1},          {80000, 4096, false, 4096},
    };
    for (const Case& c : cases) {
        size_t chunk = chunk_size(c.size, c.buffer, c.ftp);
        EXPECT_EQ(chunk, c.expected) << c.size;
        // At least 8 (128) reports whenever the buffer does not cap the chunk.
        if (c.size >= (c.ftp ? 128 : 8) && chunk < c.buffer) {
            // Ceiling division counts the reports: 800 in chunks of 100 gives 8, and 12800 in
            // chunks of 100 gives 128.
            EXPECT_GE((c.size + static_cast<int64_t>(chunk) - 1) / static_cast<int64_t>(chunk), c.ftp ? 128 : 8);
        }
    }
}

TEST(OpsOverwrite, EveryAnswer) {
    using D = OverwritePolicy::Decision;
    {
        OverwritePolicy p;
        EXPECT_EQ(p.decide(1, 2), D::Ask);
        EXPECT_EQ(p.answer(Answer::Yes, 1, 2), D::Overwrite);
        EXPECT_EQ(p.decide(1, 2), D::Ask); // Yes settles only this file
        EXPECT_EQ(p.answer(Answer::No, 1, 2), D::Skip);
        EXPECT_EQ(p.decide(1, 2), D::Ask);
        EXPECT_EQ(p.answer(Answer::Cancel, 1, 2), D::Cancel);
    }
    {
        OverwritePolicy p;
        // NoToAll skips this file and every later decision, whatever the times.
        EXPECT_EQ(p.answer(Answer::NoToAll, 1, 2), D::Skip);
        EXPECT_EQ(p.decide(1, 2), D::Skip);
        EXPECT_EQ(p.decide(5, 2), D::Skip);
    }
    {
        OverwritePolicy p;
        // YesToAll overwrites this file and every later one.
        EXPECT_EQ(p.answer(Answer::YesToAll, 9, 2), D::Overwrite);
        EXPECT_EQ(p.decide(9, 2), D::Overwrite);
    }
    {
        // Yes to older: a newer target is skipped, an older one overwritten, this file included.
        OverwritePolicy p;
        // Only a first time strictly below the second overwrites: 1 against 2 overwrites, while 2
        // or 3 against 2 skip, and so does 9 against 2 at the answer itself.
        EXPECT_EQ(p.answer(Answer::YesToOlder, 9, 2), D::Skip);
        EXPECT_EQ(p.decide(1, 2), D::Overwrite);
        EXPECT_EQ(p.decide(2, 2), D::Skip);
        EXPECT_EQ(p.decide(3, 2), D::Skip);
    }
}

TEST(OpsProgress, SkippedFilesKeepTheEstimateRight) {
    double now = 100;
    ProgressMeter m;
    m.set_clock([&] { return now; });
    m.start(1000);
    EXPECT_EQ(m.total_percent(), 0);
    EXPECT_LT(m.seconds_left(), 0); // nothing known yet

    // A 200-byte file half done after 2 seconds leaves 900 of 1000 bytes at 50 bytes a second,
    // which is 18 seconds.
    m.begin_file(200);
    now += 2;
    m.add_chunk(100);
    EXPECT_EQ(m.file_percent(), 50);
    EXPECT_DOUBLE_EQ(m.seconds_left(), 900 * 2 / 100.0); // 50 bytes a second
    m.add_chunk(100);

    // A skipped file of 600 bytes takes no time: 200 bytes remain at 100 bytes a second.
    m.skip_file(600);
    // 200 copied plus 600 skipped make 800 of 1000, so 80 percent. The rate stays 200 bytes over 2
    // seconds.
    EXPECT_EQ(m.total_percent(), 80);
    EXPECT_DOUBLE_EQ(m.seconds_left(), 200 / 100.0);

    // Time spent on a question does not slow the rate down.
    m.pause();
    now += 60;
    m.resume();
    EXPECT_DOUBLE_EQ(m.seconds_left(), 200 / 100.0);

    // A failed file: its rest counts as done.
    m.begin_file(200);
    m.add_chunk(50);
    // end_file_short credits the 150 unread bytes, so 200 + 600 + 200 reaches 1000, which is 100
    // percent.
    m.end_file_short();
    EXPECT_EQ(m.total_percent(), 100);
    EXPECT_EQ(m.file_percent(), 100);

    // A zero total and a zero-byte file both read as complete.
    ProgressMeter empty;
    empty.start(0);
    empty.begin_file(0);
    EXPECT_EQ(empty.total_percent(), 100);
    EXPECT_EQ(empty.file_percent(), 100);
}

// Speed stays 0 until three seconds have passed and is then total bytes over total time. 3000
// bytes at second 3 give 1000, and 12000 bytes at second 6 give 2000.
TEST(OpsProgress, SpeedIsRecomputedEveryThreeSeconds) {
    double now = 0;
    ProgressMeter m;
    m.set_clock([&] { return now; });
    m.start(1 << 20);
    m.add_chunk(3000);
    now = 1;
    EXPECT_EQ(m.speed(), 0);
    now = 3;
    EXPECT_DOUBLE_EQ(m.speed(), 1000);
    m.add_chunk(9000);
    now = 4;
    EXPECT_DOUBLE_EQ(m.speed(), 1000); // kept until three more seconds passed
    now = 6;
    EXPECT_DOUBLE_EQ(m.speed(), 2000);
}

// Padding follows the leftover bytes: one byte gives two '=' signs, two give one, and three give
// none.
TEST(OpsBase64, Encoding) {
    EXPECT_EQ(base64_encode(""), "");
    EXPECT_EQ(base64_encode("a"), "YQ==");
    EXPECT_EQ(base64_encode("ab"), "YWI=");
    EXPECT_EQ(base64_encode("abc"), "YWJj");
    EXPECT_EQ(base64_encode(std::string("\xff\xfe\x00", 3)), "//4A");
    // Pieces of any size give the same text as one piece.
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data.push_back(static_cast<char>(i * 7));
    std::string pieces;
    Base64Encoder e;
    // Steps cycle 1, 2, 3, 4, 5, 1 and so on, so three-byte groups are split at every offset. The
    // last piece is cut to what remains.
    for (size_t at = 0, step = 1; at < data.size(); at += step, step = step % 5 + 1)
        e.add(data.data() + at, std::min(step, data.size() - at), &pieces);
    e.finish(&pieces);
    EXPECT_EQ(pieces, base64_encode(data));
    // The encoder never wraps its output into lines.
    EXPECT_EQ(pieces.find('\n'), std::string::npos);
}

std::string decode(const std::string& text, bool* ok) {
    Base64Decoder d;
    std::string out;
    for (char c : text) // one character at a time: the hardest split
        d.add(&c, 1, &out);
    *ok = d.finish(&out);
    return out;
}

// Decoding stops at the first '=', skips whitespace and accepts a missing final padding. It fails
// on "Y", on "YQ=" and on empty text.
TEST(OpsBase64, DecodingRules) {
    struct Case {
        std::string text;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"YWJj", "abc", true},
        {"YWI=", "ab", true},
        {"YQ==", "a", true},
        {"YQ==garbage", "a", true},           // nothing after the padding is read
        {"YWI=YWJj", "ab", true},             // the first "=" ends the text
        {"YWJjZA", "abcd", true},             // a last group without its padding
        {"YWJj\nYWJj", "abcabc", true},       // wrapped text: line breaks are skipped
        {"YW\r\nJj YW\tI=", "abcab", true},
        {"YW*j", "a\x60\x23", true}, // another foreign character counts as 0
        {"YQ=", "", false},                   // fewer than four characters, padding included
        {"", "", false},
        {"Y", "", false},
    };
    for (const Case& c : cases) {
        bool ok = false;
        std::string out = decode(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << c.text;
        }
    }
}

TEST(OpsCArray, Format) {
    // '-', '+', '&' and '.' each become '_'.
    EXPECT_EQ(c_array_name("my-file+v1&2.tar.gz"), "my_file_v1_2_tar_gz");
    auto text = [](const std::string& bytes) {
        CArrayWriter w("x");
        std::string out;
        w.begin(&out);
        w.add(bytes.data(), bytes.size(), &out);
        w.finish(&out);
        return out;
    };
    // Empty input still gets the declaration and closing brace, with nothing between them.
    EXPECT_EQ(text(""), "static const unsigned char x[] = {\n};\n");
    EXPECT_EQ(text("abc"), "static const unsigned char x[] = {\n0x61, 0x62, 0x63\n};\n");
    std::string sixteen(16, '\xab');
    std::string line;
    for (int i = 0; i < 16; ++i)
        line += i < 15 ? "0xab, " : "0xab";
    // Sixteen bytes fill one line exactly, with no trailing comma.
    EXPECT_EQ(text(sixteen), "static const unsigned char x[] = {\n" + line + "\n};\n");
    std::string full_line = line.substr(0, line.size()) + ", ";
    // A seventeenth byte adds a comma after the sixteenth and starts a new line.
    EXPECT_EQ(text(sixteen + "\x01"), "static const unsigned char x[] = {\n" + full_line + "\n0x01\n};\n");
}

// Each test mounts a fresh temporary folder as a host driver and releases it afterwards.
struct HostFixture : ::testing::Test {
    TempDir dir;
    FSDriver* host = nullptr;
    void SetUp() override { host = kHostClass.mount_path(nullptr, nullptr, dir.str(), kOpenProbe, {}); }
    void TearDown() override { driver_release(&host); }
    // Returns the hex digest, or an empty string when the file does not open.
    std::string checksum(const std::string& name, ChecksumKind kind) {
        FSFile* f = driver_open_file(host, name, kOpenRead, nullptr);
        std::string hex;
        EXPECT_TRUE(f);
        if (f) {
            EXPECT_EQ(checksum_file(f, kind, &hex), 0);
        }
        file_close(&f);
        return hex;
    }
};

TEST_F(HostFixture, Checksums) {
    write_file(dir / "abc", "abc");
    write_file(dir / "empty", "");
    EXPECT_EQ(checksum("abc", ChecksumKind::Crc32), "352441c2");
    // The line is the name, a colon, the digest and CRLF.
    EXPECT_EQ(checksum_line("abc", checksum("abc", ChecksumKind::Crc32)), "abc: 352441c2\r\n");
    EXPECT_EQ(checksum("abc", ChecksumKind::Md5), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(checksum("empty", ChecksumKind::Crc32), "00000000");
    EXPECT_EQ(checksum("empty", ChecksumKind::Md5), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(HostFixture, ChecksumsAgreeWithMd5sumOverSeveralChunks) {
    TP_REQUIRE_TOOL("md5sum");
    std::string data;
    // Three full chunks and a partial one, so the digest must carry its state across chunk
    // boundaries.
    for (size_t i = 0; i < 3 * kChecksumChunk + 12345; ++i)
        data.push_back(static_cast<char>((i * 2654435761u) >> 13));
    write_file(dir / "big", data);
    auto r = tp::test::run({"md5sum", (dir / "big").string()});
    ASSERT_EQ(r.status, 0);
    // md5sum prints the 32 hex digits first.
    EXPECT_EQ(checksum("big", ChecksumKind::Md5), r.out.substr(0, 32));
}

TEST_F(HostFixture, Conversions) {
    write_file(dir / "a.txt", "abc");
    // A fixed modification time on the source, checked later on each made file.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, (dir / "a.txt").c_str(), times, 0);
    std::string made;
    ASSERT_EQ(convert_file(host, "a.txt", Conversion::Backup, 4096, &made), 0);
    EXPECT_EQ(made, "a.txt.bak");
    EXPECT_EQ(read_file(dir / "a.txt.bak"), "abc");
    ASSERT_EQ(convert_file(host, "a.txt", Conversion::CArray, 2, &made), 0);
    // The array is named after the file: a.txt gives a_txt.
    EXPECT_EQ(read_file(dir / "a.txt.c"), "static const unsigned char a_txt[] = {\n0x61, 0x62, 0x63\n};\n");
    ASSERT_EQ(convert_file(host, "a.txt", Conversion::ToBase64, 2, &made), 0);
    EXPECT_EQ(read_file(dir / "a.txt.base64"), "YWJj");
    ASSERT_EQ(convert_file(host, "a.txt.base64", Conversion::FromBase64, 3, &made), 0);
    EXPECT_EQ(made, "a.txt.base64.bin");
    EXPECT_EQ(read_file(dir / "a.txt.base64.bin"), "abc");
    for (const char* name : {"a.txt.bak", "a.txt.c", "a.txt.base64"}) {
        struct stat st;
        ASSERT_EQ(stat((dir / name).c_str(), &st), 0);
        // Each made file keeps the source's modification time.
        EXPECT_EQ(st.st_mtime, 1000000000) << name;
    }
    // Too short to decode: a failure, and no file is left.
    write_file(dir / "short.base64", "YQ=");
    EXPECT_EQ(convert_file(host, "short.base64", Conversion::FromBase64, 4096), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(std::filesystem::exists(dir / "short.base64.bin"));
    // A missing source also fails with -1.
    EXPECT_EQ(convert_file(host, "missing", Conversion::ToBase64, 4096), -1);
}

TEST_F(HostFixture, FileLength) {
    write_file(dir / "ten", "0123456789");
    ASSERT_EQ(set_file_length(host, "ten", 4), 0);
    EXPECT_EQ(read_file(dir / "ten"), "0123");
    write_file(dir / "ten", "0123456789");
    ASSERT_EQ(set_file_length(host, "ten", 20), 0);
    // Shortening cuts the file, and lengthening from 10 to 20 bytes pads with 10 zero bytes.
    EXPECT_EQ(read_file(dir / "ten"), std::string("0123456789") + std::string(10, '\0'));
    EXPECT_EQ(set_file_length(host, "missing", 4), -1);

    ASSERT_EQ(make_zero_file(host, "zero-filled.bin", 2560), 0);
    EXPECT_EQ(read_file(dir / "zero-filled.bin"), std::string(2560, '\0'));

    int64_t n = 0;
    EXPECT_TRUE(parse_length(" 12 ", 0, &n));
    EXPECT_EQ(n, 12);
    EXPECT_TRUE(parse_length("3", 2, &n));
    // The second argument picks a unit: "3" with 0 is 3 bytes' worth as given, and with 2 it
    // becomes 3 << 20.
    EXPECT_EQ(n, 3 << 20);
    EXPECT_FALSE(parse_length("-1", 0, &n));
    EXPECT_FALSE(parse_length("1.5", 0, &n));
    EXPECT_FALSE(parse_length("", 0, &n));
    EXPECT_FALSE(parse_length("99999999999999999999", 0, &n));
    // Negative, fractional, empty and overlong values are refused, and so is 9000000000 once unit
    // 3 scales it.
    EXPECT_FALSE(parse_length("9000000000", 3, &n));
}

TEST_F(HostFixture, ChangeCase) {
    write_file(dir / "README", "x");
    write_file(dir / "Mixed.Txt", "y");
    // A return of 1 means the name already had the case, 0 means a rename, and -1 means a refusal.
    EXPECT_EQ(change_name_case(host, "", "README", true), 1); // already upper: nothing happens
    EXPECT_TRUE(std::filesystem::exists(dir / "README"));
    EXPECT_EQ(change_name_case(host, "", "Mixed.Txt", false), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "mixed.txt"));
    EXPECT_EQ(name_in_case("ÉTÉ", false), "été");
    // Bytes that are not UTF-8 stay as they are, while ASCII letters still change.
    EXPECT_EQ(name_in_case(std::string("A\xff"), false), std::string("a\xff")); // not UTF-8: bytes
    // A name that exists in the other case is another file here: it is not replaced.
    write_file(dir / "dup", "1");
    write_file(dir / "DUP", "2");
    // The rename is refused rather than replacing DUP.
    EXPECT_EQ(change_name_case(host, "", "dup", true), -1);
    EXPECT_EQ(read_file(dir / "DUP"), "2");
}

TEST_F(HostFixture, NestedFolders) {
    std::string first;
    ASSERT_EQ(make_folder_path(host, "", "a/b/c", kTimeAllOnes, &first), 0);
    // first receives the topmost folder that was created, here "a".
    EXPECT_EQ(first, "a");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    // A path that already exists in full fails with EEXIST.
    EXPECT_EQ(make_folder_path(host, "", "a/b/c", kTimeAllOnes), -1);
    EXPECT_EQ(errno, EEXIST);
    // The path is taken below the base folder "a", a trailing slash is accepted, and the existing
    // b is passed through.
    ASSERT_EQ(make_folder_path(host, "a", "b/d/", kTimeAllOnes), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/d"));
    write_file(dir / "file", "");
    EXPECT_EQ(make_folder_path(host, "", "file/x", kTimeAllOnes), -1);
    EXPECT_EQ(errno, ENOTDIR);
    // A file in the way gives ENOTDIR, and a path climbing out with ".." is refused.
    EXPECT_EQ(make_folder_path(host, "", "../x", kTimeAllOnes), -1);
}

} // namespace

#include "engine/catalogue_ids.h"
#include "ops/engine/op_texts.h"

namespace {

// The flags choose the wording: file, folder, read-only, system, or read-only and system joined
// with '+'.
TEST(OpsTexts, DeleteQuestions) {
    DeleteQuestion q;
    q.path = "/x/a";
    EXPECT_EQ(delete_question_text(q), "Are you sure you want to delete this file ?");
    q.folder = true;
    EXPECT_EQ(delete_question_text(q), "Are you sure you want to delete this folder ?");
    q.folder = false;
    q.read_only = true;
    EXPECT_EQ(delete_question_text(q), "This file is marked readonly. Are you sure you want to delete it?");
    q.system = true;
    EXPECT_EQ(delete_question_text(q), "This file is marked readonly + system. Are you sure you want to delete it?");
    q.read_only = false;
    EXPECT_EQ(delete_question_text(q), "This file is marked system. Are you sure you want to delete it?");
}

TEST(OpsTexts, NamesAndFailures) {
    EXPECT_EQ(operation_name(OperationKind::Move), "Rename/Move");
    EXPECT_EQ(operation_name(OperationKind::PasteCopy), "Paste (Copy)");
    EXPECT_EQ(progress_title(OperationKind::PasteMove), "Moving");
    EXPECT_EQ(progress_title(OperationKind::Delete), "Deleting");
    // The last argument decides whether errno's text follows on a new line.
    EXPECT_EQ(failure_text(tp::engine::kMsgFailedToCreateFile, "a.txt", ENOSPC, true), "Failed to create file a.txt:\nNo space left on device");
    EXPECT_EQ(failure_text(tp::engine::kMsgFailedToCreateFile, "a.txt", ENOSPC, false), "Failed to create file a.txt");
    EXPECT_EQ(copy_failure_question("/a.zip/b", EIO), "Failed to open file /a.zip/b.\nContinue ?");
    // Errors with a text of their own, such as EKEYREJECTED and ELOOP, add a line before "Continue
    // ?", while EIO adds none.
    EXPECT_EQ(copy_failure_question("/a.zip/b", EKEYREJECTED), "Failed to open file /a.zip/b.\nBad password\nContinue ?");
    EXPECT_EQ(copy_failure_question("/a.tar/sub", ELOOP),
              "Failed to open file /a.tar/sub.\nA symbolic link in the target is in its way (never followed)\nContinue ?");
}

} // namespace
