// The self-extractor builder: its argument list, the settings block, errors and the output layout.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive/engine/sfx_builder.h"
#include "archive/engine/sfx_stub.h"
#include "support/test_env.h"

namespace tp::archive {
namespace {

namespace fsys = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

const std::string kStub(reinterpret_cast<const char*>(kSfxStub), kSfxStubSize);

// Runs the builder and answers its result and what it printed.
std::pair<int, std::string> build(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    const int rc = sfx_build(args, out);
    std::string text;
    std::rewind(out);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;)
        text.append(buf, n);
    std::fclose(out);
    return {rc, text};
}

std::string q(const char* name, const std::string& value) {
    return std::string("/") + name + "=\"" + value + "\"";
}

TEST(SfxBuilder, IntroArgument) {
    EXPECT_EQ(sfx_intro_argument("Line one\r\nLine two\r\n\xFFthree"),
              "/intro=\"Line one\\nLine two\\nthree\"");
    EXPECT_EQ(sfx_intro_argument(""), "/intro=\"\"");
    // At most 2048 bytes with "/intro=" and both quotes, never cutting a "\n" pair or a character.
    const std::string head = "/intro=\"";
    std::string arg = sfx_intro_argument(std::string(5000, 'a'));
    EXPECT_EQ(arg.size(), kSfxIntroArgumentMax);
    arg = sfx_intro_argument(std::string(kSfxIntroArgumentMax - head.size() - 2, 'a') + "\nb");
    EXPECT_EQ(arg, head + std::string(kSfxIntroArgumentMax - head.size() - 2, 'a') + "\"");
    arg = sfx_intro_argument(std::string(kSfxIntroArgumentMax - head.size() - 2, 'a') + "\xC3\xA9");
    EXPECT_EQ(arg.size(), kSfxIntroArgumentMax - 1);
}

TEST(SfxBuilder, ArgumentsOfTheCompressCommand) {
    SfxSettings s;
    s.title = "Demo";
    s.default_folder = "$home$/demo";
    EXPECT_EQ(sfx_arguments(s, "/t/a.zip", "/o/a.zip.exe", ""),
              (std::vector<std::string>{q("zip", "/t/a.zip"), q("sfx", "/o/a.zip.exe"), q("title", "Demo"),
                                        q("defaultpath", "$home$/demo"), "/overwrite"}));
    s.website = "https://example.org";
    s.icon_file = "/i/x.ico";
    s.intro_file = "/i/intro.txt";
    EXPECT_EQ(sfx_arguments(s, "z", "o", "Hi\r\n"),
              (std::vector<std::string>{q("zip", "z"), q("sfx", "o"), q("title", "Demo"),
                                        q("defaultpath", "$home$/demo"), q("website", "https://example.org"),
                                        q("icon", "/i/x.ico"), "/overwrite", "/intro=\"Hi\\n\""}));
}

TEST(SfxBuilder, SettingsBlock) {
    SfxBlock b;
    b.name = "Demo";
    b.zip_size = 1234;
    b.default_path = "/tmp/x";
    b.intro = "one\r\ntwo\nthree";
    EXPECT_EQ(sfx_settings_block(b), "[FE]\nName=Demo\nZipSize=1234\nExec=\nDefaultPath=/tmp/x\n"
                                     "Intro=one\\ntwo\\nthree\nURL=\nAuthor=\n");
    b.auto_extract = b.open_folder = b.delete_after = b.no_gui = true;
    b.shortcuts = {"a", "b"};
    b.name = "two\nlines"; // a value never starts a line of its own
    EXPECT_EQ(sfx_settings_block(b), "[FE]\nName=two lines\nZipSize=1234\nExec=\nDefaultPath=/tmp/x\n"
                                     "Intro=one\\ntwo\\nthree\nURL=\nAuthor=\nAutoExtract=1\nOpenFolder=1\n"
                                     "Delete=1\nNoGUI=1\nShortcut0=a|\nShortcut1=b|\n");
}

struct SfxBuild : ::testing::Test {
    TempDir dir;
    std::string zip = (dir / "in.zip").string();
    std::string out = (dir / "out.zip.exe").string();
    std::string zip_bytes = "PK\x05\x06" + std::string(18, '\0');
    void SetUp() override { write_file(zip, zip_bytes); }
};

TEST_F(SfxBuild, EachErrorPrintsItsMessageAndWritesNothing) {
    write_file(dir / "small.ico", std::string(2237, 'i'));
    write_file(dir / "exists.exe", "keep");
    const std::string exists = (dir / "exists.exe").string();
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{q("sfx", out)}, "ERROR: The source zip file name not specified."},
        {{q("zip", (dir / "nope.zip").string()), q("sfx", out)},
         "ERROR: The source zip file could not be found."},
        {{q("zip", dir.str()), q("sfx", out)}, "ERROR: The source zip file could not be found."},
        {{q("zip", zip)}, "ERROR: The output self-extractor file name was not specified."},
        {{q("zip", zip), q("sfx", exists)},
         "ERROR: The output EXE already exists. Use the /overwrite option to overwrite."},
        {{q("zip", zip), q("sfx", out), q("icon", (dir / "nope.ico").string())},
         "ERROR: The specified icon could not be found."},
        {{q("zip", zip), q("sfx", out), q("icon", (dir / "small.ico").string())},
         "ERROR: The specified icon is in an unsupported size or format. It must be a 2,238 byte, 32x32x256 "
         "color "
         "icon."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(q("title", "T"));
        const auto [rc, text] = build(args);
        EXPECT_EQ(rc, 1) << c.message;
        EXPECT_NE(text.find(std::string("\xAF ") + c.message + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("Build time"), std::string::npos);
        EXPECT_FALSE(fsys::exists(out)) << c.message;
    }
    EXPECT_EQ(read_file(exists), "keep");
    // Every error is counted and told before the run ends.
    const auto [rc, text] = build({"/autoextract"});
    EXPECT_EQ(rc, 1);
    EXPECT_NE(text.find("zip file name not specified"), std::string::npos);
    EXPECT_NE(text.find("file name was not specified"), std::string::npos);
}

TEST_F(SfxBuild, ProgramIsStubThenBlockThenZip) {
    const auto [rc, text] =
        build({q("zip", zip), q("sfx", out), q("title", "First"), q("title", "Second"),
               q("defaultpath", "/tmp/dest"), q("website", "https://example.org"),
               "/intro=\"Hello\r\nWorld\"", "/AutoExtract", q("shortcut", "s1"), q("exec", "./setup.sh")});
    ASSERT_EQ(rc, 0) << text;
    // The first of two equal switches stays: the arguments are examined from the last one.
    const std::string block =
        "[FE]\nName=First\nZipSize=22\nExec=./setup.sh\nDefaultPath=/tmp/dest\n"
        "Intro=Hello\\nWorld\nURL=https://example.org\nAuthor=\nAutoExtract=1\nShortcut0=s1|\n";
    EXPECT_EQ(read_file(out), kStub + block + zip_bytes);
    EXPECT_EQ(fsys::file_size(out), kSfxStubSize + block.size() + zip_bytes.size());
    EXPECT_EQ(text.rfind("Build time: ", 0), 0u) << text;
    EXPECT_NE(text.find(" MB/S)\n"), std::string::npos);
    EXPECT_NE(fsys::status(out).permissions() & fsys::perms::owner_exec, fsys::perms::none);

    // Without /overwrite an existing output stays; with it, it is replaced.
    EXPECT_EQ(build({q("zip", zip), q("sfx", out)}).first, 1);
    EXPECT_EQ(build({q("zip", zip), q("sfx", out), "/overwrite", "/debug"}).first, 0);
    EXPECT_NE(read_file(out).find("Name=Unnamed Archive (DEBUG)\n"), std::string::npos);
}

TEST_F(SfxBuild, GuiLessAndUnnamedWarn) {
    auto [rc, text] =
        build({q("zip", zip), q("sfx", out), q("title", "T"), q("website", "w"), "/intro=\"i\"", "/nogui"});
    ASSERT_EQ(rc, 0);
    std::string program = read_file(out);
    EXPECT_NE(
        program.find("\nName=[GUI-less archive]\nZipSize=22\nExec=\nDefaultPath=\nIntro=\nURL=\nAuthor=\n"
                     "AutoExtract=1\nNoGUI=1\n"),
        std::string::npos);
    EXPECT_NE(text.find("\xAF WARNING: A GUI-less archive"), std::string::npos) << text;
    EXPECT_NE(text.find("temporary folder"), std::string::npos);

    std::tie(rc, text) = build({"/sfx=\"" + out + "\"", "/zip=\"\"" + zip + "\"\"", "/overwrite"});
    ASSERT_EQ(rc, 0) << text; // quotes in file names are dropped
    EXPECT_NE(text.find("\xAF WARNING: No title"), std::string::npos);
    EXPECT_NE(read_file(out).find("\nName=Unnamed Archive\n"), std::string::npos);
}

TEST_F(SfxBuild, IconIsReplacedWhereTheStubHasIt) {
    std::string icon(kSfxIconSize, '\0');
    for (size_t i = 0; i < icon.size(); ++i)
        icon[i] = static_cast<char>(i * 31 + 7);
    write_file(dir / "new.ico", icon);
    ASSERT_EQ(build({q("zip", zip), q("sfx", out), q("icon", (dir / "new.ico").string())}).first, 0);
    const std::string program = read_file(out);
    const std::string old_icon(reinterpret_cast<const char*>(kSfxStubIcon), kSfxIconSize);
    const size_t at = kStub.find(old_icon.substr(32));
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(program.substr(0, at), kStub.substr(0, at))
        << "the first 32 bytes of the icon file are not searched";
    EXPECT_EQ(program.substr(at, kSfxIconSize - 32), icon.substr(32));
    EXPECT_EQ(program.substr(at + kSfxIconSize - 32, kSfxStubSize - at - (kSfxIconSize - 32)),
              kStub.substr(at + kSfxIconSize - 32));
}

TEST_F(SfxBuild, HelpBuildsNothing) {
    for (const char* help : {"/?", "-?", "/help", "-HELP"}) {
        const auto [rc, text] = build({q("zip", zip), q("sfx", out), help});
        EXPECT_EQ(rc, 0);
        EXPECT_NE(text.find("/defaultpath="), std::string::npos);
        EXPECT_FALSE(fsys::exists(out));
    }
}

TEST_F(SfxBuild, AtMostSixteenShortcuts) {
    std::vector<std::string> args = {q("zip", zip), q("sfx", out)};
    for (int i = 0; i < 20; ++i)
        args.push_back(q("shortcut", "s" + std::to_string(i)));
    ASSERT_EQ(build(args).first, 0);
    const std::string program = read_file(out);
    EXPECT_NE(program.find("Shortcut15=s4|\n"), std::string::npos);
    EXPECT_EQ(program.find("Shortcut16="), std::string::npos);
}

} // namespace
} // namespace tp::archive
