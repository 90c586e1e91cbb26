/*
 * Turns user and group ids into names through the reentrant account lookups, and falls back to the
 * decimal id whenever a lookup fails or finds no entry.
 */
#include "platform/account_names.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tp::platform {

namespace {

// The room the reentrant lookups want for their strings.
size_t buffer_size(int which) {
    const long size = sysconf(which);
    // sysconf gives -1 where the system sets no limit, and 16384 bytes are used then.
    return size > 0 ? static_cast<size_t>(size) : 16384;
}

} // namespace

std::string user_name(uint32_t uid) {
    std::vector<char> buffer(buffer_size(_SC_GETPW_R_SIZE_MAX));
    passwd entry{}, *found = nullptr;
    // A null result means no entry, and a nonzero return means an error; both give the number, so
    // uid 1234 without an account yields "1234".
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

std::string group_name(uint32_t gid) {
    std::vector<char> buffer(buffer_size(_SC_GETGR_R_SIZE_MAX));
    group entry{}, *found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name)
        return found->gr_name;
    return std::to_string(gid);
}

} // namespace tp::platform
