/*
 * Converts between lists of local paths and the clipboard texts of file managers. file_uri
 * percent-encodes a path, path_of_uri reverses that for local URIs, and the list writers and
 * parsers apply the two line by line. Parsing drops lines that are not local file URIs instead of
 * failing. cut_marker hashes a path list so that a paste can recognise the list that was cut.
 */
#include "ops/engine/clipboard_files.h"

namespace tp::ops {

namespace {

// Bytes kept as they are in a file URI; '/' stays so that the path's separators remain readable.
bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The lines of a text, without their line ends (LF or CR LF), empty lines left out.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace

std::string file_uri(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (unreserved(c)) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(digits[c >> 4]);
            uri.push_back(digits[c & 15]);
        }
    }
    return uri;
}

std::string path_of_uri(const std::string& uri) {
    static const std::string scheme = "file://";
    if (uri.size() <= scheme.size() || uri.compare(0, scheme.size(), scheme) != 0) return {};
    size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos) return {};
    std::string host = uri.substr(scheme.size(), slash - scheme.size());
    if (!host.empty() && host != "localhost") return {};
    std::string path;
    for (size_t i = slash; i < uri.size(); ++i) {
        // Only a '%' followed by two hex digits is decoded; a stray '%' is copied as it is.
        if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 && hex_value(uri[i + 2]) >= 0) {
            path.push_back(static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2])));
            i += 2;
        } else {
            path.push_back(uri[i]);
        }
    }
    return path;
}

std::string uri_list(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& p : paths)
        text += file_uri(p) + "\r\n";
    return text;
}

std::vector<std::string> parse_uri_list(const std::string& text) {
    std::vector<std::string> paths;
    for (const std::string& line : lines_of(text)) {
        // line is never empty here because lines_of leaves empty lines out; a line starting with
        // '#' is a comment.
        if (line[0] == '#') continue;
        std::string path = path_of_uri(line);
        if (!path.empty()) paths.push_back(path);
    }
    return paths;
}

std::string gnome_copied_files(bool cut, const std::vector<std::string>& paths) {
    std::string text = cut ? "cut" : "copy";
    for (const std::string& p : paths)
        text += "\n" + file_uri(p);
    return text;
}

bool parse_gnome_copied_files(const std::string& text, bool* cut, std::vector<std::string>* paths) {
    std::vector<std::string> lines = lines_of(text);
    if (lines.empty() || (lines[0] != "copy" && lines[0] != "cut")) return false;
    *cut = lines[0] == "cut";
    paths->clear();
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string path = path_of_uri(lines[i]);
        if (!path.empty()) paths->push_back(path);
    }
    return true;
}

uint64_t cut_marker(const std::vector<std::string>& paths) {
    uint64_t sum = 0;
    for (const std::string& p : paths) {
        uint64_t h = 14695981039346656037ull; // FNV-1a
        for (unsigned char c : p) {
            h ^= c;
            h *= 1099511628211ull;
        }
        // Adding the per-path hashes makes the marker independent of the order of the paths; the
        // sum wraps at 64 bits.
        sum += h;
    }
    return sum;
}

} // namespace tp::ops
