// The file lists that the clipboard and drag and drop carry, in the forms the desktop's file
// managers exchange: "text/uri-list" (file URIs, one a line), "x-special/gnome-copied-files"
// ("copy" or "cut", then the URIs) and KDE's "application/x-kde-cutselection" ("1" for cut).
// Paths are byte strings: a name that is not UTF-8 passes through percent-encoding unchanged.
//
// The cut marker: cutting remembers a sum of per-path hashes over the cut paths; a later paste
// whose list gives the same sum moves instead of copying. It only has to be stable during a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tp::ops {

inline constexpr const char* kUriListFormat = "text/uri-list";
inline constexpr const char* kGnomeCopiedFormat = "x-special/gnome-copied-files";
inline constexpr const char* kKdeCutFormat = "application/x-kde-cutselection";

// "file://" and the path with every byte outside the unreserved set and '/' percent-encoded.
std::string file_uri(const std::string& path);
// The path of a "file:" URI (an empty or "localhost" host only), or empty for other URIs.
std::string path_of_uri(const std::string& uri);

// The paths as a uri-list: one URI a line, each line ending in CR LF.
std::string uri_list(const std::vector<std::string>& paths);
// The paths of a uri-list: comment lines and URIs that are not local files are passed over.
std::vector<std::string> parse_uri_list(const std::string& text);

// The gnome-copied-files text: "cut" or "copy", then one URI a line.
std::string gnome_copied_files(bool cut, const std::vector<std::string>& paths);
// Reads a gnome-copied-files text: false when its first line is neither "copy" nor "cut".
bool parse_gnome_copied_files(const std::string& text, bool* cut, std::vector<std::string>* paths);

// The cut marker of a list of paths: the sum of a 64-bit hash of each path (0 for no paths).
uint64_t cut_marker(const std::vector<std::string>& paths);

} // namespace tp::ops
