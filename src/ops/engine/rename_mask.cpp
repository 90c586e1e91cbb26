#include "ops/engine/rename_mask.h"

#include <algorithm>

namespace tp::ops {

bool is_rename_mask(const std::string& target_name) {
    return std::count(target_name.begin(), target_name.end(), '*') == 1 &&
           std::count(target_name.begin(), target_name.end(), '.') == 1 &&
           target_name.find('/') == std::string::npos;
}

std::string apply_rename_mask(const std::string& name, const std::string& mask) {
    size_t star = mask.find('*'), dot = mask.find('.');
    // The extension of a name starts at its last dot; a leading dot (".profile") is no extension.
    size_t own_dot = name.find_last_of('.');
    if (own_dot == 0) own_dot = std::string::npos;
    std::string base = own_dot == std::string::npos ? name : name.substr(0, own_dot);
    std::string ext = own_dot == std::string::npos ? std::string() : name.substr(own_dot);
    if (dot > star) return base + mask.substr(dot);
    return mask.substr(0, dot) + ext;
}

} // namespace tp::ops
