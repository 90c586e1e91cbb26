// Helpers every test program shares: scratch folders, running commands, finding tools.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tp::test {

// A fresh folder under the system's temporary folder, removed with everything in it at destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1; // exit status, or -1 when the program could not run or was killed
    std::string out;
    std::string err;
};

// Runs a program without a shell; argv[0] is looked up on PATH.
RunResult run(const std::vector<std::string>& argv, const std::string& cwd = {},
              const std::string& input = {});

// True when the program is on PATH (tests that need a peer tool skip when it is missing).
bool have_tool(const std::string& name);

void write_file(const std::filesystem::path& p, const std::string& content);
std::string read_file(const std::filesystem::path& p);

std::string tpfs_exe();
std::string fixtures_dir();

} // namespace tp::test

// Skips the current test when a peer tool is missing.
#define TP_REQUIRE_TOOL(name)                                                                          \
    do {                                                                                               \
        if (!::tp::test::have_tool(name)) GTEST_SKIP() << "tool not installed: " << (name);           \
    } while (0)
