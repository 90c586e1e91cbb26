/*
 * Runs a pane's small file tools through the driver calls: nested folder creation, case-changing
 * renames, setting a file's length and making zero-filled files, plus parsing a typed length. The
 * length tools share resize, which uses the driver's set_length when there is one and otherwise
 * writes zero chunks or seeks and truncates. They also share close_after, which closes the file
 * while keeping the first error. The entry points answer 0 or -1 with errno set, and
 * change_name_case also answers 1.
 */
#include "ops/engine/file_tools.h"

#include <locale.h>
#include <wctype.h>
#include <wx/string.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cwctype>
#include <climits>
#include <memory>

#include "fs/driver_calls.h"
#include "fs/path_rules.h"

namespace tp::ops {

using namespace tp::fs;

int make_folder_path(FSDriver* d, const std::string& folder, const std::string& relative, int64_t time,
                     std::string* first) {
    std::vector<std::string> parts;
    // Trailing separators and "." components are dropped, and ".." is refused with EINVAL;
    // example: "a/./b/" gives the parts a and b.
    for (const std::string& comp : split_components(relative)) {
        std::string name = comp;
        while (!name.empty() && is_separator(name.back()))
            name.pop_back();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            errno = EINVAL;
            return -1;
        }
        parts.push_back(name);
    }
    if (parts.empty()) {
        errno = EINVAL;
        return -1;
    }
    // first is set before the driver check, so the caller gets the name even when making fails.
    if (first) *first = parts.front();
    if (!driver_has(d, FSSlot::kMakeDir)) {
        errno = ENOTSUP; // even when every folder of the path exists already
        return -1;
    }
    std::string path = folder;
    bool made = false;
    for (const std::string& name : parts) {
        path = join_path(path, name, '/');
        FSEntry e;
        // A level that stats must open as a folder; an existing file on the way gives ENOTDIR.
        if (driver_stat(d, path, &e) == 0) {
            if (!e.opens_as_folder()) {
                errno = ENOTDIR;
                return -1;
            }
            continue;
        }
        if (driver_make_dir(d, path, time) != 0) return -1;
        made = true;
    }
    // Nothing made means every level already existed.
    if (!made) {
        errno = EEXIST;
        return -1;
    }
    return 0;
}

std::string name_in_case(const std::string& name, bool upper) {
    // The letters of every script, whatever the process's locale is.
    static const locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    wxString wide = wxString::FromUTF8(name.data(), name.size());
    // Also falls back when decoding yields nothing, as for an empty name or bytes FromUTF8 does
    // not accept.
    if (utf8_locale && !wide.empty()) {
        std::wstring w = wide.ToStdWstring();
        for (wchar_t& c : w)
            c = static_cast<wchar_t>(upper ? towupper_l(static_cast<wint_t>(c), utf8_locale)
                                           : towlower_l(static_cast<wint_t>(c), utf8_locale));
        wxString changed(w);
        wxScopedCharBuffer utf8 = changed.utf8_str();
        return std::string(utf8.data(), utf8.length());
    }
    std::string out = name;
    for (char& c : out)
        c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                    : std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int change_name_case(FSDriver* d, const std::string& folder, const std::string& name, bool upper) {
    std::string renamed = name_in_case(name, upper);
    // 1 means nothing to do, for example "README" with upper set.
    if (renamed == name) return 1;
    std::string from = join_path(folder, name, '/'), to = join_path(folder, renamed, '/');
    if (driver_rename(d, from, to) == 0) return 0;
    // Only EEXIST can mean the new name is the same entry on a case-insensitive volume; any other
    // error is final.
    if (errno != EEXIST) return -1;
    // The new name may be the same entry on a volume that ignores case: only then is it safe to
    // go through a temporary name.
    FSEntry a, b;
    // Both names must stat to the same non-zero inode on the same device in a Unix layout;
    // otherwise the target is another entry and EEXIST stands.
    if (driver_stat(d, from, &a) != 0 || driver_stat(d, to, &b) != 0 || !a.unix_layout || a.inode == 0 ||
        a.inode != b.inode || a.device != b.device) {
        errno = EEXIST;
        return -1;
    }
    std::string temp = from + ".~tpcase";
    if (driver_rename(d, from, temp) != 0) return -1;
    // On failure the entry is renamed back to its old name, keeping the error of the failed
    // rename.
    if (driver_rename(d, temp, to) == 0) return 0;
    int saved = errno;
    driver_rename(d, temp, from);
    errno = saved;
    return -1;
}

namespace {

// Appends zero bytes from the end of the file up to `length` (for drivers without set_length).
int extend_with_zeros(FSFile* f, int64_t from, int64_t length) {
    // Writes start at the current end, in 64 KiB chunks from one zeroed buffer; example: from
    // 100000 to 200000 writes 65536 and then 34464 bytes.
    if (f->ops->seek(f, from, kSeekSet) != 0) return -1;
    constexpr size_t kChunk = 64 * 1024;
    std::unique_ptr<char[]> zeros(new char[kChunk]());
    for (int64_t done = from; done < length;) {
        size_t n = static_cast<size_t>(std::min<int64_t>(kChunk, length - done));
        errno = 0;
        // A short write is a failure; errno is cleared first so a short write without an error
        // reports EIO.
        if (f->ops->write(f, zeros.get(), n) != static_cast<int64_t>(n)) {
            if (errno == 0) errno = EIO;
            return -1;
        }
        done += static_cast<int64_t>(n);
    }
    return 0;
}

int resize(FSFile* f, int64_t length) {
    // set_length covers both growing and shrinking when the driver has it.
    if (f->ops->set_length) return f->ops->set_length(f, length);
    int64_t current = f->ops->length(f);
    if (current < 0) return -1;
    if (length > current) return extend_with_zeros(f, current, length);
    if (!f->ops->truncate) {
        errno = ENOTSUP;
        return -1;
    }
    // Shrinking seeks to the new length, then truncate cuts the file there.
    return f->ops->seek(f, length, kSeekSet) == 0 ? f->ops->truncate(f) : -1;
}

// Closes in every case; the operation's errno wins over a close error, and a close failure after
// success still answers -1.
int close_after(FSFile** f, int rc) {
    int saved = errno;
    int closed = file_close(f);
    if (rc != 0) {
        errno = saved;
        return -1;
    }
    return closed == 0 ? 0 : -1;
}

} // namespace

int set_file_length(FSDriver* d, const std::string& path, int64_t length) {
    if (length < 0) {
        errno = EINVAL;
        return -1;
    }
    FSFile* f = driver_open_file(d, path, kOpenUpdate, nullptr);
    if (!f) return -1;
    return close_after(&f, resize(f, length));
}

int make_zero_file(FSDriver* d, const std::string& path, int64_t size) {
    if (size < 0) {
        errno = EINVAL;
        return -1;
    }
    FSFile* f = driver_open_file(d, path, kOpenNew, nullptr);
    if (!f) return -1;
    // A size of 0 leaves the file as it was opened.
    int rc = size > 0 ? resize(f, size) : 0;
    if (close_after(&f, rc) == 0) return 0;
    int saved = errno;
    // A failed file is removed so no file of the wrong size stays, and the first error is kept.
    driver_remove(d, path);
    errno = saved;
    return -1;
}

bool parse_length(const std::string& text, int unit, int64_t* length) {
    size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
    // Empty or all-blank text and unit indexes outside 0..3 are refused.
    if (b == std::string::npos || unit < 0 || unit >= kLengthUnits) return false;
    std::string digits = text.substr(b, e - b + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    int64_t value = 0;
    for (char c : digits) {
        // Overflow is checked before each digit, so a number beyond INT64_MAX is refused instead
        // of wrapping.
        if (value > (INT64_MAX - (c - '0')) / 10) return false;
        value = value * 10 + (c - '0');
    }
    // Each unit is 1024 times the one before: unit 2 (MiB) shifts by 20, so "3" gives 3145728; the
    // check above refuses values that would shift past INT64_MAX.
    int shift = unit * 10;
    if (shift > 0 && value > (INT64_MAX >> shift)) return false;
    *length = value << shift;
    return true;
}

} // namespace tp::ops
