// Helpers of the tests of the classes read through libraries and plug-ins (cab, msi, winss, rar,
// wcx).
#pragma once

#include <filesystem>
#include <map>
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

// Every entry under the root of the container at `path`, by full path, as its driver lists them.
std::map<std::string, fs::FSEntry> entries_of(fs::FSRoot* root, const std::string& path);

// The container type code of a file on the local disk, with the process-wide registry.
fs::FSType detect_path(fs::FSRoot* root, const std::string& path);

// How many files and folders are under a folder (0 when it does not exist).
size_t count_under(const std::filesystem::path& dir);

} // namespace tp::test
