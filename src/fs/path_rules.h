// Text rules for paths inside the file-system layer.
//
// The separator is '/'. On this platform '\' is an ordinary character of a file name, so it never
// splits a path. Paths are UTF-8 byte strings and may hold bytes that are not valid UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tp::fs {

inline bool is_separator(char c) { return c == '/'; }

// Cuts a path after every separator; each component keeps its trailing separator, the last one
// may lack it. A path that begins with two separators is a network path: its first component runs
// through the fourth separator ("//server/share/").
std::vector<std::string> split_components(std::string_view path);

// Joins a folder and a name with exactly one separator between them. An empty folder gives the name.
std::string join_path(std::string_view dir, std::string_view name, char sep);

struct PathParts {
    std::string dir;  // up to and including the last separator
    std::string base; // the name without its extension
    std::string ext;  // the extension with its dot, or empty
};
PathParts split_path(std::string_view path);

// Compares byte by byte, case ignored (ASCII) unless case_sensitive.
// A trailing lone '.' component on one side equals the end of the other. Answers <0, 0, >0.
int compare_paths(std::string_view left, std::string_view right, bool case_sensitive);

} // namespace tp::fs
