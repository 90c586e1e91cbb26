// The quick view without a window: the text test, what the text panel shows for a grid, how
// much it reads, and the folder count against find.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "fs/fs.h"
#include "support/test_env.h"
#include "viewers/engine/folder_counter.h"
#include "viewers/engine/quick_text.h"
#include "viewers/engine/text_test.h"

using namespace tp::viewers;
using tp::test::run;
using tp::test::TempDir;
using tp::test::write_file;

namespace {

// A file of `size` bytes made of a repeated pattern, never held in memory: counts what is read.
class PatternSource final : public HexSource {
  public:
    // read_at clips each request to what is left of size_ and answers 0 at or past the end, so a
    // reader sees a short read at the end of the file. The content is computed from the offset
    // modulo the pattern length, so a 4 GiB source costs no memory.
    PatternSource(std::string pattern, uint64_t size) : pattern_(std::move(pattern)), size_(size) {}
    int64_t read_at(uint64_t offset, void* buf, size_t n) override {
        if (offset >= size_) return 0;
        n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
        for (size_t i = 0; i < n; ++i)
            static_cast<char*>(buf)[i] = pattern_[(offset + i) % pattern_.size()];
        // bytes adds up every byte handed out; ReadsOnlyTheGrid bounds its total.
        bytes += n;
        return static_cast<int64_t>(n);
    }
    int64_t length() override { return static_cast<int64_t>(size_); }
    uint64_t bytes = 0;

  private:
    std::string pattern_;
    uint64_t size_;
};

std::string fill(const std::string& content, int rows = 5, int columns = 10) {
    // An empty content still gets a one-byte pattern because read_at takes the offset modulo the
    // pattern length, and a length of 0 would divide by zero. With a size of 0, read_at returns 0
    // before the pattern is touched.
    PatternSource s(content.empty() ? std::string("x") : content, content.size());
    return quick_text_fill(s, rows, columns);
}

TEST(TextTest, Blocks) {
    // is_text_block is only asked about non-empty blocks. The empty case is answered by the flag,
    // mirroring what quick_text_fill decides for an empty read.
    auto test = [](const std::string& s, bool empty_is_text = true) {
        if (s.empty()) return empty_is_text; // the quick view's own rule, as quick_text_fill applies it
        return is_text_block(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    EXPECT_TRUE(test(""));
    EXPECT_FALSE(test("", false));
    EXPECT_TRUE(test("plain text\r\n"));
    // Both strings are checked as one block; the second one is 1024 bytes long. A 0 as the last
    // byte passes only in the shorter block, as the end of the data.
    EXPECT_TRUE(test(std::string(1022, 'a') + '\0'));  // 1023 bytes ending in 0
    EXPECT_FALSE(test(std::string(1023, 'a') + '\0')); // the same 0 in a full block
    EXPECT_FALSE(test(std::string("a\0b", 3)));
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("h\0i\0\x3D\xD8\x00\xDE", 8);
    EXPECT_TRUE(test(utf16));                                        // a surrogate pair
    EXPECT_FALSE(test(std::string("\xFF\xFE", 2) + std::string("h\0\x00\xDE", 4))); // a lone low one
    EXPECT_FALSE(test(std::string("\xFF\xFE", 2) + std::string("h\0i", 3)));        // odd
    // A full block may end inside a pair.
    std::string cut = std::string("\xFF\xFE", 2);
    // The loop starts at 2 bytes and adds 2 each time, so it stops at exactly 1022; the final two
    // bytes make a 1024-byte block whose last unit is the first half of a pair.
    while (cut.size() < 1022)
        cut += std::string("a\0", 2);
    EXPECT_TRUE(test(cut + std::string("\x3D\xD8", 2)));
}

// The cases use fill's grid of 5 rows by 10 columns. Rows are joined with CR LF, with no line end
// after the last row. For example, "0123456789abcdefghijKLM\n" gives three rows of 10, 10 and 3
// characters.
TEST(QuickText, FillTable) {
    const std::string crlf = "\r\n";
    const struct {
        const char* what;
        std::string content;
        std::string shown;
    } cases[] = {
        {"long line wraps", "0123456789abcdefghijKLM\n",
         "0123456789" + crlf + "abcdefghij" + crlf + "KLM"},
        {"a line of exactly ten ends its row", "0123456789\nnext",
         "0123456789" + crlf + "next"},
        {"LF, CR and CR LF each end one line", "a\nb\rc\r\nd\n\ne",
         "a" + crlf + "b" + crlf + "c" + crlf + "d"},
        {"stops after five rows", "1\n2\n3\n4\n5\n6\n7\n",
         "1" + crlf + "2" + crlf + "3" + crlf + "4" + crlf + "5"},
        {"0x1A ends the text", "before\x1A" "after", "before"},
        {"above 126 and the backquote are dots", "\xC3\xA9t\xC3\xA9 `q` ~", ".t. .q. ~"},
        {"an invalid byte is one character", "a\xFF" "b\xE2\x82", "a.b."},
        {"trailing line ends are cut", "text\r\n\r\n", "text"},
        {"a 0 as last byte passes the test and shows as a dot", std::string("abc\0", 4), "abc."},
        // iconv -f UTF-8 -t UTF-16 writes FF FE first: "hé`\r\nnext" and a pair.
        {"UTF-16 after FF FE", std::string("\xFF\xFEh\0\xE9\0`\0\r\0\n\0n\0\x3D\xD8\x00\xDE" "x\0", 20),
         "h.." + crlf + "n.x"},
        {"binary: five hex lines", std::string(200, '\0'),
         "00000000  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  ........ ........" + crlf +
             "00000010  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  ........ ........" + crlf +
             "00000020  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  ........ ........" + crlf +
             "00000030  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  ........ ........" + crlf +
             "00000040  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  ........ ........"},
        {"the backquote in a hex line", std::string("\0`", 2),
         "00000000  00 60" + std::string(45, ' ') + ".."},
        {"an empty read is not text", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fill(c.content), c.shown) << c.what;
    // With zero rows nothing is shown, even for readable text.
    EXPECT_EQ(fill("abc", 0, 10), "");
}

// The real tools' UTF-16 previews the same as its UTF-8 source.
TEST(QuickText, IconvUtf16) {
    // The test needs the iconv tool on the machine.
    TP_REQUIRE_TOOL("iconv");
    TempDir dir;
    write_file(dir / "u8.txt", "K\xC3\xA4se\nline two is long enough to wrap\n");
    tp::test::RunResult r = run({"iconv", "-f", "UTF-8", "-t", "UTF-16", (dir / "u8.txt").string()});
    ASSERT_EQ(r.status, 0);
    // The output must begin with FF FE, the mark the text test looks for before treating the data
    // as UTF-16.
    ASSERT_EQ(r.out.substr(0, 2), "\xFF\xFE");
    // The non-ASCII letter shows as one dot. The 31-character second line wraps into rows of 10,
    // 10, 10 and 1, and the final line end is cut.
    EXPECT_EQ(fill(r.out), "K.se\r\nline two i\r\ns long eno\r\nugh to wra\r\np");
}

// The empty and locked messages put the quoted name inside angle brackets; the folder message has
// no brackets.
TEST(QuickText, ItemMessages) {
    EXPECT_EQ(quick_item_message(kQuickEmpty, "a.txt"), "<\"a.txt\" is empty>");
    EXPECT_EQ(quick_item_message(kQuickLocked, "b"), "<\"b\" is locked>");
    EXPECT_EQ(quick_item_message(kQuickFolder, "docs"), "\"docs\" is a directory");
}

// A preview of a 4 GiB file reads no more than one block beyond what the grid shows.
TEST(QuickText, ReadsOnlyTheGrid) {
    // 4 << 30 is 4294967296, one more than the largest 32-bit unsigned value, so sizes and offsets
    // have to stay 64-bit throughout. The four patterns cover wrapped text, empty lines only,
    // UTF-16 after FF FE, and zero bytes, which show as hex.
    const uint64_t four_gib = 4ull << 30;
    const int rows = 40, columns = 120;
    for (const std::string& pattern : {std::string("text without line ends "), std::string("\n"),
                                       std::string("\xFF\xFEw\0", 4), std::string(1, '\0')}) {
        PatternSource source(pattern, four_gib);
        const std::string shown = quick_text_fill(source, rows, columns);
        EXPECT_EQ(shown.empty(), pattern == "\n"); // empty lines only: the line ends are cut
        // The grid is 40 × 120 = 4800 characters. The UTF-16 pattern needs two bytes per
        // character, so its bound is 9600. Reading may exceed this by at most kQuickBlock.
        const uint64_t grid = static_cast<uint64_t>(rows) * columns * (pattern[0] == '\xFF' ? 2 : 1);
        EXPECT_LE(source.bytes, grid + kQuickBlock) << pattern.size();
    }
    PatternSource zeros(std::string(1, '\0'), four_gib);
    const std::string hex = quick_text_fill(zeros, rows, columns);
    // The hex view of zeros fills all 40 rows, joined by 39 line ends.
    EXPECT_EQ(std::count(hex.begin(), hex.end(), '\n'), rows - 1);
}

struct FindCount {
    int64_t files = 0, folders = 0, bytes = 0;
};

// -mindepth 1 leaves the root out of both counts. "! -type d" counts anything that is not a
// folder, symbolic links included, and -printf %s gives a link's own size, the length of the text
// it points to.
FindCount find_count(const std::string& dir) {
    FindCount c;
    auto lines = [](const std::string& out) { return std::count(out.begin(), out.end(), '\n'); };
    c.files = lines(run({"find", dir, "-mindepth", "1", "!", "-type", "d"}).out);
    c.folders = lines(run({"find", dir, "-mindepth", "1", "-type", "d"}).out);
    const std::string sizes = run({"find", dir, "-mindepth", "1", "!", "-type", "d", "-printf", "%s\n"}).out;
    std::istringstream in(sizes);
    for (int64_t v; in >> v;)
        c.bytes += v;
    return c;
}

// The tree holds 50 files in a, plus "deep", "zero" and two links: 54 files. The folders are a,
// a/b, a/b/c and empty: 4. Bytes are 37 × (0+…+49) = 45325, plus 5000, plus 1 and 7 for the two
// link texts, giving 50333.
TEST(FolderCounter, EqualsFind) {
    TempDir dir;
    const auto root = dir / "tree";
    std::filesystem::create_directories(root / "a" / "b" / "c");
    std::filesystem::create_directories(root / "empty");
    for (int i = 0; i < 50; ++i)
        write_file(root / "a" / ("f" + std::to_string(i)), std::string(static_cast<size_t>(i * 37), 'x'));
    write_file(root / "a" / "b" / "c" / "deep", std::string(5000, 'y'));
    write_file(root / "zero", "");
    std::filesystem::create_symlink("a", root / "link-to-folder"); // a file, never entered
    std::filesystem::create_symlink("nowhere", root / "dangling");
    const FindCount want = find_count(root.string());
    const FolderCounter::Result got = FolderCounter::count(root.string(), tp::fs::registry(), dir.str());
    EXPECT_TRUE(got.complete);
    EXPECT_EQ(got.count.files, want.files);
    EXPECT_EQ(got.count.folders, want.folders);
    EXPECT_EQ(got.count.bytes, want.bytes);
    EXPECT_EQ(want.files, 54);
    EXPECT_EQ(want.folders, 4);

    // Inside an archive: the same tree, counted through the zip.
    TP_REQUIRE_TOOL("zip");
    ASSERT_EQ(run({"zip", "-q", "-r", (dir / "t.zip").string(), "a", "empty", "zero"}, root.string()).status, 0);
    // The zip's path ends in a slash, as for a folder, and the count runs over the archive's
    // contents.
    const FolderCounter::Result zipped = FolderCounter::count((dir / "t.zip").string() + "/", tp::fs::registry(), dir.str());
    EXPECT_TRUE(zipped.complete);
    // Only a, empty and zero were zipped: 50 + 1 + 1 = 52 files and the same 4 folders, and no
    // links.
    EXPECT_EQ(zipped.count.files, 52);
    EXPECT_EQ(zipped.count.folders, 4);
    EXPECT_EQ(zipped.count.bytes, want.bytes - 8); // without the links' texts ("a", "nowhere")
}

TEST(FolderCounter, WorkerReportsOrIsCancelled) {
    TempDir dir;
    std::filesystem::create_directories(dir / "x" / "y");
    write_file(dir / "x" / "y" / "f", "12345");
    std::mutex lock;
    std::condition_variable arrived;
    bool done = false;
    FolderCounter::Result result;
    {
        // The counter runs in the background and reports through the callback, which copies the
        // result under the mutex. Leaving the block destroys the counter only after the report has
        // come.
        FolderCounter counter((dir / "x").string(), tp::fs::registry(), dir.str(), [&](const FolderCounter::Result& r) {
            std::lock_guard<std::mutex> hold(lock);
            result = r;
            done = true;
            arrived.notify_all();
        });
        std::unique_lock<std::mutex> wait(lock);
        // The callback may run before the lock is taken here. wait_for checks the done predicate
        // first, so an early report is not missed, and 30 seconds bounds a hang.
        ASSERT_TRUE(arrived.wait_for(wait, std::chrono::seconds(30), [&] { return done; }));
    }
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.count.files, 1);
    // Only y counts as a folder, because the root x is not counted; f is the one 5-byte file.
    EXPECT_EQ(result.count.folders, 1);
    EXPECT_EQ(result.count.bytes, 5);

    // Stopped (a new focus): the count ends as cancelled; a counter dropped while it runs stops.
    for (int i = 0; i < 200; ++i)
        std::filesystem::create_directories(dir / "big" / std::to_string(i) / "sub");
    std::atomic<bool> stop{true};
    // The stop flag is already set when the count begins, so the walk ends at once as cancelled
    // with ECANCELED.
    const FolderCounter::Result stopped = FolderCounter::count((dir / "big").string(), tp::fs::registry(), dir.str(), &stop);
    EXPECT_FALSE(stopped.complete);
    EXPECT_EQ(stopped.error, ECANCELED);
    {
        // The counter is destroyed right after it starts. The destructor must return while the
        // worker is still walking the 200 folders.
        FolderCounter dropped((dir / "big").string(), tp::fs::registry(), dir.str(), [](const FolderCounter::Result&) {});
    }

    // A missing folder: reported, not complete.
    const FolderCounter::Result missing = FolderCounter::count((dir / "nothing").string(), tp::fs::registry(), dir.str());
    // A root that does not exist gives ENOENT and no complete count.
    EXPECT_FALSE(missing.complete);
    EXPECT_EQ(missing.error, ENOENT);
}

// A folder that cannot be read is passed over: the rest is counted, the count is not complete.
// Root reads every folder, so as root the count runs as "nobody".
TEST(FolderCounter, GoesPastUnreadableFolders) {
    TempDir dir;
    const auto t = dir / "t";
    std::filesystem::create_directories(t / "closed");
    std::filesystem::create_directories(t / "open");
    write_file(t / "closed" / "hidden", "abc");
    write_file(t / "open" / "seen", "abcd");
    using std::filesystem::perms;
    // These permissions are 0755. The closed folder gets no permissions at all.
    const perms open = perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                       perms::others_exec;
    for (const auto& p : {dir.path(), t, t / "open"})
        std::filesystem::permissions(p, open);
    std::filesystem::permissions(t / "closed", perms::none);
    // When the effective user is root, the probe binary runs under setpriv as user and group 65534
    // with no extra groups. The probe is expected to exit with 1, print the counts, and name the
    // EACCES error on stderr.
    if (::geteuid() == 0) {
        TP_REQUIRE_TOOL("setpriv");
        const tp::test::RunResult r = run({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                           TP_BINARY_DIR "/bench/viewer_probe", "count", t.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "1 2 4\n"); // files, folders, bytes
        EXPECT_NE(r.err.find(std::strerror(EACCES)), std::string::npos) << r.err;
    } else {
        const FolderCounter::Result r = FolderCounter::count(t.string(), tp::fs::registry(), dir.str());
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.error, EACCES);
        // Both folders are counted although closed is never entered; only "seen" (4 bytes) is
        // among the files.
        EXPECT_EQ(r.count.folders, 2);
        EXPECT_EQ(r.count.files, 1);
        EXPECT_EQ(r.count.bytes, 4);
    }
    // The owner gets access back to the closed folder after the checks.
    std::filesystem::permissions(t / "closed", perms::owner_all);
}

} // namespace
