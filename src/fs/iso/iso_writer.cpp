/*
 * Writes an ISO 9660 image, with an ISO tree, a Joliet tree or both, from a listed source tree, in
 * four fixed steps run by Writer::run. collect copies the listed entries into a flat vector of
 * Nodes linked by index, and name_folder gives every entry its ISO identifier, Joliet name and
 * TRANS.TBL line. layout then works out every sector (descriptors, text block, path tables,
 * directories, file data) before anything is written, and run streams the image strictly forwards
 * through Output, padding with zeros up to each precomputed sector. A step needs the fields set by
 * the one before it: directory lengths depend on names, and descriptors on the sizes and extents
 * fixed by layout.
 */
#include "fs/iso/iso_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "fs/iso/iso_format.h"
#include "fs/iso/iso_names.h"
#include "fs/path_rules.h"
#include "platform/codepage.h"

namespace tp::fs::iso {

namespace {

// The target receives writes of this size; source files are read in chunks of up to this size
// (whatever the buffer has free), each followed by a progress report.
constexpr size_t kOutputBuffer = 1 << 20;
// Each path table takes whole pairs of sectors.
constexpr uint32_t kPathTableUnit = 2 * kSectorSize;
constexpr uint32_t kMaxPathTableDirs = 0xFFFF;   // parent numbers are 16-bit

// Rounds up to whole sectors: 0 bytes give 0 blocks, 1 byte gives 1.
uint32_t blocks(uint64_t bytes) {
    return static_cast<uint32_t>((bytes + kSectorSize - 1) / kSectorSize);
}

// One listed file or folder; nodes refer to each other by index into Writer::nodes_.
struct Node {
    std::string name; // long name
    std::string path; // '/'-separated path below the source root
    bool dir = false;
    bool hidden = false;
    int64_t size = 0;
    int64_t time = 0;
    // The index of the containing folder; -1 only for the root.
    int32_t parent = -1;
    std::vector<int32_t> children; // in image order
    std::string iso_id;
    std::u16string joliet_name;
    uint32_t extent = 0; // file data
    // Folders: the extent and length of the directory in each tree, the TRANS.TBL file, and the
    // folder's number in the path tables.
    uint32_t iso_extent = 0, iso_size = 0;
    uint32_t joliet_extent = 0, joliet_size = 0;
    uint32_t trans_extent = 0;
    std::string trans_tbl;
    // 1-based position in the breadth-first path table order, set by layout; 0 until then.
    uint32_t number = 0;
};

// One directory record before it is laid out; `id` holds raw bytes, UCS-2 big-endian for Joliet.
struct Record {
    uint32_t extent;
    uint32_t size;
    int64_t time;
    uint8_t flags;
    std::string id; // identifier bytes
};

// Buffers the target's writes; the target is only ever written forwards. File data is read
// straight into the buffer (room / commit), so each byte is copied once.
class Output {
  public:
    // The buffer is allocated once at kOutputBuffer bytes and reused after each flush.
    Output(const FSIoFuncs& io, void* handle) : io_(io), handle_(handle), buf_(kOutputBuffer) {}
    // Copies in pieces as large as the free room, so an input larger than the buffer causes
    // several flushes.
    bool put(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        while (n > 0) {
            size_t free = 0;
            uint8_t* at = room(&free);
            if (!at) return false;
            size_t take = std::min(free, n);
            std::memcpy(at, p, take);
            commit(take);
            p += take;
            n -= take;
        }
        return true;
    }
    // The free end of the buffer (flushed first when full), or nullptr when a flush failed.
    uint8_t* room(size_t* free) {
        // A flush happens only when the buffer is completely full, so the target sees writes of
        // the buffer's full size until the last one.
        if (used_ == buf_.size() && !flush()) return nullptr;
        *free = buf_.size() - used_;
        return buf_.data() + used_;
    }
    void commit(size_t n) { used_ += n; }
    bool zeros(uint64_t n) {
        static const uint8_t kZero[kSectorSize] = {};
        while (n > 0) {
            size_t take = static_cast<size_t>(std::min<uint64_t>(n, kSectorSize));
            if (!put(kZero, take)) return false;
            n -= take;
        }
        return true;
    }
    // Pads with zeros up to the start of `sector`.
    bool pad_to(uint64_t sector) {
        uint64_t target = sector * kSectorSize;
        // Fails instead of seeking when the stream is already past the sector, because nothing is
        // written backwards.
        return target >= position() && zeros(target - position());
    }
    bool flush() {
        size_t done = 0;
        while (done < used_) {
            size_t n = io_.write(io_.opaque, handle_, buf_.data() + done, used_ - done);
            // A write answering 0 counts as failure; EIO is set when the writer left errno at 0,
            // so callers always get an error code.
            if (n == 0) {
                if (errno == 0) errno = EIO;
                return false;
            }
            done += n;
        }
        // Only bytes handed to the target count toward `written_`; position() adds those still in
        // the buffer.
        written_ += used_;
        used_ = 0;
        return true;
    }
    uint64_t position() const { return written_ + used_; }

  private:
    FSIoFuncs io_;
    void* handle_;
    std::vector<uint8_t> buf_;
    size_t used_ = 0;
    uint64_t written_ = 0;
};

// Holds the state of one image build; run must be called only once per Writer, since collect
// appends to nodes_.
class Writer {
  public:
    Writer(FSDriver* source, const ISOWriteOptions& o) : source_(source), o_(o) {}
    int run(const FSIoFuncs& target, void* handle);

  private:
    int collect();
    void collect_folder(int32_t parent, int32_t first, int depth);
    void name_folder(int32_t dir);
    std::vector<Record> records(int32_t dir, bool joliet) const;
    static uint32_t place(const std::vector<Record>& recs, uint8_t* out);
    void layout();
    std::vector<uint8_t> path_table(bool joliet, bool big_endian) const;
    std::vector<uint8_t> descriptor(bool joliet) const;
    int write_file(Output& out, const Node& n);

    FSDriver* source_;
    const ISOWriteOptions& o_;
    std::vector<Node> nodes_; // node 0 is the root
    std::vector<int32_t> preorder_; // folders, root first, depth-first in image order
    std::vector<int32_t> levels_;   // folders breadth-first: the path table order
    // First sectors of the little-endian (L) and big-endian (M) path tables of each tree.
    uint32_t iso_l_ = 0, iso_m_ = 0, joliet_l_ = 0, joliet_m_ = 0;
    uint32_t iso_table_size_ = 0, joliet_table_size_ = 0;
    // The sector that holds o_.text_block, right after the descriptor set terminator.
    uint32_t text_sector_ = 0;
    // The first sector after all file data; the image is padded from here up to volume_space_.
    uint64_t end_sector_ = 0;
    uint32_t volume_space_ = 0;
    std::vector<int32_t> file_order_; // files and TRANS.TBL owners (as -1 - folder) in data order
};

// The root is created even for an empty or missing tree, so an image always has at least one
// folder.
int Writer::collect() {
    nodes_.push_back(Node{});
    Node& root = nodes_[0];
    root.dir = true;
    root.time = o_.root_time;
    if (o_.tree && !o_.tree->empty()) collect_folder(0, 0, 0);
    for (const Node& n : nodes_) {
        // Record sizes are 32-bit, so a file larger than UINT32_MAX fails the whole build with
        // EFBIG.
        if (!n.dir && n.size > int64_t(UINT32_MAX)) {
            errno = EFBIG;
            return -1;
        }
    }
    return 0;
}

// Walks one sibling chain of the list, recursing into folders, then sorts the folder's children
// into image order.
void Writer::collect_folder(int32_t parent, int32_t first, int depth) {
    const FSTreeList& list = *o_.tree;
    // A listed tree is finite and acyclic; the bounds only keep a damaged list from running away.
    for (int32_t i = first; i >= 0 && size_t(i) < list.size() && depth < 4096; i = list[size_t(i)].next_sibling) {
        const FSEntry& e = list[size_t(i)].entry;
        bool dir = e.is_directory();
        // On Unix layouts, links, devices and other non-regular entries are left out; folders are
        // always kept.
        if (!dir && e.unix_layout && (e.mode & kModeTypeMask) != kModeRegular) continue;
        Node n;
        n.name = e.name;
        n.path = join_path(nodes_[size_t(parent)].path, e.name, '/');
        n.dir = dir;
        // The hidden flag comes only from attributes of non-Unix layouts.
        n.hidden = !e.unix_layout && (e.attributes & kAttrHidden);
        n.size = dir ? 0 : e.size;
        n.time = e.mtime;
        n.parent = parent;
        // The per_file callback can drop files but never folders; a dropped file gets no node at
        // all.
        if (!dir && o_.per_file && !o_.per_file(n.path, join_path(o_.source_root, n.path, '/'), n.size, o_.user))
            continue;
        int32_t index = static_cast<int32_t>(nodes_.size());
        nodes_.push_back(std::move(n));
        nodes_[size_t(parent)].children.push_back(index);
        // Recursion happens after push_back, since the vector may reallocate; the child is found
        // by index, never by reference.
        if (dir) collect_folder(index, list[size_t(i)].first_child, depth + 1);
    }
    // Sorted after all children are in, because renumbering in iso_make_unique relies on this
    // order to decide who keeps a name.
    std::vector<int32_t>& kids = nodes_[size_t(parent)].children;
    std::sort(kids.begin(), kids.end(),
              [&](int32_t a, int32_t b) { return iso_name_less(nodes_[size_t(a)].name, nodes_[size_t(b)].name); });
}

// Names the children of `dir` and then descends, so each folder is named as a whole before its
// subfolders.
void Writer::name_folder(int32_t dir) {
    const std::vector<int32_t>& kids = nodes_[size_t(dir)].children;
    std::vector<std::string> ids;
    std::vector<std::u16string> names;
    std::vector<bool> shortened;
    for (int32_t k : kids) {
        const Node& n = nodes_[size_t(k)];
        ids.push_back(iso_identifier(n.name, n.dir));
        bool cut = false;
        names.push_back(joliet_name(n.name, &cut));
        shortened.push_back(cut);
    }
    std::vector<std::string> reserved;
    // Reserving "TRANS.TBL;1" makes an entry of that name be renumbered, leaving the name to the
    // table file.
    if (o_.trans_tbl) reserved.push_back("TRANS.TBL;1");
    iso_make_unique(ids, reserved);
    joliet_make_unique(names, shortened);
    Node& d = nodes_[size_t(dir)];
    for (size_t i = 0; i < kids.size(); ++i) {
        Node& n = nodes_[size_t(kids[i])];
        n.iso_id = ids[i];
        n.joliet_name = names[i];
        // TRANS.TBL lines follow the sorted child order and hold the final, unique identifiers.
        if (o_.trans_tbl) d.trans_tbl += trans_tbl_line(n.dir, n.iso_id, n.name);
    }
    // `kids` is looked up again in each recursive call; name_folder adds no nodes, so the
    // reference stays valid.
    for (int32_t k : kids)
        if (nodes_[size_t(k)].dir) name_folder(k);
}

// Builds a folder's records in the order they are written: ".", "..", the children, then
// TRANS.TBL.
std::vector<Record> Writer::records(int32_t dir, bool joliet) const {
    const Node& d = nodes_[size_t(dir)];
    // The root's ".." points at the root itself.
    const Node& p = nodes_[size_t(d.parent < 0 ? 0 : d.parent)];
    auto extent = [&](const Node& n) { return joliet ? n.joliet_extent : n.iso_extent; };
    auto size = [&](const Node& n) { return joliet ? n.joliet_size : n.iso_size; };
    std::vector<Record> recs;
    recs.push_back({extent(d), size(d), d.time, kFlagDirectory, std::string(1, '\0')});
    recs.push_back({extent(p), kSectorSize, p.time, kFlagDirectory, std::string(1, '\1')});
    for (int32_t k : d.children) {
        const Node& n = nodes_[size_t(k)];
        std::string id;
        if (joliet) {
            std::u16string units = joliet_identifier(n.joliet_name);
            id.resize(units.size() * 2);
            put_ucs2be(reinterpret_cast<uint8_t*>(id.data()), units);
        } else {
            id = n.iso_id;
        }
        // Files and folders get the hidden flag the same way, from Node::hidden.
        uint8_t flags = static_cast<uint8_t>((n.dir ? kFlagDirectory : 0) | (n.hidden ? kFlagHidden : 0));
        recs.push_back({n.dir ? extent(n) : n.extent, n.dir ? size(n) : static_cast<uint32_t>(n.size), n.time, flags,
                        std::move(id)});
    }
    // TRANS.TBL appears only in the ISO tree and only in non-empty folders, matching the space
    // that layout reserves for it.
    if (!joliet && o_.trans_tbl && !d.children.empty())
        recs.push_back({d.trans_extent, static_cast<uint32_t>(d.trans_tbl.size()), o_.creation_time, 0, "TRANS.TBL;1"});
    return recs;
}

// Lays records out so that none crosses a block; writes them when `out` is given. Answers the
// directory's length: whole blocks, at least one.
uint32_t Writer::place(const std::vector<Record>& recs, uint8_t* out) {
    uint64_t pos = 0;
    for (const Record& r : recs) {
        size_t length = dir_record_length(r.id.size());
        // A record that would run past a block end starts the next block: 40 bytes left and a
        // 46-byte record moves it to the block start.
        if (pos % kSectorSize + length > kSectorSize) pos = uint64_t(blocks(pos)) * kSectorSize;
        if (out) write_dir_record(out + pos, r.extent, r.size, r.time, r.flags, r.id);
        pos += length;
    }
    // An empty record list still takes one block.
    return std::max<uint32_t>(blocks(pos), 1) * kSectorSize;
}

// Fixes every sector of the image; it must run after name_folder, because directory and path table
// lengths depend on the names.
void Writer::layout() {
    // Folders depth-first (directories and data) and breadth-first (path tables).
    preorder_.clear();
    std::vector<int32_t> stack{0};
    while (!stack.empty()) {
        int32_t d = stack.back();
        stack.pop_back();
        preorder_.push_back(d);
        const auto& kids = nodes_[size_t(d)].children;
        // Subfolders are pushed in reverse, so the first child is popped first and preorder_
        // follows image order.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (nodes_[size_t(*it)].dir) stack.push_back(*it);
    }
    levels_.assign(1, 0);
    for (size_t i = 0; i < levels_.size(); ++i) {
        // Numbers are given while the queue grows, so a parent always has a lower number than its
        // subfolders; the root is 1.
        nodes_[size_t(levels_[i])].number = static_cast<uint32_t>(i + 1);
        for (int32_t k : nodes_[size_t(levels_[i])].children)
            if (nodes_[size_t(k)].dir) levels_.push_back(k);
    }

    // Directory lengths depend only on the records' identifiers, not on the extents.
    for (int32_t d : preorder_) {
        Node& n = nodes_[size_t(d)];
        // Lengths are computed with extents still zero, which works because a record's length
        // depends only on its identifier.
        if (o_.iso_tree) n.iso_size = place(records(d, false), nullptr);
        if (o_.joliet_tree) n.joliet_size = place(records(d, true), nullptr);
    }
    auto table_size = [&](bool joliet) {
        uint32_t size = 0;
        for (int32_t d : levels_) {
            size_t id = d == 0 ? 1 : joliet ? 2 * joliet_identifier(nodes_[size_t(d)].joliet_name).size()
                                            : nodes_[size_t(d)].iso_id.size();
            // Each path table record is 8 bytes plus the identifier, padded to even length: the
            // root's 1-byte id takes 10 bytes.
            size += static_cast<uint32_t>(8 + id + (id % 2));
        }
        return size;
    };
    auto table_sectors = [](uint32_t size) {
        // Rounds up to whole units: a 10-byte table takes one unit, which is two sectors.
        return (size + kPathTableUnit - 1) / kPathTableUnit * (kPathTableUnit / kSectorSize);
    };

    // Skips the descriptors of the chosen trees and the terminator; the next sector holds the text
    // block.
    uint64_t s = kFirstDescriptorSector + (o_.iso_tree ? 1 : 0) + (o_.joliet_tree ? 1 : 0) + 1;
    text_sector_ = static_cast<uint32_t>(s++);
    if (o_.iso_tree) {
        iso_table_size_ = table_size(false);
        iso_l_ = static_cast<uint32_t>(s);
        s += table_sectors(iso_table_size_);
        iso_m_ = static_cast<uint32_t>(s);
        s += table_sectors(iso_table_size_);
    }
    if (o_.joliet_tree) {
        joliet_table_size_ = table_size(true);
        joliet_l_ = static_cast<uint32_t>(s);
        s += table_sectors(joliet_table_size_);
        joliet_m_ = static_cast<uint32_t>(s);
        s += table_sectors(joliet_table_size_);
    }
    // All ISO directories come first, then all Joliet directories, each group in preorder; run
    // writes them in the same order.
    if (o_.iso_tree)
        for (int32_t d : preorder_) {
            nodes_[size_t(d)].iso_extent = static_cast<uint32_t>(s);
            s += nodes_[size_t(d)].iso_size / kSectorSize;
        }
    if (o_.joliet_tree)
        for (int32_t d : preorder_) {
            nodes_[size_t(d)].joliet_extent = static_cast<uint32_t>(s);
            s += nodes_[size_t(d)].joliet_size / kSectorSize;
        }
    // File data: in each folder its files, then its TRANS.TBL, then each subfolder in turn.
    file_order_.clear();
    for (int32_t d : preorder_) {
        Node& dir = nodes_[size_t(d)];
        for (int32_t k : dir.children) {
            Node& n = nodes_[size_t(k)];
            if (n.dir) continue;
            // Empty files take no blocks, so the next file starts at the same sector.
            n.extent = static_cast<uint32_t>(s);
            s += blocks(uint64_t(n.size));
            file_order_.push_back(k);
        }
        // A negative entry -1 - d in file_order_ stands for folder d's TRANS.TBL, so folder 0 is
        // -1.
        if (o_.iso_tree && o_.trans_tbl && !dir.children.empty()) {
            dir.trans_extent = static_cast<uint32_t>(s);
            s += blocks(dir.trans_tbl.size());
            file_order_.push_back(-1 - d);
        }
    }
    end_sector_ = s;
}

// Writes one record per folder in levels_ order, the record layout that table_size counts.
std::vector<uint8_t> Writer::path_table(bool joliet, bool big_endian) const {
    std::vector<uint8_t> t;
    for (int32_t d : levels_) {
        const Node& n = nodes_[size_t(d)];
        std::string id;
        if (d == 0) {
            id.assign(1, '\0');
        } else if (joliet) {
            std::u16string units = joliet_identifier(n.joliet_name);
            id.resize(units.size() * 2);
            put_ucs2be(reinterpret_cast<uint8_t*>(id.data()), units);
        } else {
            id = n.iso_id;
        }
        uint8_t rec[8];
        rec[0] = static_cast<uint8_t>(id.size());
        rec[1] = 0;
        uint32_t extent = joliet ? n.joliet_extent : n.iso_extent;
        // Parent numbers are 16-bit, which is why run refuses more than kMaxPathTableDirs folders.
        uint16_t parent = static_cast<uint16_t>(d == 0 ? 1 : nodes_[size_t(n.parent)].number);
        if (big_endian) {
            put_be32(rec + 2, extent);
            put_be16(rec + 6, parent);
        } else {
            put_le32(rec + 2, extent);
            put_le16(rec + 6, parent);
        }
        t.insert(t.end(), rec, rec + 8);
        t.insert(t.end(), id.begin(), id.end());
        // The pad byte keeps every record at even length, as table_size assumed.
        if (id.size() % 2) t.push_back(0);
    }
    return t;
}

// Builds the primary or Joliet supplementary volume descriptor; run calls it only after layout,
// since it uses the table and root positions.
std::vector<uint8_t> Writer::descriptor(bool joliet) const {
    std::vector<uint8_t> v(kSectorSize, 0);
    uint8_t* d = v.data();
    d[0] = joliet ? kDescSupplementary : kDescPrimary;
    std::memcpy(d + 1, "CD001", 5);
    d[6] = 1;
    auto text = [&](size_t at, size_t width, const std::string& utf8) {
        // Joliet fields take the UTF-8 text as is; ISO fields convert it to code page 437 first.
        put_text_field(d + at, width, joliet ? utf8 : platform::utf8_to_cp437(utf8), joliet);
    };
    text(kVdSystemId, 32, "LINUX");
    text(kVdVolumeId, 32, o_.volume_label);
    // volume_space_ must be set before this is called; run sets it right after layout.
    put_both32(d + kVdSpaceSize, volume_space_);
    if (joliet) {
        // These bytes are the escape sequence field, which only the supplementary descriptor
        // carries.
        d[kVdEscapes] = 0x25;
        d[kVdEscapes + 1] = 0x2F;
        d[kVdEscapes + 2] = 0x45;
    }
    put_both16(d + kVdSetSize, 1);
    put_both16(d + kVdSequence, 1);
    put_both16(d + kVdBlockSize, kSectorSize);
    put_both32(d + kVdPathTableSize, joliet ? joliet_table_size_ : iso_table_size_);
    put_le32(d + kVdPathTableL, joliet ? joliet_l_ : iso_l_);
    put_be32(d + kVdPathTableM, joliet ? joliet_m_ : iso_m_);
    const Node& root = nodes_[0];
    write_dir_record(d + kVdRootRecord, joliet ? root.joliet_extent : root.iso_extent,
                     joliet ? root.joliet_size : root.iso_size, o_.creation_time, kFlagDirectory,
                     std::string_view("\0", 1));
    text(kVdVolumeSetId, 128, "");
    text(kVdPublisherId, 128, "");
    text(kVdPreparerId, 128, o_.preparer_id);
    text(kVdApplicationId, 128, o_.application_id.empty() ? kDefaultApplicationId : o_.application_id);
    text(kVdCopyrightFile, 37, "");
    text(kVdAbstractFile, 37, "");
    text(kVdBiblioFile, 37, "");
    write_date17(d + kVdCreated, o_.creation_time, o_.date_offset);
    write_date17(d + kVdModified, o_.creation_time, o_.date_offset);
    write_date17_unset(d + kVdExpires);
    write_date17(d + kVdEffective, o_.creation_time, o_.date_offset);
    d[kVdStructureVersion] = 1;
    // The application use area is filled with spaces instead of zeros.
    std::memset(d + kVdApplicationUse, ' ', 512);
    return v;
}

// Copies one source file straight into the output buffer, reporting progress after each read.
int Writer::write_file(Output& out, const Node& n) {
    std::string source_path = join_path(o_.source_root, n.path, '/');
    if (o_.file_begin) o_.file_begin(n.path, source_path, n.size, o_.context);
    // A driver with no open_file is treated like a failed open.
    FSFile* f = source_->cls->open_file ? source_->cls->open_file(source_, source_path, kOpenProbe, nullptr) : nullptr;
    if (!f) {
        int err = errno;
        if (o_.error) o_.error(0, source_path, o_.user);
        // The error callback may change errno, so the open's errno is saved first; ENOENT stands
        // in when none was set.
        errno = err ? err : ENOENT;
        return -1;
    }
    int64_t done = 0;
    int result = 0;
    while (done < n.size) {
        size_t free = 0;
        uint8_t* at = out.room(&free);
        if (!at) {
            result = -1;
            break;
        }
        // Each read asks for the smaller of the buffer's free room and the bytes still due, so it
        // never overruns either.
        size_t want = static_cast<size_t>(std::min<int64_t>(int64_t(free), n.size - done));
        int64_t got = f->ops->read(f, at, want);
        if (got <= 0) {
            // A read of 0 bytes before n.size is reached means the file got shorter than listed,
            // which is reported as EIO.
            int err = got < 0 ? errno : EIO;
            if (o_.error) o_.error(1, source_path, o_.user);
            errno = err;
            result = -1;
            break;
        }
        out.commit(size_t(got));
        done += got;
        if (o_.progress && !o_.progress(got, done, n.size, o_.context)) {
            errno = ECANCELED;
            result = -1;
            break;
        }
    }
    // errno is saved across file_close, so a close does not hide the read error.
    int err = errno;
    file_close(&f);
    errno = err;
    // An empty file gets one progress call with zeros, so callers see it as well, and it can still
    // cancel.
    if (result == 0 && n.size == 0 && o_.progress && !o_.progress(0, 0, 0, o_.context)) {
        errno = ECANCELED;
        result = -1;
    }
    return result;
}

// Checks the options, runs collect, name_folder and layout, then writes the image front to back.
int Writer::run(const FSIoFuncs& target, void* handle) {
    if ((!o_.iso_tree && !o_.joliet_tree) || !target.write || (o_.block_size != 0 && o_.block_size != kSectorSize)) {
        errno = EINVAL;
        return -1;
    }
    if (collect() != 0) return -1;
    name_folder(0);
    layout();
    // The 16 added to end_sector_ is the padding room below; checked before volume_space_ is
    // computed, so the cast cannot overflow.
    if (levels_.size() > kMaxPathTableDirs || end_sector_ + 16 > UINT32_MAX) {
        errno = EFBIG;
        return -1;
    }
    // Rounds the end up to a multiple of 16 after adding 16: an end at sector 100 gives 128.
    volume_space_ = static_cast<uint32_t>((end_sector_ + 16 + 15) / 16 * 16);

    // Cleared so that the EIO fallback in Output::flush is not masked by an errno left over from
    // earlier calls.
    errno = 0;
    Output out(target, handle);
    // The area before the first descriptor is written as zeros.
    if (!out.zeros(uint64_t(kFirstDescriptorSector) * kSectorSize)) return -1;
    if (o_.iso_tree && !out.put(descriptor(false).data(), kSectorSize)) return -1;
    if (o_.joliet_tree && !out.put(descriptor(true).data(), kSectorSize)) return -1;
    // The remaining bytes of the terminator stay zero.
    uint8_t terminator[kSectorSize] = {kDescTerminator, 'C', 'D', '0', '0', '1', 1};
    if (!out.put(terminator, kSectorSize)) return -1;
    std::string_view text(o_.text_block);
    // The text block is cut to one sector and then padded to the sector end.
    text = text.substr(0, kSectorSize);
    if (!out.put(text.data(), text.size()) || !out.pad_to(text_sector_ + 1)) return -1;

    auto put_table = [&](bool joliet, bool big_endian, uint32_t start) {
        std::vector<uint8_t> t = path_table(joliet, big_endian);
        return out.pad_to(start) && out.put(t.data(), t.size());
    };
    // Tables go out in the order layout placed them (ISO L, ISO M, Joliet L, Joliet M), since
    // pad_to only moves forwards.
    if (o_.iso_tree && !(put_table(false, false, iso_l_) && put_table(false, true, iso_m_))) return -1;
    if (o_.joliet_tree && !(put_table(true, false, joliet_l_) && put_table(true, true, joliet_m_))) return -1;
    // The ISO tree's directories go before the Joliet tree's, the order layout gave their extents.
    for (int tree = 0; tree < 2; ++tree) {
        bool joliet = tree == 1;
        if (joliet ? !o_.joliet_tree : !o_.iso_tree) continue;
        for (int32_t d : preorder_) {
            const Node& n = nodes_[size_t(d)];
            uint32_t length = joliet ? n.joliet_size : n.iso_size;
            std::vector<uint8_t> bytes(length, 0);
            place(records(d, joliet), bytes.data());
            if (!out.pad_to(joliet ? n.joliet_extent : n.iso_extent) || !out.put(bytes.data(), length)) return -1;
        }
    }
    // file_order_ is in increasing sector order, so each pad_to only moves forwards.
    for (int32_t k : file_order_) {
        if (k < 0) {
            const Node& d = nodes_[size_t(-1 - k)];
            if (!out.pad_to(d.trans_extent) || !out.put(d.trans_tbl.data(), d.trans_tbl.size())) return -1;
            continue;
        }
        const Node& n = nodes_[size_t(k)];
        if (!out.pad_to(n.extent) || write_file(out, n) != 0) return -1;
        if (o_.file_done) o_.file_done(n.path, o_.context);
        if (o_.cancel && o_.cancel(o_.context)) {
            errno = ECANCELED;
            return -1;
        }
    }
    // The final flush sends the buffer's remainder; without it the last part of the image would
    // never reach the target.
    if (!out.pad_to(volume_space_) || !out.flush()) return -1;
    return 0;
}

} // namespace

// Returns 0 on success or -1 with errno set.
int write_iso_image(const FSIoFuncs& target, void* handle, FSDriver* source, const ISOWriteOptions& options) {
    Writer w(source, options);
    return w.run(target, handle);
}

} // namespace tp::fs::iso
