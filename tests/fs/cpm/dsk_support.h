// Helpers of the DSK tests: images made by libdsk's dskform and filled with cpmtools, synthetic
// images for the formats those tools do not make, and the peer views of an image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fs/cpm/cpm_fs.h"
#include "support/test_env.h"

namespace tp::test::dsk {

std::vector<uint8_t> read_bytes(const std::filesystem::path& p);
void write_bytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> random_bytes(size_t n, unsigned seed);

// Runs a libdsk or cpmtools program that also knows the formats "romdosd1", "romdosd2" and
// "romdosd40" (besides their own "cpcdata" and "cpcsys").
RunResult peer(std::vector<std::string> argv);
// dskform with a libdsk format ("cpcdata", "cpcsys") into a standard or extended container.
bool format_image(const std::filesystem::path& image, const std::string& format, bool extended);
// cpmcp of a local file into the image as "U:NAME.EXT".
bool cpm_put(const std::filesystem::path& image, const std::string& format, const std::filesystem::path& local,
             const std::string& target);
// The bytes of "U:NAME.EXT" as cpmcp copies them out; empty when that fails.
std::string cpm_get(const std::filesystem::path& image, const std::string& format, const std::string& name);
// cpmls: every file as "NAME.EXT" for user 0 or "U/NAME.EXT", upper-cased.
std::set<std::string> cpm_list(const std::filesystem::path& image, const std::string& format);
// Our listing in the same form.
std::set<std::string> our_list(const tp::fs::cpm::CpmFs& fs);

// A freshly formatted extended image: every track of `ids` sectors of 512 bytes filled with 0xE5.
std::vector<uint8_t> blank_image(int tracks, int sides, const std::vector<uint8_t>& ids);

std::unique_ptr<tp::fs::cpm::CpmFs> mount(std::vector<uint8_t> bytes, bool read_only = false);
// Writes a whole file through CpmWriter; answers the writer's result.
int put(tp::fs::cpm::CpmFs& fs, const std::string& path, const std::string& data, uint32_t attributes = 0);
// Reads a whole file through CpmReader.
std::string get(tp::fs::cpm::CpmFs& fs, const std::string& path);
// Saves as an extended image and mounts that again.
std::unique_ptr<tp::fs::cpm::CpmFs> reload(tp::fs::cpm::CpmFs& fs);

} // namespace tp::test::dsk
