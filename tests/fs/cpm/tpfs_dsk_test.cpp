// tpfs on CP/M disk images, against cpmtools on the same images.
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/cpm/dsk_support.h"
#include "support/test_env.h"

using namespace tp::test::dsk;
using tp::test::read_file;
using tp::test::RunResult;
using tp::test::TempDir;
using tp::test::write_file;

namespace {

// Runs the tpfs executable with the given arguments in `cwd`, so the image and file names in them
// are relative to that folder.
RunResult tpfs(std::vector<std::string> args, const TempDir& cwd) {
    args.insert(args.begin(), tp::test::tpfs_exe());
    return tp::test::run(args, cwd.str());
}

// Rounds up to whole 128-byte records, as the peers show the data: 3000 bytes become 3072.
std::string padded(std::string data) {
    data.resize((data.size() + 127) / 128 * 128, '\x1A');
    return data;
}

} // namespace

TEST(TpfsDsk, ListCopyMoveRemoveInfo) {
    TP_REQUIRE_TOOL("cpmcp");
    TempDir dir;
    ASSERT_TRUE(format_image(dir / "disk.dsk", "cpcsys", false));
    write_file(dir / "game.bas", "10 GOTO 10\r\n");
    ASSERT_TRUE(cpm_put(dir / "disk.dsk", "cpcsys", dir / "game.bas", "3:game.bas"));
    const std::string data(3000, 'd');
    write_file(dir / "data.bin", data);

    // At the image root, ls prints user area 3 and the system tracks.
    EXPECT_EQ(tpfs({"ls", "disk.dsk/"}, dir).out, "3\nSYSTEMTRACKS\n");
    EXPECT_EQ(tpfs({"ls", "disk.dsk/3"}, dir).out, "GAME.BAS\n");
    EXPECT_EQ(tpfs({"cat", "disk.dsk/3/game.bas"}, dir).out.substr(0, 12), "10 GOTO 10\r\n");
    ASSERT_EQ(tpfs({"cp", "data.bin", "disk.dsk/"}, dir).status, 0);
    // mv from user 3 to the root moves the file to user 0; cp into "7/copy.bin" creates user area
    // 7 as it copies.
    ASSERT_EQ(tpfs({"mv", "disk.dsk/3/GAME.BAS", "disk.dsk/GAME.BAS"}, dir).status, 0);
    ASSERT_EQ(tpfs({"cp", "data.bin", "disk.dsk/7/copy.bin"}, dir).status, 0);
    ASSERT_EQ(tpfs({"rm", "disk.dsk/DATA.BIN"}, dir).status, 0);
    ASSERT_EQ(tpfs({"cp", "disk.dsk/7/COPY.BIN", "out.bin"}, dir).status, 0);
    // Copied out after the image was saved, the data carries 0x1A padding up to 3072 bytes.
    EXPECT_EQ(read_file(dir / "out.bin"), padded(data));
    EXPECT_EQ(cpm_list(dir / "disk.dsk", "cpcsys"), (std::set<std::string>{"GAME.BAS", "7/COPY.BIN"}));

    RunResult info = tpfs({"info", "disk.dsk/"}, dir);
    EXPECT_NE(info.out.find("class: dsk\n"), std::string::npos);
    // The image began as dskform's standard container; after tpfs saved it, info reports the
    // extended subtype and its creator.
    EXPECT_NE(info.out.find("Subtype:\tdsk - ext\nFormat:\tSystem/40/SS\nCreator:\twxTwinpane\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("7/COPY.BIN:\tLength =  3072\n"), std::string::npos) << info.out;
    EXPECT_EQ(tpfs({"test", "disk.dsk"}, dir).status, 0);
    EXPECT_EQ(tpfs({"detect", "disk.dsk"}, dir).out, "8\n");
}

TEST(TpfsDsk, PackMakesImagesPeersRead) {
    TP_REQUIRE_TOOL("cpmls");
    TempDir dir;
    write_file(dir / "my file.basic", "10 REM\r\n");
    write_file(dir / "b.bin", std::string(40000, 'b'));
    ASSERT_EQ(tpfs({"pack", "dsk", "small.dsk", "my file.basic", "b.bin"}, dir).status, 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "small.dsk"), 256u + 40 * 4864);
    // pack turns "my file.basic" into "MY-FILE.BAS": the space becomes '-' and the extension keeps
    // three letters. 40000 bytes are 312.5 records, so 64 bytes of 0x1A complete the last one.
    EXPECT_EQ(cpm_list(dir / "small.dsk", "cpcdata"), (std::set<std::string>{"MY-FILE.BAS", "B.BIN"}));
    EXPECT_EQ(cpm_get(dir / "small.dsk", "cpcdata", "0:b.bin"), std::string(40000, 'b') + std::string(64, '\x1A'));

    // --capacity=716 makes the 160-track image, which the peer reads as romdosd1.
    ASSERT_EQ(tpfs({"pack", "dsk", "--capacity=716", "big.dsk", "b.bin"}, dir).status, 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "big.dsk"), 256u + 160 * 4864);
    EXPECT_EQ(cpm_list(dir / "big.dsk", "romdosd1"), (std::set<std::string>{"B.BIN"}));

    // Refusals leave no image behind.
    write_file(dir / "huge.bin", std::string(181249, 'h'));
    RunResult r = tpfs({"pack", "dsk", "no1.dsk", "huge.bin"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Format can hold only 181248 bytes"), std::string::npos) << r.err;
    write_file(dir / "document1.txt", "1");
    // Both names shorten to DOCUMENT.TXT, and pack refuses rather than replace one with the other.
    write_file(dir / "document2.txt", "2");
    r = tpfs({"pack", "dsk", "no2.dsk", "document1.txt", "document2.txt"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("would replace DOCUMENT.TXT"), std::string::npos) << r.err;
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(tpfs({"pack", "dsk", "no3.dsk", "folder"}, dir).status, 1);
    for (const char* name : {"no1.dsk", "no2.dsk", "no3.dsk"}) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;

    // An existing image is refused unless -f is given, which replaces it with only the new
    // contents; an unknown capacity exits with status 2.
    EXPECT_EQ(tpfs({"pack", "dsk", "small.dsk", "b.bin"}, dir).status, 1) << "exists";
    EXPECT_EQ(tpfs({"pack", "dsk", "-f", "small.dsk", "b.bin"}, dir).status, 0);
    EXPECT_EQ(cpm_list(dir / "small.dsk", "cpcdata"), (std::set<std::string>{"B.BIN"}));
    EXPECT_EQ(tpfs({"pack", "dsk", "--capacity=999", "x.dsk", "b.bin"}, dir).status, 2);
}
