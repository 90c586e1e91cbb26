/*
 * Builds the folder tree of an archive from its flat list of member names and answers lookups and
 * listings from it. Nodes live in one vector, indexed in step with the tags, folded hashes and
 * last-child links. Each folder's children form a chain through first_child and next_sibling,
 * appended in O(1) through last_child_ or root_last_. An open-addressing index keyed on (parent,
 * case-folded name hash) serves both the case-blind folder merging done by add and the exact
 * lookups of lookup, stat and open_dir. Listings walk a sibling chain through an FSDir whose state
 * points back into the tree.
 */
#include "fs/containers/entry_tree.h"

#include <cerrno>

#include "platform/codepage.h"

namespace tp::fs {

namespace {

// Simple case folding for the scripts archive names are written in: ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic capitals map to their small letters.
char32_t fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // Latin-1 capitals move up by 32, for example 0xC9 to 0xE9; 0xD7 is outside the capitals and
    // stays.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        // The one capital whose small letter lies outside the block: 0x178 folds to 0xFF.
        if (c == 0x178) return 0xFF;
        // These code points have no simple small form in the block and stay as they are.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        // Between 0x139 and 0x148 and from 0x179 the capitals are the odd code points.
        if ((c >= 0x139 && c <= 0x148) || c >= 0x179) return (c & 1) ? c + 1 : c;
        // Elsewhere in the block the capitals are even: 0x100 folds to 0x101, and 0x101 stays.
        return (c & 1) ? c : c + 1;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    // Example: 0x401 folds to 0x451; 0x410 to 0x42F were moved by 32 just above.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// The next unit to compare: a folded code point, or a value above Unicode for a byte that is not
// valid UTF-8 (so that two different invalid bytes never compare equal).
char32_t next_folded(std::string_view s, size_t& pos) {
    // ASCII is folded directly; other bytes go through the UTF-8 decoder.
    const size_t start = pos;
    const auto byte = static_cast<unsigned char>(s[pos]);
    if (byte < 0x80) {
        ++pos;
        return fold(byte);
    }
    const char32_t c = platform::next_code_point(s, pos);
    // 0xFFFD after consuming one byte marks an invalid byte: a lone 0xC3 gives 0x1100C3, while a
    // correctly encoded U+FFFD takes three bytes and folds to 0xFFFD.
    if (c == 0xFFFD && pos - start == 1) return 0x110000 + byte;
    return fold(c);
}

uint32_t fold_hash(std::string_view name) {
    // The same djb2 steps as djb2_hash, but over folded units, so "Docs" and "docs" hash alike.
    uint32_t h = 5381;
    for (size_t pos = 0; pos < name.size();)
        h = h * 33 + next_folded(name, pos);
    return h;
}

bool equal_folded(std::string_view a, std::string_view b) {
    // Both sides must run out together; a shared prefix alone is not equal.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (next_folded(a, i) != next_folded(b, j)) return false;
    return i == a.size() && j == b.size();
}

uint32_t index_key(int32_t parent, uint32_t folded) {
    // parent + 1 turns the root's -1 into 0; mixing in the parent sends one name in different
    // folders to different slots.
    return folded * 0x9E3779B1u ^ static_cast<uint32_t>(parent + 1) * 0x85EBCA77u;
}

// Splits at '/', dropping empty and "." components.
void split(std::string_view path, std::vector<std::string_view>* out) {
    out->clear();
    size_t start = 0;
    // The `<=` takes the component after the last '/'; "a//./b/" yields "a" and "b".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view c = path.substr(start, end - start);
        if (!c.empty() && c != ".") out->push_back(c);
        start = end + 1;
    }
}

// Enumeration state: the tree and the next node to hand out, -1 once the chain is used up.
struct TreeDirState {
    const FSEntryTree* tree;
    int32_t next;
};

// Answers 1 at the end of the chain, otherwise 0 with a copy of the entry, moving along
// next_sibling.
int tree_dir_next(FSDir* d, FSEntry* out) {
    auto* s = static_cast<TreeDirState*>(d->state);
    if (s->next < 0) return 1;
    const FSTreeNode& n = s->tree->node(s->next);
    *out = n.entry;
    s->next = n.next_sibling;
    return 0;
}

void tree_dir_close(FSDir* d) {
    // The state is freed here because dir_free is not shown to know about it.
    delete static_cast<TreeDirState*>(d->state);
    d->state = nullptr;
    dir_free(d);
}

const FSDirOps kTreeDirOps = {.next = tree_dir_next, .close = tree_dir_close};

} // namespace

uint32_t djb2_hash(std::string_view name) {
    uint32_t h = 5381;
    for (unsigned char c : name)
        h = h * 33 + c;
    return h;
}

FSEntryTree::FSEntryTree(bool unix_layout, Duplicates duplicates)
    : unix_layout_(unix_layout), duplicates_(duplicates) {}

FSEntry FSEntryTree::implicit_folder(bool unix_layout) {
    FSEntry e;
    e.unix_layout = unix_layout;
    // rwxr-xr-x rather than a bare type: a folder copied out with no permission bits could not be
    // entered or filled.
    if (unix_layout)
        e.mode = kModeDirectory | 0755;
    else
        e.attributes = kAttrDirectory;
    return e;
}

int32_t FSEntryTree::add(FSEntry entry, int64_t tag) {
    std::string full = std::move(entry.name);
    while (!full.empty() && full.back() == '/')
        full.pop_back();

    std::vector<std::string_view> parts;
    split(full, &parts);
    // The whole name is checked before any folder is created, so a refused member leaves the tree
    // untouched.
    bool unsafe = full.find('\0') != std::string::npos || (!full.empty() && full[0] == '/');
    for (std::string_view p : parts)
        unsafe = unsafe || p == "..";
    if (unsafe) {
        refused_.push_back(std::move(full));
        errno = EPERM;
        return kNotFound;
    }
    // Names such as "", "/" or "./" end here with ENOENT and are not listed in refused_.
    if (parts.empty()) {
        errno = ENOENT;
        return kNotFound;
    }

    int32_t parent = -1;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        // Every component but the last must be a folder; a case-blind match reuses one, otherwise
        // an implicit folder with tag -1 is appended.
        int32_t f = find_child(parent, parts[i], true, false);
        if (f < 0) {
            FSEntry folder = implicit_folder(unix_layout_);
            folder.name = std::string(parts[i]);
            f = append(parent, std::move(folder), -1);
        }
        parent = f;
    }
    entry.name = std::string(parts.back());
    if (entry.is_directory()) {
        // An explicit folder merges into a folder of the same folded name: it takes over the
        // record and tag, keeps the stored name, and its index is answered.
        const int32_t f = find_child(parent, entry.name, true, false);
        if (f >= 0) {
            FSEntry& kept = nodes_[static_cast<size_t>(f)].entry;
            entry.name = std::move(kept.name);
            kept = std::move(entry);
            tags_[static_cast<size_t>(f)] = tag;
            return f;
        }
    } else {
        // kKeepAll never looks for an earlier file, so every file member gets its own node.
        const int32_t f =
            duplicates_ == kLastOfNameWins ? find_file(parent, entry.name) : static_cast<int32_t>(kNotFound);
        if (f >= 0) {
            FSEntry& kept = nodes_[static_cast<size_t>(f)].entry;
            // Example: a 100-byte file replaced by a 40-byte one lowers the total by 60.
            total_size_ += entry.size - kept.size;
            kept = std::move(entry);
            tags_[static_cast<size_t>(f)] = tag;
            return f;
        }
        total_size_ += entry.size;
    }
    return append(parent, std::move(entry), tag);
}

int32_t FSEntryTree::append(int32_t parent, FSEntry entry, int64_t tag) {
    // The parallel vectors grow together here, so an index valid in nodes_ is valid in tags_,
    // fold_hashes_ and last_child_.
    const auto idx = static_cast<int32_t>(nodes_.size());
    FSTreeNode n;
    n.hash = djb2_hash(entry.name);
    fold_hashes_.push_back(fold_hash(entry.name));
    n.entry = std::move(entry);
    n.parent = parent;
    nodes_.push_back(std::move(n));
    tags_.push_back(tag);
    last_child_.push_back(-1);

    // Taken after the push_back above, so a reallocation of last_child_ cannot leave this
    // reference dangling.
    int32_t& last = parent < 0 ? root_last_ : last_child_[static_cast<size_t>(parent)];
    if (last >= 0)
        nodes_[static_cast<size_t>(last)].next_sibling = idx;
    else if (parent >= 0)
        nodes_[static_cast<size_t>(parent)].first_child = idx;
    last = idx;

    // Keeps the index at most half full. The first node creates 1024 slots, and the 513th makes
    // 1026 > 1024 and doubles them to 2048; a rebuild inserts the new node along with the rest.
    if (nodes_.size() * 2 > index_.size())
        index_grow();
    else
        index_insert(idx);
    return idx;
}

void FSEntryTree::index_insert(int32_t node) {
    const auto& n = nodes_[static_cast<size_t>(node)];
    const size_t mask = index_.size() - 1;
    size_t slot = index_key(n.parent, fold_hashes_[static_cast<size_t>(node)]) & mask;
    // Linear probing; with half the slots free an empty slot is always reached.
    while (index_[slot] != 0)
        slot = (slot + 1) & mask;
    // Stored as node + 1 so that 0 can mean an empty slot and node 0 can still be indexed.
    index_[slot] = node + 1;
}

void FSEntryTree::index_grow() {
    index_.assign(index_.empty() ? 1024 : index_.size() * 2, 0);
    // Re-inserting in node order keeps the nodes of one key in archive order along their probe run.
    for (size_t i = 0; i < nodes_.size(); ++i)
        index_insert(static_cast<int32_t>(i));
}

int32_t FSEntryTree::find_child(int32_t parent, std::string_view name, bool folders_only, bool exact) const {
    if (index_.empty()) return kNotFound;
    const uint32_t folded = fold_hash(name);
    const uint32_t hash = exact ? djb2_hash(name) : 0;
    const size_t mask = index_.size() - 1;
    // The run ends at the first empty slot; entries of other parents or folded hashes that share
    // it are skipped.
    for (size_t slot = index_key(parent, folded) & mask; index_[slot] != 0; slot = (slot + 1) & mask) {
        const int32_t i = index_[slot] - 1;
        const FSTreeNode& n = nodes_[static_cast<size_t>(i)];
        if (n.parent != parent || fold_hashes_[static_cast<size_t>(i)] != folded) continue;
        if (folders_only && !n.entry.is_directory()) continue;
        // exact checks the djb2 hash and then the bytes; otherwise equal_folded decides. Probe
        // runs keep archive order, so the earliest match wins.
        if (exact ? (n.hash == hash && n.entry.name == name) : equal_folded(n.entry.name, name)) return i;
    }
    return kNotFound;
}

int32_t FSEntryTree::find_file(int32_t parent, std::string_view name) const {
    if (index_.empty()) return kNotFound;
    const uint32_t folded = fold_hash(name);
    const uint32_t hash = djb2_hash(name);
    const size_t mask = index_.size() - 1;
    for (size_t slot = index_key(parent, folded) & mask; index_[slot] != 0; slot = (slot + 1) & mask) {
        const int32_t i = index_[slot] - 1;
        const FSTreeNode& n = nodes_[static_cast<size_t>(i)];
        // Only a non-folder whose name matches byte for byte, so a folder or a case variant is
        // never replaced.
        if (n.parent == parent && !n.entry.is_directory() && n.hash == hash && n.entry.name == name) return i;
    }
    return kNotFound;
}

int32_t FSEntryTree::lookup(std::string_view path, bool folder) const {
    std::vector<std::string_view> parts;
    split(path, &parts);
    int32_t node = kRoot;
    for (size_t i = 0; i < parts.size(); ++i) {
        // split keeps ".." components, so they are rejected here rather than resolved.
        if (parts[i] == "..") return kNotFound;
        // Components before the last must be folders; the last may be anything unless `folder` is
        // set. For "a/b", "a" is searched among folders and "b" among all nodes.
        node = find_child(node == kRoot ? -1 : node, parts[i], folder || i + 1 < parts.size(), true);
        if (node < 0) return kNotFound;
    }
    return node;
}

int FSEntryTree::stat(std::string_view path, FSEntry* out) const {
    const int32_t n = lookup(path);
    if (n == kNotFound) {
        errno = ENOENT;
        return -1;
    }
    if (out) *out = n == kRoot ? implicit_folder(unix_layout_) : node(n).entry;
    return 0;
}

int32_t FSEntryTree::first_child(int32_t n) const {
    // Node 0 always heads the root chain, because the first append of any add has parent -1.
    if (n == kRoot) return nodes_.empty() ? -1 : 0;
    return node(n).first_child;
}

FSDir* FSEntryTree::open_dir(FSDriver* driver, std::string_view path) const {
    int32_t n = lookup(path);
    // An exact lookup that lands on a file is retried for a folder of the same name, which wins
    // when one exists.
    if (n >= 0 && !node(n).entry.is_directory() && lookup(path, true) >= 0) n = lookup(path, true);
    if (n == kNotFound) {
        errno = ENOENT;
        return nullptr;
    }
    if (n != kRoot && !node(n).entry.is_directory()) {
        errno = ENOTDIR;
        return nullptr;
    }
    FSDir* d = dir_new(driver, &kTreeDirOps, std::string(path));
    // An empty folder starts at -1, so the first next call already answers 1.
    d->state = new TreeDirState{this, first_child(n)};
    return d;
}

std::string FSEntryTree::path_of(int32_t n) const {
    if (n < 0) return {};
    std::string path = node(n).entry.name;
    // Prepends each parent's stored name; folders keep the spelling they were first seen with.
    for (int32_t p = node(n).parent; p >= 0; p = node(p).parent)
        path = node(p).entry.name + "/" + path;
    return path;
}

FSTreeStats FSEntryTree::stats() const {
    FSTreeStats s;
    for (const FSTreeNode& n : nodes_) {
        // Implicit folders count as folders here, and each file's size is taken as currently
        // stored, after any replacement.
        if (n.entry.is_directory()) {
            ++s.folders;
        } else {
            ++s.files;
            s.total_size += n.entry.size;
            if (n.entry.size > s.largest_file) s.largest_file = n.entry.size;
        }
    }
    return s;
}

} // namespace tp::fs
