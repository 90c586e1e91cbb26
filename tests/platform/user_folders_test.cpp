/*
 * Checks user-folder lookup and small desktop helpers: XDG folders from the environment and
 * user-dirs.dirs, the running program's path, nested folder creation, and finding, running and
 * detaching programs. Env puts back every variable a test set.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>
#include <vector>

#include "platform/desktop.h"
#include "support/test_env.h"

using namespace tp::platform;
using tp::test::TempDir;

namespace {

// Sets environment variables for the life of the object.
class Env {
  public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        // An unset variable is saved as nullopt so the destructor unsets it instead of setting it
        // empty.
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, value.c_str(), 1);
    }
    ~Env() {
        // Restores in reverse order, so a variable set twice ends with its value from before the
        // first set.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first, it->second->c_str(), 1);
            else unsetenv(it->first);
        }
    }

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

} // namespace

TEST(UserFolders, XdgUserDirsFollowTheConfigFile) {
    TempDir dir;
    Env env;
    env.set("HOME", dir.str());
    env.set("XDG_CONFIG_HOME", dir.str() + "/cfg");
    // Without user-dirs.dirs, DESKTOP falls back to home/Desktop and DOCUMENTS to home itself.
    // Once the file exists, $HOME is expanded and absolute paths are kept as written.
    EXPECT_EQ(xdg_user_dir("DESKTOP"), dir.str() + "/Desktop");
    EXPECT_EQ(xdg_user_dir("DOCUMENTS"), dir.str());
    std::filesystem::create_directories(dir / "cfg");
    tp::test::write_file(dir / "cfg/user-dirs.dirs",
                         "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_DOWNLOAD_DIR=\"/srv/dl\"\n");
    EXPECT_EQ(xdg_user_dir("DOCUMENTS"), dir.str() + "/Dokumente");
    EXPECT_EQ(xdg_user_dir("DOWNLOAD"), "/srv/dl");
    EXPECT_EQ(xdg_config_home(), dir.str() + "/cfg");
    env.set("XDG_DATA_HOME", "not/absolute");
    // A relative XDG_DATA_HOME is ignored in favour of home/.local/share.
    EXPECT_EQ(xdg_data_home(), dir.str() + "/.local/share");
}

TEST(UserFolders, ExecutableAndFolders) {
    EXPECT_TRUE(std::filesystem::equivalent(executable_path(), "/proc/self/exe"));
    EXPECT_TRUE(is_folder(executable_folder()));
    TempDir dir;
    EXPECT_EQ(make_folders(dir.str() + "/a/b/c"), 0);
    EXPECT_TRUE(is_folder(dir.str() + "/a/b/c"));
    tp::test::write_file(dir / "f", "");
    // Creating a folder below a regular file gives -1.
    EXPECT_EQ(make_folders(dir.str() + "/f/x"), -1);
}

TEST(Desktop, ProgramsAreFoundAndRun) {
    EXPECT_FALSE(find_program("sh").empty());
    EXPECT_TRUE(find_program("no-such-program-here").empty());
    // run_and_wait returns the child's exit status, or -1 when the program cannot start.
    // spawn_detached does not wait, so the marker is polled for up to two seconds.
    EXPECT_EQ(run_and_wait({"sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(run_and_wait({"no-such-program-here"}), -1);
    EXPECT_EQ(spawn_detached({"no-such-program-here"}), -1);
    TempDir dir;
    const std::string marker = (dir / "started").string();
    ASSERT_EQ(spawn_detached({"touch", marker}), 0);
    for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) usleep(20000);
    EXPECT_TRUE(std::filesystem::exists(marker));
}
