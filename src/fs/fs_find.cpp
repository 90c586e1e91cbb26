/*
 * Reads one entry ahead: open() fetches the first, and each next() moves it into the find data and
 * fetches another, which is_last() checks.
 */
#include "fs/fs_find.h"

namespace tp::fs {

bool CFSFileFind::open(FSDriver* d, const std::string& path) {
    if (!CFSDir::open(d, path)) return false;
    has_ahead_ = CFSDir::next(&ahead_);
    return true;
}

bool CFSFileFind::next() {
    if (!has_ahead_) return false;
    entry_ = std::move(ahead_);
    has_ahead_ = CFSDir::next(&ahead_);
    return true;
}

void CFSFileFind::close() {
    CFSDir::close();
    has_ahead_ = false;
}

} // namespace tp::fs
