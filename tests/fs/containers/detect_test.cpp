/*
 * Checks that detect names each container kind from its leading bytes, that it returns the read
 * position to 0, that classes left off in the registry are never probed, and that type codes map
 * to driver classes. Each byte string goes through detect_bytes as an in-memory file, and amsdos
 * builds a header whose checksum holds.
 */
#include "fs/containers/detect.h"

#include <gtest/gtest.h>

#include "fs/containers/string_file.h"

namespace tp::fs {
namespace {

FSType detect_bytes(const std::string& bytes, const FSRegistry& reg = registry()) {
    FSFile* f = test::string_file(bytes);
    // Moving away from 0 before detecting shows that detect does not rely on the caller's
    // position, and the check below proves it rewinds.
    f->ops->seek(f, 5, kSeekSet);
    const FSType t = detect(f, reg);
    EXPECT_EQ(f->ops->tell(f), 0); // the position is set back to 0
    f->ops->close(f);
    return t;
}

// The checksum is the sum of bytes 0 to 66, stored low byte first at 67 and 68; for type 2 that is
// 65 ('A') + 2 + 16 = 83, so h[67] is 83 and h[68] is 0.
std::string amsdos(unsigned char type) {
    std::string h(200, '\0');
    h[1] = 'A';
    h[18] = static_cast<char>(type);
    h[64] = 0x10;
    unsigned sum = 0;
    for (int i = 0; i <= 66; ++i)
        sum += static_cast<unsigned char>(h[i]);
    h[67] = static_cast<char>(sum & 0xFF);
    h[68] = static_cast<char>(sum >> 8);
    return h;
}

TEST(Detect, SignaturesAndRecognisedKinds) {
    std::string rom(16384, 'x');
    rom[0] = 0x01;
    rom[4] = 0x10;
    rom[5] = static_cast<char>(0xC0);
    // Changing only bytes 1 to 3 is enough for the rom case to fail, so the test covers more than
    // the size and the first byte.
    std::string rom_bad = rom;
    rom_bad[1] = static_cast<char>(0x89);
    rom_bad[2] = 0x7F;
    rom_bad[3] = static_cast<char>(0xED);
    // The buffer runs past the end of the five signature bytes at 0x8001, so detect can read them.
    std::string iso(0x8010, '\0');
    iso.replace(0x8001, 5, "CD001");

    const struct {
        const char* what;
        std::string bytes;
        FSType type;
    } cases[] = {
        {"gzip", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10), kTypeGzip},
        {"bzip2", "BZh91AY&SY...", kTypeBzip2},
        {"cpc dsk", "MV - CPCEMU Disk-File", kTypeDsk},
        {"extended dsk", "EXTENDED CPC DSK File", kTypeDsk},
        {"cabinet", "MSCF....more", kTypeCab},
        {"rar", "Rar!\x1A\x07\x01....", kTypeRar},
        {"compound", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1xxxx", 12), kTypeCompound},
        {"iso", iso, kTypeIso},
        {"amsdos binary", amsdos(2), kTypeAmsdosBinary},
        {"amsdos basic", amsdos(1), kTypeAmsdosBasic},
        {"rom", rom, kTypeRom},
        {"no rom", rom_bad, kTypeUnknown},
        {"catalogue le", std::string("\xDE\x12\x04\x95", 4) + std::string(24, '\0'), kTypeMessageCatalog},
        {"catalogue be", std::string("\x95\x04\x12\xDE", 4) + std::string(24, '\0'), kTypeMessageCatalog},
        {"short catalogue", std::string("\xDE\x12\x04\x95", 4), kTypeUnknown},
        {"executable", "MZ\x90\x00 some program", kTypeExecutable},
        {"text", "just some text, nothing else", kTypeUnknown},
        {"empty", "", kTypeUnknown},
    };
    // A predicate that accepts every class turns on even the classes that are off by default, such
    // as the compound one.
    FSRegistry all;
    registry_fill(
        &all, [](int, void*) { return true; }, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(detect_bytes(c.bytes, all), c.type) << c.what;
    // winss is off by default: a compound file is then nothing known.
    EXPECT_EQ(detect_bytes(cases[6].bytes), kTypeUnknown);
}

TEST(Detect, DisabledClassesAreNotTested) {
    FSRegistry none;
    // With every class refused, even a valid gzip or bzip2 header gives kTypeUnknown.
    registry_fill(
        &none, [](int, void*) { return false; }, nullptr);
    EXPECT_EQ(detect_bytes(std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10), none), kTypeUnknown);
    EXPECT_EQ(detect_bytes("BZh9....", none), kTypeUnknown);
}

TEST(Detect, TypeCodesMapToClasses) {
    EXPECT_EQ(class_of_type(kTypeZipTrial), kClassZip);
    EXPECT_EQ(class_of_type(kTypeTar), kClassTar);
    EXPECT_EQ(class_of_type(kTypePluginMz), kClassWcx);
    EXPECT_EQ(class_of_type(kTypeRarTrial), kClassRar);
    // Types with no driver, such as a plain executable, map to kClassNone.
    EXPECT_EQ(class_of_type(kTypeExecutable), kClassNone);
    EXPECT_EQ(class_of_type(kTypeUnknown), kClassNone);
}

} // namespace
} // namespace tp::fs
