/*
 * Splits, joins and compares slash-separated paths as plain byte strings, without touching the
 * file system. split_components and compare_paths walk the text with is_separator, so only '/'
 * ever splits a path. split_path cuts a name into folder, base and extension, and join_path glues
 * a folder and a name together.
 */
#include "fs/path_rules.h"

#include <cctype>

namespace tp::fs {

std::vector<std::string> split_components(std::string_view path) {
    std::vector<std::string> out;
    size_t start = 0;
    // A leading "//" makes the first component run through the fourth separator: "//srv/share/d/f"
    // gives "//srv/share/", "d/" and "f". With fewer than four separators, as in "//srv/share",
    // the whole path is one component.
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        int seps = 0;
        size_t i = 0;
        for (; i < path.size(); ++i) {
            if (is_separator(path[i]) && ++seps == 4) break;
        }
        size_t end = i < path.size() ? i + 1 : path.size();
        out.emplace_back(path.substr(0, end));
        start = end;
    }
    for (size_t i = start; i < path.size(); ++i) {
        if (is_separator(path[i])) {
            out.emplace_back(path.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < path.size()) out.emplace_back(path.substr(start));
    return out;
}

std::string join_path(std::string_view dir, std::string_view name, char sep) {
    std::string out(dir);
    if (out.empty()) {
        out = name;
        return out;
    }
    while (!name.empty() && is_separator(name.front())) name.remove_prefix(1);
    if (!is_separator(out.back())) out.push_back(sep);
    out.append(name);
    return out;
}

PathParts split_path(std::string_view path) {
    PathParts p;
    size_t slash = path.find_last_of('/');
    size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
    p.dir = std::string(path.substr(0, name_start));
    std::string_view name = path.substr(name_start);
    size_t dot = name.find_last_of('.');
    // A dot at position 0 marks no extension, so ".profile" is all base. "x.tar.gz" gives base
    // "x.tar" and ext ".gz".
    if (dot == std::string_view::npos || dot == 0) {
        p.base = std::string(name);
    } else {
        p.base = std::string(name.substr(0, dot));
        p.ext = std::string(name.substr(dot));
    }
    return p;
}

namespace {
// A rest of "." or "/." or "\." (possibly with a trailing separator) counts as the end.
bool is_lone_dot_tail(std::string_view rest) {
    if (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '.') return false;
    rest.remove_prefix(1);
    return rest.empty() || (rest.size() == 1 && is_separator(rest.front()));
}
} // namespace

int compare_paths(std::string_view a, std::string_view b, bool case_sensitive) {
    size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        // Two separators always match each other, whatever the case setting.
        if (is_separator(static_cast<char>(ca)) && is_separator(static_cast<char>(cb))) continue;
        if (!case_sensitive) {
            ca = static_cast<unsigned char>(std::tolower(ca));
            cb = static_cast<unsigned char>(std::tolower(cb));
        }
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    std::string_view ra = a.substr(i), rb = b.substr(i);
    if (ra.empty() && rb.empty()) return 0;
    // "a/b" and "a/b/." compare equal, because the rest "/." is a lone dot tail. "a/b" and "a/b/"
    // do not: the rest "/" is not a dot tail, so the shorter side answers -1.
    if (ra.empty() && is_lone_dot_tail(rb)) return 0;
    if (rb.empty() && is_lone_dot_tail(ra)) return 0;
    return ra.empty() ? -1 : rb.empty() ? 1 : 0;
}

} // namespace tp::fs
