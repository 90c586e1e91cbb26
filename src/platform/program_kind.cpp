/*
 * Classifies a file by stat, access and its first bytes. An executable regular file that starts
 * with the ELF magic is a Program, one that starts with "#!" is Console, and anything else is
 * NotExecutable.
 */
#include "platform/program_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace tp::platform {

ProgramKind program_kind(const std::string& path) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0)
        return ProgramKind::NotExecutable;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return ProgramKind::NotExecutable;
    char head[4] = {};
    // A file shorter than four bytes reads fewer and falls through the size checks below.
    const ssize_t got = read(fd, head, sizeof head);
    close(fd);
    if (got >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) return ProgramKind::Program;
    if (got >= 2 && head[0] == '#' && head[1] == '!') return ProgramKind::Console;
    return ProgramKind::NotExecutable;
}

} // namespace tp::platform
