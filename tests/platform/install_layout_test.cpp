#include <gtest/gtest.h>

#include <filesystem>

#include "platform/install_layout.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tp::platform;

// A program under <prefix>/bin finds every folder of its installation below the prefix, wherever
// the prefix is and also through a "..", and a program without the installation's library folder
// above it (a build folder) finds its files beside itself and the documentation in the source
// tree above.
TEST(InstallLayout, InstalledFoldersAreFoundFromTheProgramsFolder) {
    tp::test::TempDir dir;
    const fs::path prefix = dir / "opt/tp";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "lib/wxtwinpane/plugins");
    const fs::path build = dir / "src/build";
    fs::create_directories(build);

    struct Case {
        ProgramFolder which;
        fs::path installed, built;
    } cases[] = {
        {ProgramFolder::Library, prefix / "lib/wxtwinpane", build},
        {ProgramFolder::Helpers, prefix / "libexec/wxtwinpane", build},
        {ProgramFolder::Locale, prefix / "share/locale", build / "locale"},
        {ProgramFolder::Doc, prefix / "share/doc/wxtwinpane", dir / "src"},
        {ProgramFolder::Icons, prefix / "share/icons", build / "icons"},
    };
    EXPECT_TRUE(is_installed((prefix / "bin").string()));
    EXPECT_FALSE(is_installed(build.string()));
    for (const Case& c : cases) {
        EXPECT_EQ(program_folder(c.which, (prefix / "bin").string()), c.installed.string());
        EXPECT_EQ(program_folder(c.which, (prefix / "bin/").string()), c.installed.string());
        EXPECT_EQ(program_folder(c.which, (prefix / "lib/../bin").string()), c.installed.string());
        EXPECT_EQ(program_folder(c.which, build.string()), c.built.string());
        EXPECT_EQ(program_folder(c.which, ""), "");
    }
}
