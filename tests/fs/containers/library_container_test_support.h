// Helpers of the tests of the classes read through libraries and plug-ins (cab, msi, winss, rar,
// wcx).
#pragma once

#include <filesystem>
#include <map>
#include <vector>
#include <string>

#include "fs/containers/container_test_support.h"

namespace tp::test {

// A folder on disk as a digested tree map: files with their contents, links with their target text.
TreeMap read_folder(const std::filesystem::path& dir);

// The process-wide registry holds the given classes (host first) until the end of the scope.
class ScopedRegistry {
  public:
    explicit ScopedRegistry(std::initializer_list<const fs::FSDriverClass*> classes);
    ~ScopedRegistry();
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

  private:
    fs::FSRegistry saved_;
};

// The library helper is served on threads of this process until the end of the scope, so that
// what a plug-in records can be watched from the test.
class ScopedInProcessHelper {
  public:
    ScopedInProcessHelper();
    ~ScopedInProcessHelper();
    ScopedInProcessHelper(const ScopedInProcessHelper&) = delete;
    ScopedInProcessHelper& operator=(const ScopedInProcessHelper&) = delete;
};

// Collects the readers' diagnostics on `root` as "class: text" until the end of the scope.
class ScopedDiagnostics {
  public:
    explicit ScopedDiagnostics(fs::FSRoot* root);
    ~ScopedDiagnostics();
    ScopedDiagnostics(const ScopedDiagnostics&) = delete;
    ScopedDiagnostics& operator=(const ScopedDiagnostics&) = delete;
    // Every line collected so far, one after the other.
    std::string text() const;

  private:
    fs::FSRoot* root_;
    std::vector<std::string> lines_;
};

// Every entry under the root of the container at `path`, by full path, as its driver lists them.
std::map<std::string, fs::FSEntry> entries_of(fs::FSRoot* root, const std::string& path);

// The container type code of a file on the local disk, with the process-wide registry.
fs::FSType detect_path(fs::FSRoot* root, const std::string& path);

// How many files and folders are under a folder (0 when it does not exist).
size_t count_under(const std::filesystem::path& dir);

// The folder of a variant of the test plug-in (tests/plugins: "ansi", "wide", "stream", "broken").
std::string test_plugin_dir(const std::string& variant);

// How often the test plug-in of a variant opened archives per mode, and was configured.
struct PluginStats {
    int list = 0, extract = 0, configured = 0;
};
PluginStats test_plugin_stats(const std::string& variant);

// Writes an archive of the test plug-in's format directly.
struct TpwMember {
    std::string name;
    std::string data;
    uint32_t attr = 0x20;
    int64_t mtime = 1600000000;
};
void write_tpw(const std::filesystem::path& path, const std::vector<TpwMember>& members);

} // namespace tp::test
