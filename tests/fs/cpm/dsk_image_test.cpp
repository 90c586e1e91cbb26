/*
 * Checks how DskImage loads and saves CPC DSK containers. load accepts or refuses raw bytes and
 * maps sectors by their ids into a linear disk that read and write address by byte offset. The
 * disk format is recognised from the sector ids and the geometry, and save_extended writes any
 * image back as an extended DSK. Most cases build images with blank_image and patch header or
 * track bytes at fixed offsets; two compare against images made by dskform.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fs/cpm/dsk_image.h"
#include "fs/cpm/dsk_support.h"
#include "support/test_env.h"

using namespace tp::fs::cpm;
using namespace tp::test::dsk;

namespace {

// The ids are not in ascending list order, so placing sectors by id can be told apart from placing
// them by position.
const std::vector<uint8_t> kDataIds = {0xC1, 0xC6, 0xC2, 0xC7, 0xC3, 0xC8, 0xC4, 0xC9, 0xC5};

} // namespace

TEST(DskImage, RefusesWhatIsNoImage) {
    auto good = blank_image(2, 1, kDataIds);
    ASSERT_TRUE(DskImage::load(good));

    // Only the 256-byte disk header is left, with no track data, and load refuses it.
    EXPECT_FALSE(DskImage::load(std::vector<uint8_t>(good.begin(), good.begin() + 256))) << "header only";
    auto big = good;
    // kDskMaxImageSize is the largest accepted size, inclusive.
    big.resize(kDskMaxImageSize + 1);
    EXPECT_FALSE(DskImage::load(big));
    big.resize(kDskMaxImageSize);
    EXPECT_TRUE(DskImage::load(big));

    auto id = good;
    id[0] = 'X';
    EXPECT_FALSE(DskImage::load(id));
    auto sides = good;
    // Offset 49 holds the side count and 48 the track count; 3 sides and 81 tracks are both
    // refused.
    sides[49] = 3;
    EXPECT_FALSE(DskImage::load(sides));
    auto tracks = good;
    tracks[48] = 81;
    EXPECT_FALSE(DskImage::load(tracks));
}

TEST(DskImage, StandardAndExtendedHeadersFromDskform) {
    TP_REQUIRE_TOOL("dskform");
    tp::test::TempDir dir;
    for (bool extended : {false, true}) {
        auto path = dir / (extended ? "x.dsk" : "s.dsk");
        ASSERT_TRUE(format_image(path, "cpcsys", extended));
        auto image = DskImage::load(read_bytes(path));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->subtype(), extended ? kSubtypeExtended : kSubtypeStandard);
        EXPECT_EQ(image->tracks(), 40);
        EXPECT_EQ(image->sides(), 1);
        EXPECT_EQ(image->format(), kFormatSystem);
        EXPECT_EQ(image->creator().rfind("LIBDSK", 0), 0u) << image->creator();
        EXPECT_EQ(image->system_tracks(), 2);
        EXPECT_EQ(image->system_bytes(), 9216u);
        EXPECT_EQ(image->disk_bytes(), 40u * 9 * 512);
    }
}

TEST(DskImage, SectorsGoToTheirSlotsWhateverTheListOrder) {
    auto bytes = blank_image(1, 1, kDataIds);
    // Mark each sector's data with its id: the data follows the header in list order.
    for (size_t i = 0; i < kDataIds.size(); ++i) bytes[512 + i * 512] = kDataIds[i];
    auto image = DskImage::load(bytes);
    ASSERT_TRUE(image);
    for (int slot = 0; slot < 9; ++slot) {
        uint8_t b = 0;
        ASSERT_TRUE(image->read(uint64_t(slot) * 512, &b, 1));
        // Slot n reads the sector with id 0xC1 + n, wherever that sector stands in the list.
        EXPECT_EQ(b, 0xC1 + slot);
    }
    // A sector id 29 or more above the smallest has no slot: the linear disk misses it.
    bytes[256 + 24 + 8 * 8 + 2] = 0xC1 + 29;
    image = DskImage::load(bytes);
    uint8_t b;
    EXPECT_FALSE(image->read(4 * 512, &b, 1)) << "slot of 0xC5 is empty now";
    EXPECT_TRUE(image->read(3 * 512, &b, 1));
}

TEST(DskImage, TracksWithoutDataAndTrailingEmptyTracks) {
    auto bytes = blank_image(4, 2, kDataIds);
    // Track 3 unformatted on both sides, track 2 only on side 1: the image ends after track 2.
    const size_t track = 256 + 9 * 512;
    bytes[52 + 4] = 0; // track 2 side 0
    bytes[52 + 6] = bytes[52 + 7] = 0;
    // Unformatted tracks have no record in the file, so records 6 and 7 are cut, then record 4.
    bytes.erase(bytes.begin() + 256 + 6 * track, bytes.end());
    bytes.erase(bytes.begin() + 256 + 4 * track, bytes.begin() + 256 + 5 * track);
    auto image = DskImage::load(bytes);
    ASSERT_TRUE(image);
    // Trailing unformatted tracks drop out of the count. Record 4 remains as an empty placeholder
    // between formatted ones.
    EXPECT_EQ(image->tracks(), 3);
    ASSERT_EQ(image->track_records().size(), 6u);
    EXPECT_EQ(image->track_records()[4].size, 0u);
    EXPECT_EQ(image->track_records()[5].size, track);

    // A standard image whose last track would start beyond the end of the file.
    auto blank = DskImage::create_blank(kBlankData40);
    auto std_bytes = blank->save_extended("x");
    // Rewrites the header as a standard DSK, which keeps one track size at bytes 50-51 for every
    // track.
    std::memcpy(std_bytes.data(), "MV - CPCEMU Disk-File\r\nDisk-Info\r\n", 34);
    std_bytes[50] = uint8_t(track), std_bytes[51] = uint8_t(track >> 8);
    // The file now ends after 39 tracks. The 40th track still counts, with size 0.
    std_bytes.resize(256 + 39 * track);
    image = DskImage::load(std_bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->tracks(), 40);
    EXPECT_EQ(image->track_records()[39].size, 0u);
    EXPECT_EQ(image->track_records()[38].size, track);
}

TEST(DskImage, CreatorTextIsTrimmed) {
    auto bytes = blank_image(1, 1, kDataIds);
    // The creator field is 14 bytes at offset 34, and trailing "\r\n" and zero bytes are removed.
    std::memcpy(&bytes[34], "Tool 1.0\r\n\0\0\0\0", 14);
    EXPECT_EQ(DskImage::load(bytes)->creator(), "Tool 1.0");
    // A field filled with 14 printable characters and no terminator comes back whole.
    std::memcpy(&bytes[34], "FourteenChars!", 14);
    bytes[48] = 1;
    EXPECT_EQ(DskImage::load(bytes)->creator(), "FourteenChars!");
}

TEST(DskImage, FormatRecognition) {
    struct Case {
        int tracks, sides;
        std::vector<uint8_t> ids;
        int format, system_tracks, block_size, dir_blocks;
    } cases[] = {
        {40, 1, kDataIds, kFormatData, 0, 1024, 2},
        {40, 1, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49}, kFormatSystem, 2, 1024, 2},
        {80, 2, {0x01, 0x06, 0x02, 0x07, 0x03, 0x08, 0x04, 0x09, 0x05}, kFormatRomdosD1, 0, 2048, 2},
        {80, 2, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}, kFormatVortex, 2, 2048, 2},
        {80, 2, {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29}, kFormatRomdosD2, 0, 2048, 4},
        {80, 2, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A}, kFormatRomdosD10, 0, 2048, 2},
        {80, 2, {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A}, kFormatRomdosD20, 0, 2048, 4},
        {80, 1, {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59}, kFormatRomdosD40, 0, 2048, 2},
        // The ROMDOS and Vortex ids need 80 tracks on two sides.
        {40, 2, {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29}, kFormatUnknown, 40, 1024, 0},
        {80, 2, {0x01, 0x04, 0x02, 0x05, 0x03, 0x06, 0x07, 0x08, 0x09}, kFormatUnknown, 80, 1024, 0},
    };
    for (auto& c : cases) {
        // The format follows from the sector ids together with the track and side counts. The
        // unknown cases report every track as a system track, 1024-byte blocks and no directory
        // blocks.
        auto image = DskImage::load(blank_image(c.tracks, c.sides, c.ids));
        ASSERT_TRUE(image);
        SCOPED_TRACE(dsk_format_name(c.format));
        EXPECT_EQ(image->format(), c.format);
        EXPECT_EQ(image->system_tracks(), c.system_tracks);
        EXPECT_EQ(image->block_size(), c.block_size);
        EXPECT_EQ(image->directory_blocks(), c.dir_blocks);
    }
    // ROMDOS D40 uses 40 tracks of a larger image.
    auto d40 = DskImage::load(blank_image(80, 1, {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59}));
    // A D40 disk counts only its first 40 tracks, even when the file holds 80.
    EXPECT_EQ(d40->disk_bytes(), 40u * 9 * 512);
    EXPECT_STREQ(dsk_format_name(kFormatUnknown), "?");
    EXPECT_STREQ(dsk_format_name(kFormatVendor), "Vendor");
}

TEST(DskImage, BlankImagesOfTheThreeFormats) {
    struct Case {
        int choice, format, tracks, sides;
        uint8_t first_id;
    } cases[] = {{kBlankData40, kFormatData, 40, 1, 0xC1},
                 {kBlankData42, kFormatData, 42, 1, 0xC1},
                 {kBlankSystem, kFormatSystem, 40, 1, 0x41},
                 {kBlankRomdosD1, kFormatRomdosD1, 80, 2, 0x01},
                 {17, kFormatData, 40, 1, 0xC1}};
    // Choice 17 names no listed layout and falls back to the 40-track data format.
    for (auto& c : cases) {
        auto image = DskImage::create_blank(c.choice);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format(), c.format);
        EXPECT_EQ(image->tracks(), c.tracks);
        EXPECT_EQ(image->sides(), c.sides);
        EXPECT_EQ(image->subtype(), kSubtypeExtended);
        EXPECT_FALSE(image->from_file());
        auto bytes = image->save_extended("me");
        EXPECT_EQ(bytes.size(), 256u + size_t(c.tracks) * c.sides * (256 + 9 * 512));
        // Points at the last track record's 256-byte header, with the track number at 16, the side
        // at 17 and the first sector id at 26.
        const uint8_t* last = &bytes[bytes.size() - 9 * 512 - 256];
        EXPECT_EQ(last[16], c.tracks - 1);
        EXPECT_EQ(last[17], c.sides - 1);
        EXPECT_EQ(last[24 + 2], c.first_id);
        EXPECT_EQ(last[24 + 8 * 9 + 2], 0) << "entries after the ninth have id 0";
        // Blank sector data is filled with 0xE5 right up to the last byte.
        EXPECT_EQ(bytes.back(), 0xE5);
    }
}

TEST(DskImage, StandardImageSavesAsExtendedWithSectorLengths) {
    TP_REQUIRE_TOOL("dskform");
    tp::test::TempDir dir;
    ASSERT_TRUE(format_image(dir / "s.dsk", "cpcdata", false));
    auto original = read_bytes(dir / "s.dsk");
    auto image = DskImage::load(original);
    ASSERT_TRUE(image);
    // The creator argument goes into the 14-byte field at offset 34.
    auto saved = image->save_extended("wxTwinpane");
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 34), "EXTENDED CPC DSK File\r\nDisk-Info\r\n");
    EXPECT_EQ(std::string(saved.begin() + 34, saved.begin() + 44), "wxTwinpane");
    // Offset 52 holds each track's size in 256-byte units: 0x13 for 256 + 9 × 512 bytes. The entry
    // for a 41st track is 0.
    EXPECT_EQ(saved[52], 0x13);
    EXPECT_EQ(saved[52 + 40], 0);
    // Each sector info entry now carries its length, little-endian at bytes 6-7, which the
    // standard image did not hold.
    EXPECT_EQ(saved[256 + 24 + 6] | saved[256 + 24 + 7] << 8, 512);
    auto again = DskImage::load(saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->subtype(), kSubtypeExtended);
    EXPECT_EQ(again->format(), kFormatData);
    // Same sector data.
    std::vector<uint8_t> a(image->disk_bytes()), b(again->disk_bytes());
    ASSERT_TRUE(image->read(0, a.data(), a.size()));
    ASSERT_TRUE(again->read(0, b.data(), b.size()));
    EXPECT_EQ(a, b);
}
