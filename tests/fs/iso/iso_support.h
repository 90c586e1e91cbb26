// Shared helpers of the ISO 9660 tests: source trees, images made by the peer tools, raw images.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fs/fs_test_support.h"
#include "fs/iso/iso.h"
#include "fs/iso/iso_image.h"

namespace tp::fs::iso::test {

// Files to put into a source tree: path below the root (folders made on the way) and content.
// A path ending in '/' makes an empty folder.
using TreeSpec = std::vector<std::pair<std::string, std::string>>;
void make_tree(const std::filesystem::path& root, const TreeSpec& files);

// A tree of short names (so that Rock Ridge, Joliet and extracted names agree): deep folders, an
// empty folder and an empty file, names with spaces and non-ASCII characters, a file that spans
// many blocks.
extern const TreeSpec kSampleTree;

// Every file under a folder: path relative to it -> content; folders as "path/" -> "".
std::map<std::string, std::string> read_tree(const std::filesystem::path& root);

// Runs a peer tool; fails the current test (and answers false) when it exits with an error.
bool run_tool(const std::vector<std::string>& argv);

// An image file opened through the host driver and read through the stream record over it.
struct OpenImage {
    tp::test::ScopedRoot root;
    FSFile* file = nullptr;
    std::unique_ptr<IsoImage> image;
    ~OpenImage();
};
std::unique_ptr<OpenImage> open_image(const std::filesystem::path& path, bool prefer_joliet = true);

// The image's tree read whole: path -> content for files, "path/" -> "" for folders.
std::map<std::string, std::string> image_tree(IsoImage& image);

// The differences between two trees as lines ("missing a/b", "differs c (3 bytes, want 4)"), empty
// when they are equal: readable where a failed comparison of whole contents would not be.
std::string tree_diff(const std::map<std::string, std::string>& got, const std::map<std::string, std::string>& want);

// Converts a plain 2048-byte image into a raw one with `pitch` bytes per sector (2352: sync,
// header and EDC/ECC around the user data; 2336: an 8-byte subheader before it), optionally
// behind `lead_in` sectors of lead-in.
void make_raw_image(const std::filesystem::path& plain, const std::filesystem::path& raw, int pitch,
                    int lead_in = 0);

// Writes an image of the folder `source` through the driver (mount_path for writing, list_tree,
// pack). Answers pack's result; errno is kept.
int pack_image(const std::filesystem::path& source, const std::filesystem::path& image,
               const IsoPackSettings& settings = {}, FSCopyParams* params = nullptr);

// The trees a peer tool extracts from an image into `dir`.
std::map<std::string, std::string> extracted_by_bsdtar(const std::filesystem::path& image,
                                                       const std::filesystem::path& dir);
std::map<std::string, std::string> extracted_by_xorriso(const std::filesystem::path& image,
                                                        const std::filesystem::path& dir);

} // namespace tp::fs::iso::test
