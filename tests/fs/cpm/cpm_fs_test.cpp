/*
 * Exercises the CP/M file system over DSK images from end to end. Files are written through create
 * and CpmWriter (the put helper) and read through CpmReader (the get helper). Many are checked
 * again after reload, which saves the image and mounts the saved bytes, so only what the image
 * holds survives. Where dskform, cpmcp, cpmls, fsck.cpm and dsktrans are installed, images pass
 * both ways between those tools and CpmFs, and the listings and contents must agree. Other cases
 * patch directory or header bytes directly to reach damaged names, out-of-order extents, a
 * truncated directory and uneven tracks.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "fs/cpm/cpm_fs.h"
#include "fs/cpm/dsk_support.h"
#include "support/test_env.h"

using namespace tp::fs::cpm;
using namespace tp::test::dsk;
using tp::test::TempDir;

namespace {

// Copies the bytes unchanged, so binary data compares directly with what get returns.
std::string text(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// Rounds up to whole 128-byte records filled with 0x1A, the form a reloaded file reads back in:
// 1000 bytes become 1024, and an empty string stays empty.
std::string padded(std::string data) {
    data.resize((data.size() + 127) / 128 * 128, '\x1A');
    return data;
}

// Where a file's first directory entry lies in the image.
const uint8_t* first_entry(CpmFs& fs, const std::string& path) {
    // Returns null when the file is not found. Otherwise entries[0] is a directory slot index,
    // with 32 bytes per slot counted from the directory start right after the system bytes. The
    // pointer aims into the image's storage, so it shows what the file system last wrote.
    CpmFile* f = fs.find(path);
    size_t available = 0;
    const uint8_t* dir = fs.image().at(fs.image().system_bytes(), &available);
    (void)available;
    return f ? dir + 32 * f->entries[0] : nullptr; // the directory starts in one sector run
}

// Pairs the user:name spelling that cpmcp takes with the name CpmFs lists, which shows user areas
// other than 0 as an "n/" prefix.
struct PeerFile {
    std::string name; // as cpmcp takes it
    std::string listed;
    std::string data;
};

} // namespace

// Images made by dskform and filled by cpmcp list and read as cpmls and cpmcp say.
TEST(CpmFs, ReadsWhatCpmtoolsWrote) {
    TP_REQUIRE_TOOL("dskform");
    TP_REQUIRE_TOOL("cpmcp");
    TempDir dir;
    const std::vector<PeerFile> files = {
        {"0:a.bin", "A.BIN", text(random_bytes(1000, 1))},
        {"3:big.bin", "3/BIG.BIN", text(random_bytes(40000, 2))}, // three extents
        {"0:h.txt", "H.TXT", "hello\n"},
        {"0:s.com", "S.COM", text(random_bytes(300, 3))},
        {"15:z", "15/Z", "z"},
        {"0:empty.txt", "EMPTY.TXT", ""},
    };
    // Each pass formats a fresh image, so the four format and container combinations share no
    // state.
    for (const std::string format : {"cpcdata", "cpcsys"})
        for (bool extended : {false, true}) {
            SCOPED_TRACE(format + (extended ? " edsk" : " dsk"));
            auto image = dir / (format + (extended ? ".edsk" : ".dsk"));
            ASSERT_TRUE(format_image(image, format, extended));
            // Every file goes through the same scratch file "in", which is overwritten before each
            // cpmcp call.
            for (auto& f : files) {
                tp::test::write_file(dir / "in", f.data);
                ASSERT_TRUE(cpm_put(image, format, dir / "in", f.name)) << f.name;
            }
            // The "r" and "s" arguments set the read-only and system attributes on the peer side;
            // they are checked below as kCpmReadOnly and kCpmHiddenSystem.
            ASSERT_EQ(peer({"cpmchattr", "-f", format, image.string(), "r", "0:h.txt"}).status, 0);
            ASSERT_EQ(peer({"cpmchattr", "-f", format, image.string(), "s", "0:s.com"}).status, 0);

            auto fs = mount(read_bytes(image));
            ASSERT_TRUE(fs);
            EXPECT_EQ(our_list(*fs), cpm_list(image, format));
            for (auto& f : files) {
                std::string peer_data = cpm_get(image, format, f.name);
                EXPECT_EQ(peer_data, f.data) << f.name;
                std::string ours = get(*fs, f.listed);
                // Our reader returns whole 128-byte records, so only the first size bytes must
                // equal the data: 1000 bytes come back as 1024.
                ASSERT_EQ(ours.size(), (f.data.size() + 127) / 128 * 128) << f.listed;
                EXPECT_EQ(ours.substr(0, f.data.size()), f.data) << f.listed;
            }
            EXPECT_EQ(fs->find("H.TXT")->attributes, kCpmReadOnly);
            EXPECT_EQ(fs->find("S.COM")->attributes, kCpmHiddenSystem);
            // At 16384 bytes per entry, 40000 bytes need three entries.
            EXPECT_EQ(fs->find("3/BIG.BIN")->entries.size(), 3u);

            const bool sys = format == "cpcsys";
            EXPECT_EQ(fs->files().front()->name == "SYSTEMTRACKS", sys);
            // Both values start from 40 tracks of 9×512 bytes (184320) minus two 1024-byte
            // directory blocks, giving 182272. For cpcsys, 9216 bytes of system tracks also come
            // off, giving 173056.
            EXPECT_EQ(fs->capacity(), sys ? 173056u : 182272u);
            uint64_t used = 0;
            // Space is taken in 1024-byte blocks: 1000 bytes cost 1024, 40000 cost 40960, and the
            // empty file costs nothing.
            for (auto& f : files) used += (f.data.size() + 1023) / 1024 * 1024;
            EXPECT_EQ(fs->free_bytes(), fs->capacity() - used);
        }
}

TEST(CpmFs, DataAndSystemFormats) {
    auto data = std::make_unique<CpmFs>(DskImage::create_blank(kBlankData40), false);
    EXPECT_EQ(data->capacity(), 182272u);
    EXPECT_EQ(data->free_bytes(), 182272u);
    EXPECT_TRUE(data->files().empty());
    // Two 1024-byte directory blocks hold 64 entries of 32 bytes. Sixty-four empty files fill
    // them, so the next create fails with ENOSPC although no data block is in use.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(put(*data, "F" + std::to_string(i), ""), 0) << i;
    EXPECT_EQ(put(*data, "ONEMORE", "x"), -1);
    EXPECT_EQ(errno, ENOSPC);
    // A data image has no system tracks, so the reserved name is refused with EPERM instead of
    // becoming an ordinary file.
    EXPECT_EQ(data->create("SYSTEMTRACKS", 0), nullptr);
    EXPECT_EQ(errno, EPERM);

    auto sys = std::make_unique<CpmFs>(DskImage::create_blank(kBlankSystem), false);
    EXPECT_EQ(sys->capacity(), 173056u);
    ASSERT_FALSE(sys->files().empty());
    const CpmFile& tracks = *sys->files().front();
    EXPECT_EQ(tracks.name, "SYSTEMTRACKS");
    // The entry covers two system tracks of 9×512 bytes. It is listed first, which puts GAME.BAS
    // at index 1.
    EXPECT_EQ(tracks.size, 9216);
    EXPECT_EQ(tracks.attributes, 7u);
    ASSERT_EQ(put(*sys, "GAME.BAS", "10 PRINT"), 0);
    EXPECT_EQ(sys->files()[1]->name, "GAME.BAS");

    // The system tracks read and write as raw sectors.
    std::string boot = text(random_bytes(9216, 5));
    ASSERT_EQ(put(*sys, "SYSTEMTRACKS", boot), 0);
    auto again = reload(*sys);
    EXPECT_EQ(get(*again, "SYSTEMTRACKS"), boot);
    // Ordinary names match regardless of case (see NamesOfNewFiles), but SYSTEMTRACKS matches only
    // as spelled.
    EXPECT_EQ(get(*again, "systemtracks"), "<missing>") << "matched as it is";
    // The system tracks have a fixed size, so one byte over 9216 fails; the entry can be neither
    // renamed nor removed.
    EXPECT_EQ(put(*sys, "SYSTEMTRACKS", boot + "x"), -1);
    EXPECT_EQ(again->rename("SYSTEMTRACKS", "X"), -1);
    EXPECT_EQ(again->remove("SYSTEMTRACKS"), -1);
}

// What we write, cpmls and cpmcp read with the same files; dsktrans converts it without complaint.
TEST(CpmFs, PeersReadWhatWeWrote) {
    TP_REQUIRE_TOOL("cpmcp");
    TP_REQUIRE_TOOL("dsktrans");
    TempDir dir;
    struct Case {
        std::unique_ptr<DskImage> image;
        std::string format;
    };
    Case cases[] = {{DskImage::create_blank(kBlankData40), "cpcdata"},
                    {DskImage::create_blank(kBlankSystem), "cpcsys"},
                    {DskImage::create_blank(kBlankRomdosD1), "romdosd1"},
                    {DskImage::load(blank_image(80, 2, {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29})),
                     "romdosd2"},
                    {DskImage::load(blank_image(40, 2, {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59})),
                     "romdosd40"}};
    // Each case moves its image into the CpmFs, so each array element is used only once.
    for (auto& c : cases) {
        SCOPED_TRACE(c.format);
        CpmFs fs(std::move(c.image), false);
        std::map<std::string, std::string> files = {
            {"A.BIN", text(random_bytes(1000, 1))},     {"3/BIG.BIN", text(random_bytes(40000, 2))},
            {"EXACT.BIN", text(random_bytes(16384, 3))}, {"15/LAST", "last"},
            {"EMPTY", ""},                               {"RO.TXT", "read only"},
            {"HIDDEN.SYS", "hidden"}, {"LARGE.BIN", text(random_bytes(70000, 4))},
        };
        for (auto& [name, data] : files)
            ASSERT_EQ(put(fs, name, data, name == "RO.TXT" ? 1 : name == "HIDDEN.SYS" ? 2 : 0), 0) << name;
        ASSERT_EQ(put(fs, "GONE", "removed later"), 0);
        // Removing a file before the save leaves a deleted entry in the directory, which the peers
        // must skip.
        ASSERT_EQ(fs.remove("GONE"), 0);
        ASSERT_EQ(fs.rename("A.BIN", "3/A.BIN"), 0);
        // The expected map follows the rename, so the peer listing is compared against the current
        // names.
        files["3/A.BIN"] = files["A.BIN"];
        files.erase("A.BIN");

        auto image = dir / (c.format + ".dsk");
        write_bytes(image, fs.image().save_extended("wxTwinpane"));
        std::set<std::string> names;
        for (auto& [name, data] : files) names.insert(name);
        EXPECT_EQ(cpm_list(image, c.format), names);
        for (auto& [name, data] : files) {
            // Builds cpmcp's user:name form. "A.BIN" becomes "0:A.BIN", where the first colon is
            // replaced by itself. "3/BIG.BIN" becomes "3:BIG.BIN".
            std::string peer_name = name.find('/') == std::string::npos ? "0:" + name : name;
            peer_name[peer_name.find_first_of(":/")] = ':';
            // cpmcp copies whole records, so its output equals the data padded with 0x1A up to a
            // multiple of 128 bytes.
            EXPECT_EQ(cpm_get(image, c.format, peer_name), padded(data)) << name;
        }
        // With -n, fsck.cpm only checks, so a nonzero status means a fault in the directory
        // structure we wrote.
        auto check = peer({"fsck.cpm", "-f", c.format, "-n", image.string()});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        auto detail = peer({"cpmls", "-f", c.format, "-D", image.string()}).out;
        // cpmls -D pads the name to eight characters before the dot, which is how RO.TXT appears
        // in the detailed listing.
        EXPECT_NE(detail.find("RO      .TXT"), std::string::npos) << detail;

        for (const char* type : {"dsk", "edsk"}) {
            auto converted = dir / (c.format + "-converted." + type);
            // dsktrans reads our extended image and writes each container type, and both results
            // must still list the same files.
            auto r = peer({"dsktrans", "-itype", "edsk", image.string(), "-otype", type, "-format", c.format,
                           converted.string()});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(cpm_list(converted, c.format), names) << type;
        }
    }
}

TEST(CpmFs, UserFoldersAndRename) {
    auto fs = std::make_unique<CpmFs>(DskImage::create_blank(kBlankData40), false);
    ASSERT_EQ(put(*fs, "3/GAME.BAS", "10 GOTO 10"), 0);
    ASSERT_EQ(put(*fs, "OTHER.BAS", "x"), 0);
    EXPECT_EQ(fs->user_folders(), (std::set<int>{3}));
    EXPECT_TRUE(fs->is_folder("3"));
    // Any number from 1 to 15 counts as a folder even without files. 0 is the root itself, and 16
    // is out of range.
    EXPECT_TRUE(fs->is_folder("4/")) << "every user area exists";
    EXPECT_FALSE(fs->is_folder("16"));
    EXPECT_FALSE(fs->is_folder("0"));
    // User 3 still holds GAME.BAS, so removing its folder fails with ENOTEMPTY.
    EXPECT_EQ(fs->remove("3"), -1);
    EXPECT_EQ(errno, ENOTEMPTY);

    EXPECT_EQ(fs->rename("3/GAME.BAS", "OTHER.BAS"), -1);
    EXPECT_EQ(errno, EEXIST);
    // "0/GAME.BAS" names the root, so the file moves to user 0 and user 3 drops out of
    // user_folders.
    ASSERT_EQ(fs->rename("3/GAME.BAS", "0/GAME.BAS"), 0);
    EXPECT_TRUE(fs->user_folders().empty());
    auto again = reload(*fs);
    EXPECT_EQ(our_list(*again), (std::set<std::string>{"GAME.BAS", "OTHER.BAS"}));
    EXPECT_EQ(get(*again, "GAME.BAS"), padded("10 GOTO 10"));

    // make_dir accepts a user number up to 15 and adds it to user_folders at once; "16" and "X"
    // fail.
    ASSERT_EQ(fs->make_dir("5"), 0);
    EXPECT_EQ(fs->user_folders(), (std::set<int>{5}));
    EXPECT_EQ(fs->make_dir("16"), -1);
    EXPECT_EQ(fs->make_dir("X"), -1);
    ASSERT_EQ(put(*fs, "5/IN.TXT", "in five"), 0);
    // The target name is upper-cased, so the file is found as RENAMED.TXT under user 5.
    ASSERT_EQ(fs->rename("5/IN.TXT", "5/renamed.txt"), 0);
    EXPECT_EQ(fs->find("5/RENAMED.TXT")->user, 5);
    // User 16 does not exist, so the move fails and nothing appears under that name. A path deeper
    // than one folder never resolves.
    EXPECT_EQ(fs->rename("5/RENAMED.TXT", "16/X"), -1);
    EXPECT_EQ(fs->find("16/X"), nullptr);
    EXPECT_EQ(fs->find("3/sub/X"), nullptr);

    // A user folder moves whole, onto a user number without a folder.
    ASSERT_EQ(put(*fs, "6/A", "a"), 0);
    // Renaming a folder moves every file of that user. The target must not already hold files (6
    // holds A) and must not be 0. A trailing slash on the source is accepted.
    EXPECT_EQ(fs->rename("5", "6"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(fs->rename("5", "0"), -1) << "the root always exists";
    ASSERT_EQ(fs->rename("5/", "9"), 0);
    EXPECT_EQ(fs->user_folders(), (std::set<int>{6, 9}));
    EXPECT_EQ(our_list(*reload(*fs)), (std::set<std::string>{"GAME.BAS", "OTHER.BAS", "6/A", "9/RENAMED.TXT"}));
}

TEST(CpmFs, NamesOfNewFiles) {
    auto fs = std::make_unique<CpmFs>(DskImage::create_blank(kBlankData40), false);
    // Conversion maps the space to '-', cuts the extension to three characters and upper-cases the
    // result: "my file.basic" becomes MY-FILE.BAS.
    ASSERT_EQ(put(*fs, "my file.basic", "x"), 0);
    EXPECT_EQ(our_list(*fs), (std::set<std::string>{"MY-FILE.BAS"}));
    EXPECT_NE(fs->find("my file.basic"), nullptr) << "the name given finds the converted file";
    EXPECT_EQ(put(*fs, ".", "x"), -1);
    EXPECT_EQ(errno, EINVAL);
    // A name made only of digits would clash with a user folder in the root, so it is refused with
    // EISDIR. "3.TXT" is accepted, but renaming it onto "12" is refused.
    EXPECT_EQ(put(*fs, "3", "x"), -1) << "the root shows user folders by their numbers";
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(put(*fs, "3.TXT", "x"), 0);
    EXPECT_EQ(fs->rename("3.TXT", "12"), -1);
    // Each non-ASCII character becomes one '-', so the two in "größe" give GR--E.TXT.
    ASSERT_EQ(put(*fs, "größe.txt", "x"), 0);
    EXPECT_NE(fs->find("GR--E.TXT"), nullptr);
}

TEST(CpmFs, RecordCountsAndPadding) {
    auto fs = std::make_unique<CpmFs>(DskImage::create_blank(kBlankData40), false);
    std::string data = text(random_bytes(1000, 9));
    ASSERT_EQ(put(*fs, "R.BIN", data), 0);
    // Byte 15 of the first entry is the record count: 1000 bytes need 1000/128 rounded up, which
    // is 8 records.
    EXPECT_EQ(first_entry(*fs, "R.BIN")[15], 8);
    // Until reload the file keeps its exact size. The image stores only whole records, so after
    // reload it reads as 1024 bytes.
    EXPECT_EQ(get(*fs, "R.BIN"), data) << "exact while the session lasts";
    auto again = reload(*fs);
    std::string back = get(*again, "R.BIN");
    ASSERT_EQ(back.size(), 1024u);
    EXPECT_EQ(back, padded(data));

    // Entry boundaries: 16 KiB fills one entry; one byte more takes a second one.
    ASSERT_EQ(put(*fs, "E.BIN", std::string(16384, 'e')), 0);
    EXPECT_EQ(fs->find("E.BIN")->entries.size(), 1u);
    // 16384 bytes are 128 records, which one entry can hold.
    EXPECT_EQ(first_entry(*fs, "E.BIN")[15], 128);
    ASSERT_EQ(put(*fs, "E.BIN", std::string(16385, 'e')), 0);
    ASSERT_EQ(fs->find("E.BIN")->entries.size(), 2u);
    // One extra byte opens a second entry with one record. After reload the size counts whole
    // records: 16384 + 128.
    EXPECT_EQ(reload(*fs)->find("E.BIN")->size, 16384 + 128);
}

// Blocks of 2048 bytes with 8-bit numbers (ROMDOS D40): an entry maps 32 KiB, two logical
// extents; the extent number counts them and the record count is that of the last.
TEST(CpmFs, EntriesOfTwoLogicalExtents) {
    CpmFs fs(DskImage::load(blank_image(40, 2, {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59})), false);
    std::string data = text(random_bytes(40000, 11));
    ASSERT_EQ(put(fs, "D40.BIN", data), 0);
    CpmFile* f = fs.find("D40.BIN");
    // 40000 bytes exceed the 32768 that one entry maps with 16 block numbers of 2048 bytes, so a
    // second entry holds the remaining 7232.
    ASSERT_EQ(f->entries.size(), 2u);
    const uint8_t* e0 = first_entry(fs, "D40.BIN");
    // The first entry covers logical extents 0 and 1, so its extent byte is 1. Its record count is
    // that of the full second extent, 128.
    EXPECT_EQ(e0[12], 1);
    EXPECT_EQ(e0[15], 128);
    auto again = reload(fs);
    EXPECT_EQ(get(*again, "D40.BIN"), padded(data));
}

// The four directory blocks of ROMDOS D2 (256 entries) run over two tracks.
TEST(CpmFs, DirectoryLongerThanATrack) {
    CpmFs fs(DskImage::load(blank_image(80, 2, {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29})), false);
    // 80 tracks on two sides give 737280 bytes, which is 360 blocks of 2048; four of them go to
    // the directory.
    EXPECT_EQ(fs.capacity(), 2048u * (360 - 4));
    // 256 entries of 32 bytes fill the four directory blocks, so the 257th file fails.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(put(fs, "F" + std::to_string(i), "x"), 0) << i;
    EXPECT_EQ(put(fs, "FULL", "x"), -1);
    auto again = reload(fs);
    EXPECT_EQ(again->files().size(), 256u);
    EXPECT_EQ(get(*again, "F255"), padded("x"));

    // Without the second track the entries there are unknown: nothing may be written.
    auto bytes = fs.image().save_extended("x");
    // Zeroes the size-table entry of track 0 side 1 and cuts that record out of the file, so the
    // directory loses its second track.
    bytes[52 + 1] = 0;
    bytes.erase(bytes.begin() + 256 + 4864, bytes.begin() + 256 + 2 * 4864);
    auto part = mount(bytes);
    ASSERT_TRUE(part);
    EXPECT_FALSE(part->directory_complete());
    EXPECT_TRUE(part->read_only());
    // One track of 9×512 bytes holds 144 of the 256 entries. The slots on the missing track are
    // unknown, so the file system turns read-only instead of writing into them.
    EXPECT_EQ(part->files().size(), 144u);
    EXPECT_EQ(put(*part, "NEW", "x"), -1);
    EXPECT_EQ(errno, EROFS);
}

TEST(CpmFs, DamagedNamesAreRepairedAndReported) {
    TP_REQUIRE_TOOL("cpmcp");
    TempDir dir;
    auto image = dir / "names.dsk";
    ASSERT_TRUE(format_image(image, "cpcdata", true));
    tp::test::write_file(dir / "in", "data");
    ASSERT_TRUE(cpm_put(image, "cpcdata", dir / "in", "0:abc.txt"));
    ASSERT_TRUE(cpm_put(image, "cpcdata", dir / "in", "0:ok.txt"));
    auto bytes = read_bytes(image);
    // The directory starts in the first sector (id 0xC1) of track 0.
    uint8_t* e = &bytes[256 + 256];
    // Byte 1 of an entry is the first name character. The second becomes '*' and the third a
    // control byte, and the mount repairs both to '_', giving A__.TXT.
    ASSERT_EQ(e[1], 'A');
    e[2] = '*';
    e[3] = 0x01;
    auto fs = mount(bytes);
    EXPECT_EQ(our_list(*fs), (std::set<std::string>{"A__.TXT", "OK.TXT"}));
    EXPECT_EQ(get(*fs, "A__.TXT").substr(0, 4), "data") << "a repaired name can be opened by its shown name";
    // The repair leaves kWarnBadNames set in test(), and warning_text gives its text.
    EXPECT_EQ(fs->test(), kWarnBadNames);
    EXPECT_EQ(CpmFs::warning_text(fs->test()), "bad/incompatible filename(s)");
    // The repair is made in the image: a saved image carries it.
    auto saved = fs->image().save_extended("x");
    auto again = mount(saved);
    EXPECT_NE(again->find("A__.TXT"), nullptr);
}

TEST(CpmFs, IntegrityFlags) {
    struct Case {
        std::vector<std::pair<std::string, size_t>> files;
        int flags;
    } cases[] = {
        {{{"OK.TXT", 10}}, 0},
        {{{"COM1.TXT", 10}}, kWarnBadNames},
        {{{"LPT9", 10}}, kWarnBadNames},
        {{{"COMX.TXT", 10}, {"COM12", 1}}, 0},
        {{{"BIG.BIN", 76800}}, kWarnLargeFiles},
        {{{"BIG.BIN", 76799}}, 0},
    };
    for (auto& c : cases) {
        CpmFs fs(DskImage::create_blank(kBlankData40), false);
        for (auto& [name, size] : c.files) ASSERT_EQ(put(fs, name, std::string(size, 'x')), 0);
        // The name check flags COM1 and LPT9 but not COMX or COM12. The size flag starts at 76800
        // bytes: 76799 stays clear although both sizes take 75 blocks of 1024.
        EXPECT_EQ(fs.test(), c.flags) << c.files[0].first;
    }
    // Each set flag adds its text, joined by commas in this order; 0 gives the empty string.
    EXPECT_EQ(CpmFs::warning_text(7), "uneven tracksizes,bad/incompatible filename(s),large files");
    EXPECT_EQ(CpmFs::warning_text(0), "");
}

TEST(CpmFs, InfoLines) {
    CpmFs fs(DskImage::create_blank(kBlankSystem), false);
    ASSERT_EQ(put(fs, "3/GAME.BAS", std::string(1000, 'x')), 0);
    // Without the first flag only subtype and format are shown. The first flag adds capacity,
    // counts and track sizes. With the second flag also set, the lines become a per-file length
    // list instead.
    EXPECT_EQ(fs.info_lines(false, false),
              (std::vector<std::string>{"Subtype:\tdsk - ext", "Format:\tSystem/40/SS"}));
    EXPECT_EQ(fs.info_lines(true, false),
              (std::vector<std::string>{"Subtype:\tdsk - ext", "Format:\tSystem/40/SS", "Systemtracks:\t2",
                                        "Capacity:\t173056 bytes (169K)", "Bytes free:\t172032 bytes (168K)",
                                        "Files:\t2", "Track 0..39:\t0x1300 bytes"}));
    EXPECT_EQ(fs.info_lines(true, true),
              (std::vector<std::string>{"CP/M Info:", "SYSTEMTRACKS:\tLength =  9216",
                                        "3/GAME.BAS:\tLength =  1000"}));
    EXPECT_EQ(fs.format_text(), "System/40/SS");

    // An image with one longer track lists every track.
    auto bytes = blank_image(3, 1, {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9});
    // The creator field starts at offset 34, and the trailing "\r\n" is cut when it is shown.
    std::memcpy(&bytes[34], "Maker\r\n", 7);
    // Track 2's size-table entry grows from 0x13 to 0x14 (in 256-byte units). Track 2 is the last
    // record, so appending 256 bytes keeps the file consistent while making the tracks uneven.
    bytes[52 + 2] = 0x14;
    bytes.resize(bytes.size() + 256, 0);
    auto uneven = mount(bytes);
    EXPECT_EQ(uneven->test(), kWarnUnevenTracks);
    auto lines = uneven->info_lines(true, false);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Creator:\tMaker");
    // Once the sizes differ, each track gets its own line instead of a range.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"Track  0:\t0x1300 bytes", "Track  1:\t0x1300 bytes",
                                        "Track  2:\t0x1400 bytes"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Integrity:\tuneven tracksizes"), lines.end());
}

TEST(CpmFs, AttributesAndReadOnly) {
    CpmFs fs(DskImage::create_blank(kBlankData40), false);
    ASSERT_EQ(put(fs, "F.TXT", std::string(20000, 'f')), 0);
    // 0x02 gives hidden/system and replaces nothing else. With 0x21 the result is only
    // kCpmReadOnly, and the earlier hidden flag is gone.
    ASSERT_EQ(fs.set_attr("F.TXT", 0x02), 0);
    EXPECT_EQ(fs.find("F.TXT")->attributes, kCpmHiddenSystem);
    ASSERT_EQ(fs.set_attr("F.TXT", 0x21), 0);
    EXPECT_EQ(fs.find("F.TXT")->attributes, kCpmReadOnly);
    auto again = reload(fs);
    EXPECT_EQ(again->find("F.TXT")->attributes, kCpmReadOnly);
    EXPECT_EQ(fs.set_attr("NONE", 0), -1);
    EXPECT_EQ(errno, ENOENT);

    // A file system mounted read-only refuses every changing call with EROFS and stays unmodified.
    auto ro = mount(fs.image().save_extended("x"), true);
    EXPECT_EQ(ro->create("NEW", 0), nullptr);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(ro->rename("F.TXT", "G.TXT"), -1);
    EXPECT_EQ(ro->remove("F.TXT"), -1);
    EXPECT_EQ(ro->set_attr("F.TXT", 0), -1);
    EXPECT_EQ(ro->make_dir("3"), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_FALSE(ro->modified());
}

TEST(CpmFs, DiskFullKeepsWhatWasWritten) {
    CpmFs fs(DskImage::create_blank(kBlankData40), false);
    CpmFile* f = fs.create("HUGE", 0);
    ASSERT_TRUE(f);
    // Writes 1024-byte chunks until the writer fails; the ASSERT stops the loop if no failure ever
    // comes.
    CpmWriter w(fs, *f);
    std::string chunk(1024, 'h');
    int64_t written = 0;
    for (;;) {
        int64_t n = w.write(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
        if (n < 0) break;
        written += n;
        ASSERT_LT(written, 200000);
    }
    EXPECT_EQ(errno, ENOSPC);
    // Every one of the 178 data blocks (182272 / 1024) is filled before ENOSPC. The file keeps
    // what was written, and its size matches.
    EXPECT_EQ(written, 182272) << "every block that found room";
    EXPECT_EQ(fs.free_bytes(), 0u);
    EXPECT_EQ(f->size, written);
    // The open writer holds the file, so remove reports EBUSY.
    EXPECT_EQ(fs.remove("HUGE"), -1) << "busy while the writer is open";
    EXPECT_EQ(errno, EBUSY);
}

TEST(CpmFs, RemoveFreesEntriesAndBlocks) {
    CpmFs fs(DskImage::create_blank(kBlankData40), false);
    ASSERT_EQ(put(fs, "A", std::string(40000, 'a')), 0);
    const uint64_t free_before = fs.free_bytes();
    ASSERT_EQ(fs.remove("A"), 0);
    // 40000 bytes took 40 blocks of 1024, so 40960 bytes come back.
    EXPECT_EQ(fs.free_bytes(), free_before + 40960);
    EXPECT_EQ(fs.find("A"), nullptr);
    auto again = reload(fs);
    EXPECT_TRUE(again->files().empty());
    EXPECT_EQ(again->free_bytes(), 182272u);
}

// Entries of a file may stand in any order in the directory; the extent number orders them.
TEST(CpmFs, ExtentsOutOfDirectoryOrder) {
    CpmFs fs(DskImage::create_blank(kBlankData40), false);
    std::string data = text(random_bytes(40000, 21));
    ASSERT_EQ(put(fs, "SWAP.BIN", data), 0);
    auto bytes = fs.image().save_extended("x");
    // Data format: the directory is the first two blocks; slot order 0xC1.. = data order.
    auto image = DskImage::load(bytes);
    uint8_t e[3][32];
    // Reads the three 32-byte entries of SWAP.BIN from the first directory slots, then swaps slots
    // 0 and 2 so the extents stand in the order 2, 1, 0.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(image->read(32 * i, e[i], 32));
    ASSERT_TRUE(image->write(0, e[2], 32));
    ASSERT_TRUE(image->write(64, e[0], 32));
    CpmFs swapped(std::move(image), false);
    EXPECT_EQ(get(swapped, "SWAP.BIN"), padded(data));
}

// A directory entry in use keeps its blocks even with a record count of 0.
TEST(CpmFs, BlocksOfEmptyEntriesAreNotReused) {
    CpmFs fs(DskImage::create_blank(kBlankData40), false);
    // 3000 bytes take three blocks after the two directory blocks, numbers 2 to 4.
    ASSERT_EQ(put(fs, "KEEP", std::string(3000, 'k')), 0);
    auto image = DskImage::load(fs.image().save_extended("x"));
    uint8_t e[32];
    ASSERT_TRUE(image->read(0, e, 32));
    // Zeroes the record count of KEEP's entry but leaves its block numbers in place.
    e[15] = 0;
    ASSERT_TRUE(image->write(0, e, 32));
    CpmFs zero(std::move(image), false);
    ASSERT_EQ(put(zero, "NEW", std::string(1024, 'n')), 0);
    uint8_t n[32];
    ASSERT_TRUE(zero.image().read(32, n, 32));
    // NEW takes the next slot, at offset 32. Byte 16, its first block number, must be 5, past
    // KEEP's blocks.
    EXPECT_EQ(n[16], 5) << "blocks 2..4 still belong to KEEP";
}

TEST(CpmFs, OverwritingAFileReusesItsSpace) {
    CpmFs fs(DskImage::create_blank(kBlankData40), false);
    ASSERT_EQ(put(fs, "A", std::string(50000, 'a')), 0);
    ASSERT_EQ(put(fs, "B", "b"), 0);
    // Overwriting the 50000-byte A with 5 bytes frees its blocks. A and B then hold one block
    // each, and A keeps index 0.
    ASSERT_EQ(put(fs, "A", "short"), 0);
    EXPECT_EQ(fs.files().size(), 2u);
    EXPECT_EQ(fs.files()[0]->name, "A") << "keeps its place in the list";
    EXPECT_EQ(fs.free_bytes(), 182272u - 2048);
    auto again = reload(fs);
    EXPECT_EQ(get(*again, "A"), padded("short"));
    EXPECT_EQ(get(*again, "B"), padded("b"));
}
