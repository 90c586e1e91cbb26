/*
 * Builds and writes the script that runs a console program in a terminal. shell_quote wraps each
 * word in single quotes, console_script assembles the cd lines, the quoted command and the
 * key-wait trailer, and write_console_script stores the text under a fresh counter-numbered name
 * created exclusively. The counter is atomic and shared by the whole process, so concurrent calls
 * get distinct numbers.
 */
#include "app/engine/launcher_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/temp_folder.h"

namespace tp::engine {

namespace {

std::atomic<unsigned> script_counter{0};

// Waits for one key press with the terminal in non-canonical mode, then puts the terminal back.
constexpr const char* kWaitForKey = "printf '\\n%s' 'Press any key to continue . . . '\n"
                                    "tp_tty=$(stty -g 2>/dev/null)\n"
                                    "stty -icanon -echo min 1 time 0 2>/dev/null\n"
                                    "dd bs=1 count=1 >/dev/null 2>&1\n"
                                    "[ -n \"$tp_tty\" ] && stty \"$tp_tty\" 2>/dev/null\n"
                                    "exit 0\n";

} // namespace

std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // Ends the quote, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string console_script(const std::vector<std::string>& folders, const std::vector<std::string>& argv) {
    std::string script = "#!/bin/sh\n";
    for (const std::string& folder : folders) {
        // rfind with position 0 is a prefix test, so only paths beginning with "//" are skipped.
        if (folder.empty() || folder.rfind("//", 0) == 0) continue;
        script += "cd -- " + shell_quote(folder) + "\n";
    }
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i) script += ' ';
        script += shell_quote(argv[i]);
    }
    script += "\n";
    // The trailer waits for one key, restores the terminal only when stty could save its settings,
    // and exits 0 whatever the program returned.
    script += kWaitForKey;
    return script;
}

std::string write_console_script(const std::string& spawn_folder, const std::string& text) {
    // A folder that cannot be made yields "" before any file is tried.
    if (platform::make_private_folder(spawn_folder) != 0) return {};
    // Each name that already exists moves the counter on; at most 1000 names are tried.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[32];
        // The counter is incremented before use; 7 gives "/00000007.sh", whose leading slash joins
        // it to spawn_folder.
        std::snprintf(name, sizeof name, "/%08u.sh", ++script_counter);
        const std::string path = spawn_folder + name;
        // O_EXCL with O_NOFOLLOW refuses an existing file or link; mode 0700 makes it executable
        // by its owner, subject to the umask.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            // Any open error other than EEXIST ends the attempt at once.
            return {};
        }
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            // An interrupted write is retried without advancing.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int saved = errno;
                close(fd);
                unlink(path.c_str());
                // A write returning 0 may leave errno at 0, so EIO is put in its place; the
                // partial file is removed.
                errno = saved ? saved : EIO;
                return {};
            }
            done += static_cast<size_t>(n);
        }
        // A failing close also discards the file, because its contents may be incomplete.
        if (close(fd) != 0) {
            const int saved = errno;
            unlink(path.c_str());
            errno = saved;
            return {};
        }
        return path;
    }
    // All 1000 names were taken.
    errno = EEXIST;
    return {};
}

} // namespace tp::engine
