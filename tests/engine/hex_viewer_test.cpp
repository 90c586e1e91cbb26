// The hex viewer without a window: the line format, Go to's addresses, scrolling through more
// lines than a scroll bar counts, the block cache over sources that fail or shrink, the dump, and
// tpfs hex / hexdump against lines made from xxd's bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>

#include "support/test_env.h"
#include "viewers/engine/hex_dump.h"
#include "viewers/engine/hex_line.h"
#include "viewers/engine/hex_lines.h"
#include "viewers/engine/hex_scroll.h"

using namespace tp::viewers;
using tp::test::read_file;
using tp::test::run;
using tp::test::TempDir;
using tp::test::write_file;

namespace {

// Bytes in memory that can fail a read, be cut short after opening, and count what is read.
class MemorySource final : public HexSource {
  public:
    explicit MemorySource(std::string data) : data_(std::move(data)) {}
    int64_t read_at(uint64_t offset, void* buf, size_t n) override {
        ++reads;
        if (fail_reads) {
            errno = EIO;
            return -1;
        }
        if (offset >= data_.size()) return 0;
        n = std::min<size_t>(n, data_.size() - offset);
        std::memcpy(buf, data_.data() + offset, n);
        bytes += n;
        return static_cast<int64_t>(n);
    }
    int64_t length() override {
        if (fail_length) {
            errno = EACCES;
            return -1;
        }
        return static_cast<int64_t>(data_.size());
    }
    void cut(size_t n) { data_.resize(n); }

    int reads = 0;
    uint64_t bytes = 0;
    bool fail_reads = false;
    bool fail_length = false;

  private:
    std::string data_;
};

std::string bytes_of(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

std::string line_of(uint64_t offset, const std::string& b) {
    return hex_line(offset, reinterpret_cast<const unsigned char*>(b.data()), b.size());
}

// The line as the format describes it, built independently: for comparing with what xxd read.
std::string reference_line(uint64_t offset, const std::vector<unsigned>& b) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08llX  ", static_cast<unsigned long long>(offset));
    std::string s = buf;
    for (size_t i = 0; i < 16; ++i) {
        if (i == 8) s += ' ';
        if (i < b.size()) {
            std::snprintf(buf, sizeof buf, "%02X ", b[i]);
            s += buf;
        } else {
            s += "   ";
        }
    }
    s += ' ';
    for (size_t i = 0; i < b.size(); ++i) {
        if (i == 8) s += ' ';
        s += b[i] < 0x20 || b[i] >= 0x80 ? '.' : static_cast<char>(b[i]);
    }
    return s;
}

// The lines of `path` from `offset` on (`length` bytes), made from the bytes xxd prints.
std::vector<std::string> lines_from_xxd(const std::string& path, uint64_t offset, uint64_t length) {
    tp::test::RunResult r = run({"xxd", "-c16", "-g1", "-s", std::to_string(offset), "-l",
                                 std::to_string(length), path});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
        const size_t colon = l.find(':');
        const uint64_t at = std::stoull(l.substr(0, colon), nullptr, 16);
        // The byte groups end at the two blanks before xxd's own character column.
        const std::string groups = l.substr(colon + 1, l.find("  ", colon + 1) - colon - 1);
        std::istringstream g(groups);
        std::vector<unsigned> b;
        for (std::string x; g >> x;)
            b.push_back(static_cast<unsigned>(std::stoul(x, nullptr, 16)));
        lines.push_back(reference_line(at, b));
    }
    return lines;
}

std::vector<std::string> split_lines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t e; (e = text.find(end, at)) != std::string::npos; at = e + end.size())
        lines.push_back(text.substr(at, e - at));
    EXPECT_EQ(at, text.size()) << "the last line has no line end";
    return lines;
}

std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

TEST(HexLine, Format) {
    const std::string full = "ABCDEFGHIJKLMNOP";
    const std::string after_one(48, ' '); // the blanks after a lone byte's digits
    const struct {
        uint64_t offset;
        std::string bytes;
        std::string line;
    } cases[] = {
        {0, "", ""},
        {0, full, "00000000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABCDEFGH IJKLMNOP"},
        // A 17-byte file's second line: one group, the rest blank, one character.
        {0x10, "Q", "00000010  51" + after_one + "Q"},
        // Control bytes and bytes from 0x80 on are dots; DEL stays; "%" is just a character.
        {0x20, bytes_of({0x00, 0x1F, 0x7F, 0x80, 0xFF, '%', ' ', '~', 'a', 'b'}),
         "00000020  00 1F 7F 80 FF 25 20 7E  61 62                    ..\x7F..% ~ ab"},
        {0xFFFFFFF0, "123456789", "FFFFFFF0  31 32 33 34 35 36 37 38  39                       12345678 9"},
        // From 4 GiB on the offset has more digits.
        {0x100000000, "A", "100000000  41" + after_one + "A"},
        {0xFEDCBA9876543210, "A", "FEDCBA9876543210  41" + after_one + "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(line_of(c.offset, c.bytes), c.line) << std::hex << c.offset;
    EXPECT_EQ(kHexLineColumns, 77u);
    EXPECT_EQ(line_of(0, full).size(), kHexLineColumns);
    EXPECT_EQ(line_of(0x10, "Q").size(), 10u + 3 + 45 + 1 + 1 + 1);
}

TEST(HexLine, CountsAndWidths) {
    EXPECT_EQ(hex_line_count(0), 0u);
    EXPECT_EQ(hex_line_count(1), 1u);
    EXPECT_EQ(hex_line_count(16), 1u);
    EXPECT_EQ(hex_line_count(17), 2u);
    EXPECT_EQ(hex_line_count(UINT64_MAX), UINT64_MAX / 16 + 1);
    EXPECT_EQ(hex_columns(0), 77u);
    EXPECT_EQ(hex_columns(0x100000000), 77u);      // the last line starts at FFFFFFF0
    EXPECT_EQ(hex_columns(0x100000001), 78u);      // ... at 100000000
    EXPECT_EQ(hex_columns(UINT64_MAX), 77u + 8u);
}

TEST(HexLine, GotoAddresses) {
    const struct {
        const char* text;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"0", true, 0},
        {"1f", true, 0x1F},
        {"  00000010 ", true, 0x10},
        {"0x10", true, 0x10},
        {"100000000", true, 0x100000000},                 // nine digits: past 4 GiB
        {"FFFFFFFFFFFFFFFF", true, UINT64_MAX},           // sixteen
        {"10000000000000000", false, 0},                  // seventeen
        {"zz", false, 0},
        {"12zz", false, 0},
        {"", false, 0},
        {"  ", false, 0},
        {"0x", false, 0},
        {"-1", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t v = 12345;
        EXPECT_EQ(parse_hex_address(c.text, &v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(hex_address_text(0x10), "00000010");
    EXPECT_EQ(hex_address_text(0x123456789), "123456789");
}

// Every line of a file of any size is reachable by keys, Ctrl+End and Go to; the bar shows the
// place in proportion and the thumb reaches both ends.
TEST(HexScroll, EveryLineReachable) {
    const uint64_t lines = hex_line_count(1ull << 42); // a 4 TiB file
    HexScroll s;
    s.set_page(40);
    s.set_lines(lines);
    EXPECT_EQ(s.bar_range(), HexScroll::kMaxBarRange);
    EXPECT_GE(s.bar_thumb(), 1);
    s.end();
    EXPECT_EQ(s.top(), lines - 40);
    EXPECT_EQ(s.bar_position(), s.bar_range() - s.bar_thumb());
    s.scroll_by(-1);
    EXPECT_EQ(s.top(), lines - 41);
    EXPECT_LT(s.bar_position(), s.bar_range() - s.bar_thumb() + 1);
    s.scroll_by(1);
    s.scroll_by(1); // at the end already
    EXPECT_EQ(s.top(), lines - 40);
    s.scroll_to(0x100000000ull / 16 + 7); // Go to 100000070
    EXPECT_EQ(s.top(), 0x10000007u);
    s.page_up();
    EXPECT_EQ(s.top(), 0x10000007u - 40);
    s.scroll_to_bar(s.bar_range() / 2);
    EXPECT_NEAR(static_cast<double>(s.top()), static_cast<double>(lines) / 2, static_cast<double>(lines) / 1e6);
    s.scroll_to_bar(s.bar_range());
    EXPECT_EQ(s.top(), s.last_top());
    s.scroll_to_bar(0);
    EXPECT_EQ(s.top(), 0u);
    s.scroll_by(INT64_MIN);
    EXPECT_EQ(s.top(), 0u);
    s.scroll_by(INT64_MAX);
    EXPECT_EQ(s.top(), s.last_top());
}

TEST(HexScroll, SmallFilesAndResizes) {
    HexScroll s;
    s.set_page(10);
    s.set_lines(0); // an empty file
    s.end();
    EXPECT_EQ(s.top(), 0u);
    EXPECT_EQ(s.bar_range(), 0);
    s.set_lines(100);
    EXPECT_EQ(s.bar_range(), 100);
    EXPECT_EQ(s.bar_thumb(), 10);
    s.scroll_to(50);
    EXPECT_EQ(s.bar_position(), 50);
    s.set_page(30); // taller: the first line stays
    EXPECT_EQ(s.top(), 50u);
    s.set_page(70); // the last page would start before it: it moves up
    EXPECT_EQ(s.top(), 30u);
    s.scroll_to(1000);
    EXPECT_EQ(s.top(), 30u);
    s.scroll_to_bar(5);
    EXPECT_EQ(s.top(), 5u);
}

// Rows come from cached blocks: a page of rows is one read, scrolling a line is none.
TEST(HexLines, RowsShareBlocks) {
    auto* source = new MemorySource(random_bytes(200000, 1));
    HexLines lines{std::unique_ptr<HexSource>(source)};
    EXPECT_EQ(lines.line_count(), 12500u);
    EXPECT_EQ(lines.columns(), 77u);
    for (uint64_t i = 0; i < 60; ++i)
        lines.line(i);
    EXPECT_EQ(source->reads, 1);
    for (uint64_t i = 60; i-- > 0;)
        lines.line(i);
    EXPECT_EQ(source->reads, 1);
    // The last page: one block at the end, nothing in between.
    for (uint64_t i = 12500 - 60; i < 12500; ++i)
        lines.line(i);
    EXPECT_EQ(source->reads, 2);
    EXPECT_LE(lines.bytes_read(), 2 * HexLines::kBlockSize);
    EXPECT_EQ(lines.line(12500), ""); // past the end
}

TEST(HexLines, FailingAndShrinkingSources) {
    auto* source = new MemorySource(std::string(100, 'x'));
    HexLines lines{std::unique_ptr<HexSource>(source)};
    source->fail_reads = true;
    std::string text = "old";
    EXPECT_FALSE(lines.line(0, &text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(lines.error(), EIO);
    // A failed block is not kept: the next paint reads again.
    source->fail_reads = false;
    EXPECT_TRUE(lines.line(6, &text));
    EXPECT_EQ(text, line_of(0x60, "xxxx"));

    // Cut short after opening: the lines past the new end are empty, the one across it short.
    auto* cut = new MemorySource(std::string(100, 'y'));
    HexLines shrunk{std::unique_ptr<HexSource>(cut)};
    cut->cut(20);
    EXPECT_EQ(shrunk.line_count(), 7u);
    EXPECT_EQ(shrunk.line(1), line_of(0x10, "yyyy"));
    EXPECT_TRUE(shrunk.line(5, &text));
    EXPECT_EQ(text, "");

    // A source that cannot tell its length shows no lines.
    auto* locked = new MemorySource("abc");
    locked->fail_length = true;
    HexLines none{std::unique_ptr<HexSource>(locked)};
    EXPECT_EQ(none.line_count(), 0u);
    EXPECT_EQ(none.error(), EACCES);
    EXPECT_EQ(locked->reads, 0);
}

TEST(HexDump, WritesTheLinesAsShown) {
    TempDir dir;
    const std::string data = random_bytes(1024 * 1024 + 37, 2) + "%%%";
    MemorySource source(data);
    const std::string target = (dir / "dump.txt").string();
    uint64_t last = 0;
    ASSERT_EQ(hex_dump(source, target, [&](uint64_t done) {
                  last = done;
                  return true;
              }),
              0);
    EXPECT_EQ(last, data.size());
    const std::vector<std::string> got = split_lines(read_file(target), "\r\n");
    ASSERT_EQ(got.size(), hex_line_count(data.size()));
    for (size_t i = 0; i < got.size(); i += 997)
        EXPECT_EQ(got[i], line_of(i * 16, data.substr(i * 16, 16)));
    EXPECT_EQ(got.back(), line_of((got.size() - 1) * 16, data.substr((got.size() - 1) * 16)));
    EXPECT_NE(got.back().find("%%%"), std::string::npos);
    EXPECT_EQ(got.back().find("%%%%"), std::string::npos); // never doubled
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A failed read or a cancel leaves the old target whole and nothing beside it.
TEST(HexDump, FailureLeavesTheTarget) {
    TempDir dir;
    const std::string target = (dir / "dump.txt").string();
    write_file(target, "old dump");
    MemorySource failing(std::string(3 * 1024 * 1024, 'a'));
    int pieces = 0;
    errno = 0;
    EXPECT_EQ(hex_dump(failing, target, [&](uint64_t) {
                  if (++pieces == 2) failing.fail_reads = true;
                  return true;
              }),
              -1);
    EXPECT_EQ(errno, EIO);
    MemorySource fine("abc");
    EXPECT_EQ(hex_dump(fine, target, [](uint64_t) { return false; }), -1);
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(hex_dump(fine, (dir / "missing" / "x.txt").string()), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(hex_dump(fine, dir.str()), -1); // a folder is no target
    EXPECT_EQ(read_file(target), "old dump");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // Replacing keeps the old file's permission bits.
    ::chmod(target.c_str(), 0640);
    ASSERT_EQ(hex_dump(fine, target), 0);
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

TEST(HexTpfs, LinesMatchXxd) {
    TP_REQUIRE_TOOL("xxd");
    TempDir dir;
    for (size_t size : {0u, 1u, 15u, 16u, 17u, 1000u, 70000u}) {
        const std::string path = (dir / ("r" + std::to_string(size))).string();
        write_file(path, random_bytes(size, static_cast<unsigned>(size)));
        tp::test::RunResult r = run({tp::test::tpfs_exe(), "hex", path});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(split_lines(r.out, "\n"), lines_from_xxd(path, 0, size)) << size;
        // A window of lines from the line that holds an offset.
        if (size >= 1000) {
            r = run({tp::test::tpfs_exe(), "hex", path, "1F5", "4"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(split_lines(r.out, "\n"), lines_from_xxd(path, 0x1F0, 64));
        }
        // The dump holds the same lines with CR LF.
        const std::string dump = (dir / "dump.txt").string();
        r = run({tp::test::tpfs_exe(), "hexdump", path, dump});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(split_lines(read_file(dump), "\r\n"), lines_from_xxd(path, 0, size)) << size;
    }
}

// Past 4 GiB of a sparse file: the offsets grow a digit, and only the lines asked for are read.
TEST(HexTpfs, PastFourGiBOfASparseFile) {
    TP_REQUIRE_TOOL("xxd");
    TempDir dir;
    const std::string path = (dir / "sparse").string();
    const uint64_t size = 5ull << 30;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string tail = random_bytes(100, 9);
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - 100)), 100);
        ASSERT_EQ(::pwrite(fd, "edge", 4, 0xFFFFFFFE), 4);
        ::close(fd);
    }
    tp::test::RunResult r = run({tp::test::tpfs_exe(), "hex", path, "FFFFFFE0", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(split_lines(r.out, "\n"), lines_from_xxd(path, 0xFFFFFFE0, 64));
    EXPECT_NE(r.out.find("\n100000000  67 65 00"), std::string::npos) << r.out;
    r = run({tp::test::tpfs_exe(), "hex", path, "13FFFFF80"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(split_lines(r.out, "\n"), lines_from_xxd(path, 0x13FFFFF80, 128));
    r = run({tp::test::tpfs_exe(), "hex", path, "140000000"}); // past the end: nothing
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    r = run({tp::test::tpfs_exe(), "hex", path, "zz"});
    EXPECT_EQ(r.status, 2);
}

// A dump that cannot be written completely fails and leaves nothing: the file-size limit stands
// in for a full disk.
TEST(HexTpfs, FailedDumpLeavesNothing) {
    TempDir dir;
    const std::string path = (dir / "data").string();
    write_file(path, random_bytes(1 << 20, 3));
    const std::string dump = (dir / "dump.txt").string();
    write_file(dump, "old");
    tp::test::RunResult r = run({"sh", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" hexdump \"$1\" \"$2\"",
                                 tp::test::tpfs_exe(), path, dump});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot dump"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dump), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2); // data, dump
    r = run({tp::test::tpfs_exe(), "hexdump", dir.str(), dump});
    EXPECT_EQ(r.status, 1);

    // A damaged member (its CRC fails at the end): hex and hexdump fail, and the dump leaves
    // nothing.
    TP_REQUIRE_TOOL("zip");
    write_file(dir / "m.txt", std::string(4000, 'm'));
    ASSERT_EQ(run({"zip", "-q", "-0", "m.zip", "m.txt"}, dir.str()).status, 0);
    std::string zip = read_file(dir / "m.zip");
    zip[1000] ^= 1;
    write_file(dir / "m.zip", zip);
    r = run({tp::test::tpfs_exe(), "hex", (dir / "m.zip" / "m.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("m.txt"), std::string::npos) << r.err;
    r = run({tp::test::tpfs_exe(), "hexdump", (dir / "m.zip" / "m.txt").string(), dump});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dump), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4); // and m.txt, m.zip
}

} // namespace
