// Helpers of the container tests: sample trees on disk, reading a container back through the
// layer, and running the real archivers.
#pragma once

#include <map>
#include <string>

#include "fs/fs.h"
#include "fs/fs_test_support.h"
#include "support/test_env.h"

namespace tp::test {

// path -> content for files, or kFolder for folders ("a/b" style, no trailing separator).
using TreeMap = std::map<std::string, std::string>;
inline const std::string kFolder = "<folder>";

// A sample tree: nested folders, an empty file and an empty folder, a name with spaces, UTF-8
// names, a binary file of some size, and a path longer than 100 bytes.
TreeMap sample_tree();
void make_tree(const std::filesystem::path& dir, const TreeMap& tree);

// The same map with file contents longer than 64 bytes replaced by their size and CRC, so that a
// failed comparison stays readable.
TreeMap digest(const TreeMap& tree);

// A library root with a temporary folder for local copies, and the default registry.
struct ContainerRoot : ScopedRoot {
    TempDir temp;
    ContainerRoot() { root.temp_dir = temp.str(); }
};

// Every entry under the folder a path resolves to, read through the layer, digested: files with
// their contents (checked against the sizes the listing gives: a mismatch is shown as
// "<size N>" appended). Answers {"<error>": what} when the path does not resolve to a folder.
TreeMap read_container(fs::FSRoot* root, const std::string& path);
// The contents of one file through the layer, or "<error>".
std::string read_through(fs::FSRoot* root, const std::string& path);

// Mounts the container at `path` (a file on host) and answers the driver (one reference held).
fs::FSDriver* mount(fs::FSRoot* root, const std::string& path);
// The contents of the file `path` of a driver, or "<error: open TEXT>" / "<error: read TEXT>".
std::string read_file_of(fs::FSDriver* d, const std::string& path);

// Packs a host folder into a new container of `cls` (host paths), as `tpfs pack` does: the
// folder's content at the container's root. `argument` is the mount argument (zip: the level).
void pack_tree(fs::FSRoot* root, const fs::FSDriverClass& cls, const std::string& source,
               const std::string& target, const std::string& argument = {});
// Writes one host file as the member of a new single-member container (gzip, bzip2).
void pack_one(fs::FSRoot* root, const fs::FSDriverClass& cls, const std::string& target,
              const std::string& source);

// `n` bytes of words from a small vocabulary: text that compresses about as well as prose.
std::string wordy_text(size_t n, unsigned seed);

// Reads 64 bytes of the member `path` of `d` at `steps` places going back from its end by `step`
// bytes (the test fails where they differ from `data`), then from the last of them to the end.
// Answers the bytes the process read from files meanwhile (rchar of /proc/self/io).
uint64_t read_going_back(fs::FSDriver* d, const std::string& path, const std::string& data, int steps,
                         int64_t step);

// Runs a command in `cwd` and fails the test when it exits non-zero.
RunResult must_run(const std::vector<std::string>& argv, const std::string& cwd = {});

} // namespace tp::test
