// The tar class: reads POSIX, GNU and pax archives as folders and writes new archives.
//
// Reading honours what GNU tar and bsdtar put in archives beyond the plain header: GNU long-name
// and long-link records, pax "path", "linkpath", "size" and "mtime" records, the ustar prefix
// field and base-256 numbers. Skipping them would show wrong names and lose the place of every
// later member. Hard links read as the member they link to (a hard link to a symbolic link is that
// link; one to a member the archive does not hold cannot be read: ENOENT). Symbolic links list as
// links whose content is their text, as stored; devices and fifos list with their type and read
// as empty. A name stored twice (`tar -r` appends a newer copy) lists once and reads as the last
// copy, as GNU tar and bsdtar extract it.
//
// Damage: a later header with a bad checksum, an extended header that is too large or cut short,
// a size field that is no size, or a file that ends inside a header record ends the listing
// with a damage note (what follows cannot be found). A member whose data runs past the end of the
// file lists; reading it fails where the data stops.
//
// Writing puts one member after the other into the container file, which may be a stream that
// cannot seek (the member of a gzip file being created). A name too long for the header gets a
// GNU long-name record and a size too big for its octal field is written in base-256, rather than
// the member being refused or cut. A file opened with a symbolic link's record becomes a link
// member whose text is what is written into it.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "fs/classes.h"
#include "fs/containers/container.h"
#include "fs/containers/tar_format.h"

namespace tp::fs {

namespace {

// Long names and pax headers larger than this are taken as damage.
constexpr int64_t kMaxMetaSize = 1 << 20;
// A member whose data cannot be read (an old GNU sparse member) carries this tag.
constexpr int64_t kUnreadable = -2;
// A symbolic link: its content is its text, kept in the state.
constexpr int64_t kLinkText = -3;
// A hard link to a member the archive does not hold.
constexpr int64_t kMissingTarget = -4;

struct TarState : ContainerState {
    using ContainerState::ContainerState;
    int build_tree() override;
    int finish() override;

    std::unique_ptr<IoCursor> out; // writing: the cursor that appends
    FSFile* open_member = nullptr; // writing: the member being written (one at a time)
    std::unordered_map<int32_t, std::string> link_texts; // reading: by node, the members tagged kLinkText
};

bool read_block(IoCursor& in, unsigned char* block) {
    return in.read_exact(block, tar::kBlock);
}

bool read_meta(IoCursor& in, int64_t size, std::string* out) {
    if (size > kMaxMetaSize) return false;
    out->resize(static_cast<size_t>(size));
    return in.read_exact(out->data(), out->size());
}

uint32_t type_bits(char type) {
    switch (type) {
    case '5':
    case 'D':
        return kModeDirectory;
    case '2':
        return kModeSymlink;
    case '3':
        return 0x2000; // character device
    case '4':
        return 0x6000; // block device
    case '6':
        return 0x1000; // fifo
    default:
        return kModeRegular;
    }
}

int TarState::build_tree() {
    tree = std::make_unique<FSEntryTree>(true, FSEntryTree::kLastOfNameWins);
    IoCursor in(&channel);
    unsigned char block[tar::kBlock];
    std::string long_name, long_link, pax;
    bool have_name = false, have_link = false, have_pax = false;
    int64_t pos = 0;
    const int64_t file_size = channel.size();
    auto damaged = [&](const char* what) {
        container_diagnostic(container_callbacks(this), "tar", what);
        tree->set_damage(what);
    };
    for (;;) {
        in.seek(pos);
        if (!read_block(in, block)) {
            // The end of the file: at a record boundary or inside the zero records that end an
            // archive (often cut or left out) a clean end, else a header cut short.
            const int64_t left = file_size >= 0 && pos < file_size ? file_size - pos : 0;
            std::memset(block, 0, sizeof block);
            if (left > 0 && (channel.read_at(pos, block, static_cast<size_t>(left)) != static_cast<size_t>(left) ||
                             !tar::block_is_zero(block)))
                damaged("archive ends inside a header");
            break;
        }
        if (tar::block_is_zero(block)) {
            pos += tar::kBlock;
            continue;
        }
        if (!tar::checksum_ok(block)) {
            damaged("header has bad checksum");
            break;
        }
        if (!tar::size_valid(block)) {
            damaged("header has a bad size field");
            break;
        }
        tar::Header h = tar::parse_header(block);
        const int64_t data = pos + static_cast<int64_t>(tar::kBlock);
        auto next_after = [&](int64_t size) {
            return data + size + static_cast<int64_t>(tar::padding(size));
        };
        if (h.type == 'L' || h.type == 'K' || h.type == 'x') {
            std::string text;
            if (!read_meta(in, h.size, &text)) {
                damaged("extended header too large or cut short");
                break;
            }
            if (h.type == 'x') {
                pax = std::move(text);
                have_pax = true;
            } else {
                text.resize(std::strlen(text.c_str())); // up to its NUL
                (h.type == 'L' ? long_name : long_link) = std::move(text);
                (h.type == 'L' ? have_name : have_link) = true;
            }
            pos = next_after(h.size);
            continue;
        }
        if (have_name) h.name = long_name;
        if (have_link) h.link_name = long_link;
        if (have_pax) tar::apply_pax(pax, &h);
        have_name = have_link = have_pax = false;
        pos = next_after(h.size);
        if (h.type == 'g' || h.type == 'V' || h.type == 'M') continue; // global records, labels, volume parts

        FSEntry e;
        e.unix_layout = true;
        e.mode = type_bits(h.type) | h.mode;
        e.mtime = h.mtime;
        e.size = (e.mode & kModeTypeMask) == kModeRegular ? h.size : 0;
        e.link_count = 1;
        e.name = h.name;
        int64_t tag = data;
        std::string link_text;
        if (h.type == '2') {
            link_text = h.link_name;
            e.size = static_cast<int64_t>(link_text.size());
            tag = kLinkText;
        } else if (h.type == '1') {
            const int32_t target = tree->lookup(h.link_name);
            e.size = 0;
            tag = kMissingTarget;
            if (target >= 0 && !tree->node(target).entry.is_directory()) {
                const FSEntry& t = tree->node(target).entry;
                e.size = t.size;
                tag = tree->tag(target);
                if (t.is_symlink()) e.mode = t.mode;
                if (tag == kLinkText) link_text = link_texts[target];
            }
        } else if (h.type == 'S') {
            // Old GNU sparse member: the real size is at offset 483; the data needs its map.
            const int64_t real = tar::parse_number(block + 483, 12);
            e.size = real > 0 ? real : h.size;
            tag = kUnreadable;
        }
        const int32_t node = tree->add(std::move(e), tag);
        if (node >= 0 && tag == kLinkText) link_texts[node] = std::move(link_text);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Writing

struct MemberWriter {
    TarState* state;
    std::string name;
    uint32_t mode = kModeRegular | 0644;
    int64_t mtime = 0;
    int64_t declared = -1; // the size the header states; -1 not known yet
    int64_t written = 0;
    bool header_done = false;
    bool failed = false;
    bool link = false; // a symbolic link: the data is its text, written into the header at the close
    std::string spool; // the data when no size was given before the first write
};

MemberWriter* mw(FSFile* f) {
    return static_cast<MemberWriter*>(f->state);
}

bool put(TarState* st, const void* data, size_t n) {
    return st->out->write(data, n) == n;
}

bool put_header(MemberWriter* w, int64_t size) {
    const std::string h = tar::write_header(w->name, w->mode, size, w->mtime, w->link ? w->spool : std::string());
    w->header_done = true;
    w->declared = size;
    return put(w->state, h.data(), h.size());
}

int64_t member_write(FSFile* f, const void* buf, size_t n) {
    MemberWriter* w = mw(f);
    if (w->failed) {
        errno = EIO;
        return -1;
    }
    if (!w->header_done && w->declared < 0) {
        w->spool.append(static_cast<const char*>(buf), n);
        f->written = true;
        return static_cast<int64_t>(n);
    }
    if (!w->header_done && !put_header(w, w->declared)) {
        w->failed = true;
        return -1;
    }
    if (w->written + static_cast<int64_t>(n) > w->declared) {
        errno = EFBIG; // more data than the header announced
        return -1;
    }
    if (!put(w->state, buf, n)) {
        w->failed = true;
        errno = EIO;
        return -1;
    }
    w->written += static_cast<int64_t>(n);
    f->written = true;
    return static_cast<int64_t>(n);
}

int member_set_length(FSFile* f, int64_t length) {
    MemberWriter* w = mw(f);
    if (w->header_done || !w->spool.empty() || length < 0) {
        errno = EINVAL;
        return -1;
    }
    w->declared = length;
    return 0;
}

int member_close(FSFile* f) {
    if (--f->refs > 0) return 0;
    MemberWriter* w = mw(f);
    int result = w->failed ? -1 : 0;
    if (result == 0 && w->link) {
        if (w->spool.empty() || !put_header(w, 0)) {
            errno = w->spool.empty() ? EINVAL : EIO;
            result = -1;
        }
    } else if (result == 0) {
        if (!w->header_done) {
            const int64_t size = w->declared >= 0 ? w->declared : static_cast<int64_t>(w->spool.size());
            if (!put_header(w, size) || !put(w->state, w->spool.data(), w->spool.size())) result = -1;
            w->written = static_cast<int64_t>(w->spool.size());
        }
        if (result == 0 && w->written < w->declared) {
            // The source gave less than it announced: fill up so that the archive stays whole,
            // and report the member as failed.
            const std::string zeros(static_cast<size_t>(w->declared - w->written), '\0');
            put(w->state, zeros.data(), zeros.size());
            errno = EIO;
            result = -1;
        }
        const std::string pad(tar::padding(w->declared), '\0');
        if (!put(w->state, pad.data(), pad.size()) && result == 0) result = -1;
    }
    w->state->open_member = nullptr;
    delete w;
    f->state = nullptr;
    file_free(f);
    return result;
}

int64_t member_tell(FSFile* f) {
    MemberWriter* w = mw(f);
    return w->header_done ? w->written : static_cast<int64_t>(w->spool.size());
}

int member_stat(FSFile* f, FSEntry* out) {
    MemberWriter* w = mw(f);
    *out = FSEntry{};
    out->unix_layout = true;
    out->mode = w->mode;
    out->mtime = w->mtime;
    out->size = member_tell(f);
    out->name = w->name;
    return 0;
}

int member_error(FSFile* f) {
    return mw(f)->failed ? EIO : 0;
}

const FSFileOps kWriterOps = {.close = member_close,
                              .read = container_write_only_read,
                              .write = member_write,
                              .seek = container_write_only_seek,
                              .tell = member_tell,
                              .stat = member_stat,
                              .set_length = member_set_length,
                              .path = container_file_path,
                              .error = member_error};

int TarState::finish() {
    if (!writing || !out) return 0;
    const std::string end(2 * tar::kBlock, '\0');
    const bool ok = out->write(end.data(), end.size()) == end.size() && out->flush();
    out.reset();
    if (!ok) errno = channel.error() ? channel.error() : EIO;
    return ok ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------
// Class operations

FSDriver* tar_mount_file(FSFile* file) {
    auto st = std::make_unique<TarState>(file);
    unsigned char block[tar::kBlock];
    bool ok = st->channel.read_at(0, block, sizeof block) == sizeof block;
    if (ok && !tar::header_valid(block)) {
        if (!tar::block_is_zero(block) && !tar::checksum_ok(block))
            container_diagnostic(container_callbacks(st.get()), "tar", "header has bad checksum");
        ok = false;
    }
    if (!ok) {
        container_abandon(st.get()); // the caller keeps its file
        errno = EINVAL;
        return nullptr;
    }
    return container_new(&kTarClass, file, st.release());
}

FSDriver* tar_create(FSFile* f, const std::string&) {
    auto* st = new TarState(f);
    st->writing = true;
    st->out = std::make_unique<IoCursor>(&st->channel);
    return container_new(&kTarClass, f, st);
}

FSDriver* tar_mount_path(FSRoot*, FSDriver* parent, const std::string& path, int mode,
                         const std::string& argument) {
    return container_mount_path(parent, path, mode, argument, tar_mount_file, tar_create);
}

int tar_stat(FSDriver* d, const std::string& path, FSEntry* out) {
    if (state_of<TarState>(d)->writing) {
        // Nothing of an archive being written can be looked at but its root.
        if (!container_member_name(path).empty()) {
            errno = ENOENT;
            return -1;
        }
        if (out) *out = FSEntryTree::implicit_folder(true);
        return 0;
    }
    return container_tree_stat(d, path, out);
}

FSDir* tar_open_dir(FSDriver* d, const std::string& path) {
    if (state_of<TarState>(d)->writing) {
        errno = EACCES;
        return nullptr;
    }
    return container_tree_open_dir(d, path);
}

int tar_make_dir(FSDriver* d, const std::string& path, int64_t time) {
    auto* st = state_of<TarState>(d);
    const std::string name = container_member_name(path);
    if (!st->writing || name.empty()) {
        errno = st->writing ? EINVAL : EROFS;
        return -1;
    }
    if (st->open_member) {
        errno = EBUSY;
        return -1;
    }
    const std::string h =
        tar::write_header(name, kModeDirectory | 0755, 0, time == kTimeAllOnes ? std::time(nullptr) : time);
    return put(st, h.data(), h.size()) ? 0 : -1;
}

// No data checksums: what can be checked is the headers (their checksums and fields, which the
// listing checks) and that every member's data lies inside the archive.
int tar_test(FSDriver* d, FSTestReport* report) {
    auto* st = state_of<TarState>(d);
    if (st->writing) return kTestSound;
    FSTestReport own;
    if (!report) report = &own;
    const FSEntryTree* t = container_tree(d);
    if (!t) {
        report->add_damaged("", EIO);
        return kTestDamaged;
    }
    const int64_t size = st->channel.size();
    for (int32_t n = 0; n < static_cast<int32_t>(t->size()); ++n) {
        const FSEntry& e = t->node(n).entry;
        const int64_t data = t->tag(n);
        if (e.is_directory() || (e.mode & kModeTypeMask) != kModeRegular) continue;
        if (data == kUnreadable)
            report->add_untested(t->path_of(n), ENOTSUP, "old GNU sparse member");
        else if (data >= 0 && size >= 0 && e.size > size - data)
            report->add_damaged(t->path_of(n), EIO, "archive ends inside the member's data");
    }
    if (!t->damage().empty()) report->add_damaged("", EIO, t->damage());
    return report->answer();
}

FSFile* tar_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* entry) {
    auto* st = state_of<TarState>(d);
    if (!st->writing) {
        const FSEntryTree* t = nullptr;
        const int32_t n = container_tree_file(d, path, mode, &t);
        if (n < 0) return nullptr;
        const FSEntry& e = t->node(n).entry;
        if (t->tag(n) == kUnreadable || t->tag(n) == kMissingTarget) {
            errno = t->tag(n) == kUnreadable ? ENOTSUP : ENOENT;
            return nullptr;
        }
        if (t->tag(n) == kLinkText) {
            const std::string& text = st->link_texts[n];
            return member_file_new(d, path, e, text_stream(text), static_cast<int64_t>(text.size()));
        }
        return member_file_new(d, path, e, segment_stream(&st->channel, t->tag(n), e.size), e.size);
    }
    if (!(mode & (kOpenWrite | kOpenCreate))) {
        errno = EACCES;
        return nullptr;
    }
    if (st->open_member) {
        errno = EBUSY;
        return nullptr;
    }
    const std::string name = container_member_name(path);
    if (name.empty()) {
        errno = EINVAL;
        return nullptr;
    }
    auto* w = new MemberWriter;
    w->state = st;
    w->name = name;
    w->mtime = std::time(nullptr);
    if (entry) {
        const FSEntry u = convert_entry(*entry, true);
        w->link = u.is_symlink();
        if (w->link)
            w->mode = kModeSymlink | 0777;
        else if (u.mode & 07777)
            w->mode = kModeRegular | (u.mode & 07777);
        if (u.mtime != 0) w->mtime = u.mtime;
        if (u.size > 0 && !w->link) w->declared = u.size; // an empty source is spooled: nothing to hold
    }
    FSFile* f = file_new(d, &kWriterOps, path);
    f->state = w;
    st->open_member = f;
    driver_notify_change(d, path);
    return f;
}

} // namespace

const FSDriverClass kTarClass = {
    .capabilities = kCapContainer | kCapStreamWriter | kCapFolders,
    .name = "tar",
    .extension = "tar",
    .separator = '/',
    .unix_mode = true,
    .container_state = true,
    .mount_path = tar_mount_path,
    .release = container_release,
    .mount_file = tar_mount_file,
    .unmount = container_unmount,
    .type_name = container_type_name,
    .is_read_only = kStubOne,
    .test = tar_test,
    .make_dir = tar_make_dir,
    .rename = container_rename_fail,
    .remove = container_remove_fail,
    .stat = tar_stat,
    .set_attr = nullptr,
    .info_lines = container_no_lines,
    .set_time = container_read_only_fail,
    .open_dir = tar_open_dir,
    .volume_label = container_no_label,
    .free_space = container_free_space,
    .extract_all = container_extract_all,
    .open_file = tar_open_file,
};

namespace {
constexpr FSType kTarTypes[] = {kTypeTar};
} // namespace

const FSFormat kTarFormat = {
    .cls = &kTarClass,
    .setting_key = "tar",
    .enabled_by_default = true,
    .probe = FSProbe::kFirst, // tar has no magic bytes at a fixed place
    .types = kTarTypes,
};

} // namespace tp::fs
