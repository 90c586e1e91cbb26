/*
 * Reads and fills an OperationRecord: maps paste kinds, sizes the copy buffer, picks a default
 * target name, lists and counts the selection, decides whether a move is a rename, checks a target
 * for recursion or copying onto itself, and sets the target from typed text. count_selection must
 * run before record->list or totals are used, and listed is true only after it succeeds. Paths are
 * compared as full text paths with trailing separators trimmed.
 */
#include "ops/engine/operation.h"

#include "fs/driver_calls.h"
#include "fs/host.h"
#include "fs/path_rules.h"

namespace tp::ops {

using namespace tp::fs;

OperationKind run_kind(OperationKind kind) {
    if (kind == OperationKind::PasteCopy) return OperationKind::Copy;
    if (kind == OperationKind::PasteMove) return OperationKind::Move;
    return kind;
}

int progress_title_index(OperationKind kind) {
    return static_cast<int>(run_kind(kind));
}

size_t buffer_size_from_setting(long kilobytes) {
    // Example: 64 gives 65536 bytes; 0 or a negative value gives 524288.
    return kilobytes > 0 ? static_cast<size_t>(kilobytes) * 1024 : size_t{512} * 1024;
}

std::string default_target_name(const OperationRecord& record) {
    // Several names, or an FTP source, give no default name.
    if (record.names.size() != 1 || record.source.class_id() == kClassFtp) return {};
    const std::string& name = record.names.front();
    if (name.find('/') != std::string::npos) return {};
    FSEntry e;
    if (record.source.stat(name, &e) != 0 || e.is_directory()) return {};
    return name;
}

int count_selection(OperationRecord* record) {
    FSDriver* d = record->source.driver();
    if (!d) {
        errno = EINVAL;
        return -1;
    }
    // listed and totals are reset first, so a failed listing leaves listed false and the totals
    // zero.
    record->listed = false;
    record->totals = FSCount{};
    if (list_selection(d, record->source.folder(), record->names, true, &record->list) != 0) return -1;
    for (const FSTreeNode& node : record->list) {
        if (node.entry.is_directory()) {
            ++record->totals.folders;
        } else {
            ++record->totals.files;
            // Only nodes that are not folders add bytes.
            record->totals.bytes += node.entry.size;
        }
    }
    record->listed = true;
    return 0;
}

bool same_root(FSDriver* a, FSDriver* b) {
    // Different driver objects still match when class and root text path agree.
    return a == b || (a && b && a->cls == b->cls && full_path(a, "", '/') == full_path(b, "", '/'));
}

namespace {

// The text path of a place inside a driver, without trailing separators.
std::string text_of(FSDriver* d, const std::string& inner) {
    std::string p = full_path(d, inner, '/');
    // A lone "/" is kept so the root stays a path.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

bool inside_or_equal(const std::string& path, const std::string& folder) {
    if (path == folder) return true;
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    // The prefix must end at a separator: "/a/bc" is not inside "/a/b", while "/a/b/c" is.
    return folder.back() == '/' || path[folder.size()] == '/';
}

} // namespace

bool move_is_rename(const OperationRecord& record) {
    FSDriver* s = record.source.driver();
    FSDriver* t = record.target.driver();
    if (!s || !t || !same_root(s, t)) return false;
    // Other drivers sharing a root are taken to rename directly; only the host needs the device
    // comparison.
    if (!is_host(s)) return true;
    // One host root spans every mounted volume: rename works only inside one of them.
    FSEntry a, b;
    if (driver_stat(s, record.source.folder(), &a) != 0 || driver_stat(t, record.target.folder(), &b) != 0)
        return false;
    // Equal devices mean one volume; a failed stat above counts as not a rename.
    return a.device == b.device;
}

std::string target_base(const OperationRecord& record) {
    return join_path(record.target.folder(), record.target_name, '/');
}

TargetCheck check_target(const OperationRecord& record) {
    FSDriver* s = record.source.driver();
    FSDriver* t = record.target.driver();
    // Without both drivers nothing is checked.
    if (!s || !t) return TargetCheck::Ok;
    std::string target = text_of(t, target_base(record));
    std::string source_folder = text_of(s, record.source.folder());
    // Paths are compared byte for byte: names that differ only in case are different files here.
    for (const std::string& name : record.names) {
        std::string source = text_of(s, join_path(record.source.folder(), name, '/'));
        FSEntry e;
        bool folder =
            driver_stat(s, join_path(record.source.folder(), name, '/'), &e) == 0 && e.is_directory();
        // A folder copied into itself (or below itself) would never end; the same path typed as
        // the copy's name is a copy onto itself.
        bool same_named = target == source && !record.target_name.empty();
        // Example: copying folder /x into /x/y gives Recursion; /x typed as the target name is
        // left to the CopyToItself test.
        if (folder && inside_or_equal(target, source) && !same_named) return TargetCheck::Recursion;
        if (target == source) return TargetCheck::CopyToItself;
    }
    // Into the source folder itself, each entry under its own name.
    if (record.target_name.empty() && target == source_folder) return TargetCheck::CopyToItself;
    return TargetCheck::Ok;
}

int set_target_from_text(OperationRecord* record, FSRoot* root, const std::string& text,
                         const FSRegistry& reg) {
    if (text.empty()) {
        errno = ENOENT;
        return -1;
    }
    // A leading separator marks an absolute path; other text is joined to the current target's
    // path text.
    std::string path = is_separator(text.front()) ? text : join_path(record->target.path_text(), text, '/');
    bool as_folder = is_separator(path.back());
    CDPFileSystem place;
    std::string name;
    if (place.open(root, path, reg)) {
        // file_name is empty when the path opens as a folder, and target_name is then empty.
        name = place.file_name();
    } else {
        // Only a missing path may be a new name; any other open error is passed on.
        if (errno != ENOENT) return -1;
        // A new name in a folder that exists.
        std::string trimmed = path;
        while (trimmed.size() > 1 && is_separator(trimmed.back()))
            trimmed.pop_back();
        size_t slash = trimmed.find_last_of('/');
        // Example: "/d/new/" trims to "/d/new", the name is "new" and the folder opened is "/d/".
        name = trimmed.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") {
            errno = ENOENT;
            return -1;
        }
        if (!place.open(root, trimmed.substr(0, slash + 1), reg)) return -1;
        // The parent must open as a folder; a file name there means the parent is a file.
        if (!place.file_name().empty()) {
            errno = ENOTDIR;
            return -1;
        }
    }
    // The record changes only here, after every check has passed.
    record->target.assign(place.location());
    record->target_name = name;
    record->target_as_folder = as_folder;
    return 0;
}

} // namespace tp::ops
