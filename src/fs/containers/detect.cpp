/*
 * Works out a file's container or content type by running the formats of a registry through fixed
 * stages, stopping at the first that answers. The stages are trial mounts that go before
 * everything else, a search for the first matching signature, and trial mounts that need no
 * signature. Then come the AMSDOS and ROM header tests and the ranked late mounts, and last the
 * message catalogue and program tests. A kMountOnly carrier that fails to mount skips the header
 * tests and late mounts. signature_type uses only the signature search, class_of_type maps a type
 * code back to the class listing it, and is_rom_header is the ROM test.
 */
#include "fs/containers/detect.h"

#include "fs/cpm/amsdos.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tp::fs {

namespace {

// Seeks first, then reads until n bytes arrive or read gives 0 or less. A failed seek answers 0,
// and a short count means end of file or an error, so callers compare the result with the size
// they asked for.
size_t read_at(FSFile* f, int64_t offset, void* buf, size_t n) {
    if (f->ops->seek(f, offset, kSeekSet) != 0) return 0;
    size_t got = 0;
    while (got < n) {
        const int64_t r = f->ops->read(f, static_cast<char*>(buf) + got, n - got);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

// The registered formats in list order.
std::vector<const FSFormat*> formats_of(const FSRegistry& reg) {
    // Classes without a class id (kClassNone) are dropped, so only classes with a registry row
    // take part.
    std::vector<const FSFormat*> out;
    out.reserve(reg.classes.size());
    for (const FSDriverClass* cls : reg.classes) {
        const int id = class_id_of(cls);
        if (id != kClassNone) out.push_back(&registry_row(id));
    }
    return out;
}

// Mounts the file with the format's class and undoes the mount at once.
bool trial_mount(FSFile* f, const FSFormat& format) {
    const FSDriverClass* cls = format.cls;
    // A class that lacks any of the three entry points cannot be tried and counts as not taking
    // the file.
    if (!cls->mount_file || !cls->unmount || !cls->release) return false;
    // Earlier stages leave the position wherever their last read ended, so each mount starts again
    // from byte 0.
    if (f->ops->seek(f, 0, kSeekSet) != 0) return false;
    FSDriver* d = cls->mount_file(f);
    if (!d) return false;
    cls->unmount(d); // hands our reference on the file back
    cls->release(&d);
    return true;
}

// Compares offset and magic contents, not addresses, so two formats listing the same magic both
// carry a signature found through either.
bool same_signature(const FSSignature& a, const FSSignature& b) {
    return a.offset == b.offset && a.magic == b.magic;
}

bool carries(const FSFormat& format, const FSSignature& s) {
    for (const FSSignature& own : format.signatures)
        if (same_signature(own, s)) return true;
    return false;
}

// The bytes read once at the start: the offset-0 signatures up to this length are compared
// with them, when the file has that many.
constexpr size_t kHead = 8;

// A longer offset-0 magic falls outside the 8 bytes read up front and is read by itself in the
// second pass.
bool in_head(const FSSignature& s) {
    return s.offset == 0 && s.magic.size() <= kHead;
}

// The first signature the file carries: the short offset-0 ones first, then the others, each
// pass over the formats in list order. nullptr when none.
const FSSignature* find_signature(FSFile* f, const std::vector<const FSFormat*>& formats) {
    unsigned char head[kHead];
    // A file shorter than 8 bytes skips this pass, and the second pass skips the short offset-0
    // signatures, so a 5-byte file matches none of them.
    if (read_at(f, 0, head, sizeof head) == sizeof head) {
        for (const FSFormat* format : formats)
            for (const FSSignature& s : format->signatures)
                if (in_head(s) && std::memcmp(head, s.magic.data(), s.magic.size()) == 0) return &s;
    }
    std::vector<unsigned char> buf;
    for (const FSFormat* format : formats)
        for (const FSSignature& s : format->signatures) {
            if (in_head(s)) continue;
            // Reused for each signature; a file that ends before offset plus length gives a short
            // read and no match.
            buf.resize(s.magic.size());
            if (read_at(f, s.offset, buf.data(), buf.size()) == buf.size() &&
                std::memcmp(buf.data(), s.magic.data(), buf.size()) == 0)
                return &s;
        }
    return nullptr;
}

// A format that lists no types answers kTypeUnknown even when it takes the file.
FSType first_type(const FSFormat& format) {
    return format.types.empty() ? kTypeUnknown : format.types.front();
}

FSType detect_steps(FSFile* f, const FSRegistry& reg) {
    const std::vector<const FSFormat*> formats = formats_of(reg);
    for (const FSFormat* format : formats)
        if (format->probe == FSProbe::kFirst && trial_mount(f, *format)) return first_type(*format);

    const FSSignature* signature = find_signature(f, formats);
    // Cleared only by a failed kMountOnly carrier; the catalogue and program tests at the end run
    // either way.
    bool late_trials = true;
    if (!signature) {
        for (const FSFormat* format : formats) {
            if (format->probe != FSProbe::kUnsigned || !trial_mount(f, *format)) continue;
            // The first kUnsigned format in list order that mounts decides, and probe_type lets it
            // choose among its own codes.
            return format->probe_type ? format->probe_type(f) : first_type(*format);
        }
    } else {
        // Every format that carries the signature, until one takes the file.
        for (const FSFormat* format : formats) {
            if (!carries(*format, *signature)) continue;
            // kEnough accepts on the signature alone; any other check needs a successful mount,
            // and a failure moves on to the next carrier.
            if (format->check == FSSignatureCheck::kEnough || trial_mount(f, *format))
                return first_type(*format);
            if (format->check == FSSignatureCheck::kMountOnly) late_trials = false;
        }
    }

    if (late_trials) {
        unsigned char header[128];
        // Any value from amsdos_header_type other than 0, 1 or 2 falls through to the ROM test.
        if (read_at(f, 0, header, sizeof header) == sizeof header) {
            const int t = cpm::amsdos_header_type(header, sizeof header);
            if (t == 0 || t == 1) return kTypeAmsdosBasic;
            if (t == 2) return kTypeAmsdosBinary;
        }
        // Files under 16384 bytes give a short read and are never taken as a ROM.
        std::vector<unsigned char> rom(16384);
        if (read_at(f, 0, rom.data(), rom.size()) == rom.size() && is_rom_header(rom.data(), rom.size()))
            return kTypeRom;
        std::vector<const FSFormat*> late;
        for (const FSFormat* format : formats)
            if (format->probe == FSProbe::kLate) late.push_back(format);
        // stable_sort keeps list order among formats of equal late_rank.
        std::stable_sort(late.begin(), late.end(),
                         [](const FSFormat* a, const FSFormat* b) { return a->late_rank < b->late_rank; });
        for (const FSFormat* format : late)
            if (trial_mount(f, *format)) return format->late_type;
    }

    unsigned char start[28];
    // The catalogue test needs all 28 bytes although it looks at the first 4; the program test
    // needs only 2, so it also runs on shorter files.
    const size_t n = read_at(f, 0, start, sizeof start);
    if (n == sizeof start) {
        // The same four bytes assembled in both byte orders, so the magic matches whichever order
        // the catalogue was written in.
        const uint32_t le = start[0] | start[1] << 8 | start[2] << 16 | uint32_t(start[3]) << 24;
        const uint32_t be = start[3] | start[2] << 8 | start[1] << 16 | uint32_t(start[0]) << 24;
        if (le == 0x950412DE || be == 0x950412DE) return kTypeMessageCatalog;
    }
    if (n >= 2 && start[0] == 'M' && start[1] == 'Z') return kTypeExecutable;
    return kTypeUnknown;
}

} // namespace

FSType detect(FSFile* file, const FSRegistry& reg) {
    // The result is not checked; every read in detect_steps seeks on its own.
    file->ops->seek(file, 0, kSeekSet);
    const FSType t = detect_steps(file, reg);
    file->ops->seek(file, 0, kSeekSet);
    return t;
}

FSType signature_type(FSFile* file, const FSRegistry& reg) {
    // The search sees only registered formats, but the walk below covers every class id, so a
    // kEnough format outside `reg` can still give the answer.
    const FSSignature* signature = find_signature(file, formats_of(reg));
    file->ops->seek(file, 0, kSeekSet);
    if (!signature) return kTypeUnknown;
    // The code the signature names alone, whether or not that format is registered itself (a
    // compound file is one, registered or not); else that of the first format carrying it.
    FSType first = kTypeUnknown;
    for (int id : class_ids()) {
        const FSFormat& format = registry_row(id);
        if (!carries(format, *signature)) continue;
        if (format.check == FSSignatureCheck::kEnough) return first_type(format);
        if (first == kTypeUnknown) first = first_type(format);
    }
    return first;
}

int class_of_type(int type) {
    // Negative codes (kTypeUnknown) never name a container.
    if (type < 0) return kClassNone;
    // The first class in class_ids() order whose format lists the code wins.
    for (int id : class_ids())
        for (FSType t : registry_row(id).types)
            if (t == type) return id;
    return kClassNone;
}

bool is_rom_header(const unsigned char* d, size_t size) {
    if (size < 16384) return false;
    // Example: bytes 4 and 5 of 00 C0 give 0xC000, below the limit, so the data is not taken as a
    // ROM header.
    const unsigned word = d[4] | d[5] << 8;
    if (word < 0xC006) return false;
    if (d[0] == 0x01 && d[1] == 0x89 && d[2] == 0x7F && d[3] == 0xED) return false;
    // Example: a first byte of 0x81 has high nibble 8 and low nibble 1 and passes; 0x43 fails on
    // its high nibble.
    const unsigned high = d[0] >> 4, low = d[0] & 0x0F;
    return (high == 0x0 || high == 0x8) && low <= 2;
}

} // namespace tp::fs
