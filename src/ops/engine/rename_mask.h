// Rename by mask: a move whose target name is a mask such as "*.txt" or "readme.*" renames each
// selected entry inside its own folder instead of moving it.
#pragma once

#include <string>

namespace tp::ops {

// A mask holds exactly one '*', exactly one '.' and no separator.
bool is_rename_mask(const std::string& target_name);

// The new name of `name` under `mask`: when the mask's dot comes after its star ("*.txt") the
// entry keeps its base name and takes the mask's extension; otherwise ("readme.*") it takes the
// mask's base name and keeps its own extension (with its dot; none when it has none).
std::string apply_rename_mask(const std::string& name, const std::string& mask);

} // namespace tp::ops
