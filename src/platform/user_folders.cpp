/*
 * Finds the user's standard folders from the environment, the password database and
 * user-dirs.dirs, falling back to fixed defaults rather than failing. Only absolute environment
 * values count. make_folders creates a path one component at a time.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace tp::platform {

namespace {

std::string env_path(const char* name) {
    const char* v = std::getenv(name);
    // A relative value answers "", just like an unset one.
    return v && v[0] == '/' ? std::string(v) : std::string();
}

} // namespace

std::string home_folder() {
    std::string h = env_path("HOME");
    if (!h.empty()) return h;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return "/";
}

std::string xdg_config_home() {
    std::string c = env_path("XDG_CONFIG_HOME");
    return c.empty() ? home_folder() + "/.config" : c;
}

std::string xdg_data_home() {
    std::string d = env_path("XDG_DATA_HOME");
    return d.empty() ? home_folder() + "/.local/share" : d;
}

std::string xdg_user_dir(const std::string& name) {
    // Lines look like: XDG_DOCUMENTS_DIR="$HOME/Documents" (only "$HOME/..." or absolute paths).
    std::ifstream f(xdg_config_home() + "/user-dirs.dirs");
    const std::string key = "XDG_" + name + "_DIR=";
    std::string line;
    while (std::getline(f, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // "$HOME/Documents" with home /home/u becomes /home/u/Documents. A matching line whose
        // value stays relative is skipped in favour of a later one.
        if (v.compare(0, 5, "$HOME") == 0) v = home_folder() + v.substr(5);
        if (!v.empty() && v[0] == '/') return v;
    }
    return name == "DESKTOP" ? home_folder() + "/Desktop" : home_folder();
}

std::string executable_path() {
    std::string buf(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    // A result that fills the whole buffer may have been cut, so it counts as unknown.
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
    buf.resize(static_cast<size_t>(n));
    return buf;
}

std::string executable_folder() {
    std::string p = executable_path();
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return {};
    // A file directly under the root gives "/" rather than "".
    return slash == 0 ? "/" : p.substr(0, slash);
}

int make_folders(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b" (npos takes the whole
    // path). EEXIST is ignored at each step.
    for (size_t pos = 1;; ++pos) {
        pos = path.find('/', pos);
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return -1;
        if (pos == std::string::npos) break;
    }
    // mkdir's EEXIST also hides an existing non-folder, which this check reports as ENOTDIR.
    if (!is_folder(path)) {
        errno = ENOTDIR;
        return -1;
    }
    return 0;
}

bool is_folder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace tp::platform
