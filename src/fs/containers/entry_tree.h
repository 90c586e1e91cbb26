// The in-memory folder tree of an archive-like container.
//
// Archive formats store a flat list of members with full names ("a/b/c.txt"), often without
// entries for the folders on the way. Each archive-like class (zip, tar, arj, the ISO and CP/M
// images, the classes read through system libraries) builds one FSEntryTree from that list, once,
// and answers stat, open_dir and open_file from it.
//
// Shape: an array of FSTreeNode (the listed-tree form of fs.h). Node 0 heads the chain of root
// entries; each node's entry record holds one name component; `hash` is djb2 over the name's
// bytes with the case kept. Nodes are appended in archive order, implicit folders where they are
// first needed, so a node's index never changes once it is stored.
//
// Building (add): trailing separators are removed from a member's name, "." and empty components
// are dropped, and the rest is split at '/'. Folders are found again without regard to case
// ("Docs/a" and "docs/b" share one folder node, named as first seen); files never merge, except
// in a tree made with kLastOfNameWins: there a file whose name (case kept) is already a file of
// its folder replaces that file's record and tag in place, as GNU tar, bsdtar and unzip extract
// an archive holding one name twice (`tar -r` appends a newer copy of a member). A folder
// met only on the way to a member becomes an implicit folder (zero times, zero size, tag -1); a
// later explicit entry for it gives it that entry's record and tag but keeps its name and links.
// Drivers translate their format's own separators (a '\' that an old Windows tool stored) into
// '/' before they call add: on this platform '\' is an ordinary character of a name.
//
// Safety: a member whose name is absolute, holds a ".." component or a NUL byte is refused. It
// never enters the tree, so nothing read, listed or extracted through the tree can reach outside
// the folder it is extracted into. The refused names are kept so that a driver can report them.
//
// Lookup is by exact name (case kept), as the tree stores it; a file and a folder of the same name
// may both exist, and a path that goes on below a name descends into the folder.
//
// Threads: none; a tree belongs to its driver and is used by that driver's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fs/fs.h"

namespace tp::fs {

struct FSTreeStats {
    int64_t total_size = 0;   // all files
    int64_t largest_file = 0; // size of the largest file
    int64_t files = 0;
    int64_t folders = 0; // explicit and implicit
};

// djb2 over the bytes of a name: 5381, then h * 33 + byte, in 32-bit arithmetic.
uint32_t djb2_hash(std::string_view name);

class FSEntryTree {
  public:
    // The answer of lookup() for the driver root (an empty path, or one made of separators only).
    static constexpr int32_t kRoot = -2;
    static constexpr int32_t kNotFound = -1;

    enum Duplicates { kKeepAll, kLastOfNameWins };

    // `unix_layout`: the layout of the class's entry records (implicit folders are made in it).
    explicit FSEntryTree(bool unix_layout, Duplicates duplicates = kKeepAll);

    // Adds one member in archive order. `entry.name` is the member's full name; `tag` is the
    // driver's own reference to the member's data (an offset, an index) and comes back through
    // tag(). Answers the node index, or kNotFound when the name was empty after trimming (skipped)
    // or refused as unsafe (see refused()).
    int32_t add(FSEntry entry, int64_t tag);

    // The node of a path ("a/b/c.txt", separators at either end ignored), kRoot or kNotFound.
    // With `folder` only a folder answers for the last component (a link or file may share its name).
    int32_t lookup(std::string_view path, bool folder = false) const;
    // 0 and the record (name: the stored last component) when the path exists; kRoot gives a
    // folder record with an empty name. -1 with errno ENOENT otherwise.
    int stat(std::string_view path, FSEntry* out) const;
    // An enumerator over the children of a folder (kRoot included), in archive order; it holds a
    // reference on `driver` (which may be nullptr) and the tree must outlive it. A folder is taken
    // over a file or link of the same name. nullptr with errno ENOENT (no such path) or ENOTDIR (a
    // file).
    FSDir* open_dir(FSDriver* driver, std::string_view path) const;

    // First node of a folder's children chain (kRoot: the root chain), -1 when it has none.
    int32_t first_child(int32_t node) const;
    // The full path of a node from the root, components joined with '/'.
    std::string path_of(int32_t node) const;

    const FSTreeList& nodes() const { return nodes_; }
    const FSTreeNode& node(int32_t i) const { return nodes_[static_cast<size_t>(i)]; }
    int64_t tag(int32_t i) const { return tags_[static_cast<size_t>(i)]; }
    size_t size() const { return nodes_.size(); }
    bool unix_layout() const { return unix_layout_; }
    // Sum of the sizes of every file member added (members refused or skipped not counted).
    int64_t total_size() const { return total_size_; }
    // The full names of the members refused as unsafe, in archive order.
    const std::vector<std::string>& refused() const { return refused_; }
    // Damage that ended the listing before the archive's end (what follows cannot be listed): the
    // reader's words for it, empty when the listing reached the end. The first note is kept.
    void set_damage(std::string what) {
        if (damage_.empty()) damage_ = std::move(what);
    }
    const std::string& damage() const { return damage_; }

    FSTreeStats stats() const;

    // The record of an implicit folder in the given layout.
    static FSEntry implicit_folder(bool unix_layout);

  private:
    int32_t find_child(int32_t parent, std::string_view name, bool folders_only, bool exact) const;
    int32_t find_file(int32_t parent, std::string_view name) const; // a file of exactly this name
    int32_t append(int32_t parent, FSEntry entry, int64_t tag);
    void index_insert(int32_t node);
    void index_grow();

    bool unix_layout_;
    Duplicates duplicates_;
    FSTreeList nodes_;
    std::vector<int64_t> tags_;
    std::vector<uint32_t> fold_hashes_; // hash of the case-folded name, for the index
    std::vector<int32_t> last_child_;   // last node of each folder's chain: appends stay O(1)
    int32_t root_last_ = -1;            // last node of the root chain
    // Open-addressing index of (parent, folded name) -> node; slots hold node + 1, 0 is empty.
    std::vector<int32_t> index_;
    int64_t total_size_ = 0;
    std::vector<std::string> refused_;
    std::string damage_;
};

} // namespace tp::fs
