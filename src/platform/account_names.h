// The names of user and group accounts, as the system's account databases (passwd, group, and
// whatever NSS adds) give them.
#pragma once

#include <cstdint>
#include <string>

namespace tp::platform {

// The account name of user `uid`, or its number in decimal where no account has it.
std::string user_name(uint32_t uid);
// The name of group `gid`, or its number in decimal where no group has it.
std::string group_name(uint32_t gid);

} // namespace tp::platform
