#include "fs/containers/detect.h"

#include "fs/cpm/amsdos.h"

#include <cstring>
#include <vector>

namespace tp::fs {

namespace {

struct Signature {
    int class_id;
    FSType type;
    int64_t offset;
    const char* magic; // its length is its string length
};

// Tested in this order; the offset-0 rows in the first pass, the others in the second.
const Signature kSignatures[] = {
    {kClassDsk, kTypeDsk, 0, "MV - CPC"},
    {kClassDsk, kTypeDsk, 0, "EXTENDED"},
    {kClassZip, kTypeZip, 0, "PK"},
    {kClassArj, kTypeArj, 0, "\x60\xEA"},
    {kClassGzip, kTypeGzip, 0, "\x1F\x8B"},
    {kClassBzip, kTypeBzip2, 0, "BZh"},
    {kClassIso, kTypeIso, 0x8001, "CD001"},
    {kClassCab, kTypeCab, 0, "MSCF"},
    {kClassRar, kTypeRar, 0, "Rar!"},
    {kClassWinss, kTypeCompound, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"},
};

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

// A signature row is tested when its class is registered. The compound-file row also serves the
// msi class: installer databases are compound files, and they open as folders (through msi) when
// winss is off, as it is by default.
bool row_active(const Signature& s, const FSRegistry& reg) {
    return reg.contains(s.class_id) || (s.type == kTypeCompound && reg.contains(kClassMsi));
}

// Mounts the file with the class and undoes the mount at once.
bool trial_mount(FSFile* f, int class_id, const FSRegistry& reg) {
    if (!reg.contains(class_id)) return false;
    const FSDriverClass* cls = registry_row(class_id).cls;
    if (!cls->mount_file || !cls->unmount || !cls->release) return false;
    if (f->ops->seek(f, 0, kSeekSet) != 0) return false;
    FSDriver* d = cls->mount_file(f);
    if (!d) return false;
    cls->unmount(d); // hands our reference on the file back
    cls->release(&d);
    return true;
}

// The two signature passes: the offset-0 rows on the first 8 bytes, then the others.
int signature_steps(FSFile* f, const FSRegistry& reg) {
    unsigned char head[8];
    if (read_at(f, 0, head, sizeof head) == sizeof head) {
        for (const Signature& s : kSignatures) {
            if (s.offset != 0 || !row_active(s, reg)) continue;
            if (std::memcmp(head, s.magic, std::strlen(s.magic)) == 0) return s.type;
        }
    }
    for (const Signature& s : kSignatures) {
        if (s.offset == 0 || !row_active(s, reg)) continue;
        const size_t n = std::strlen(s.magic);
        unsigned char buf[16];
        if (read_at(f, s.offset, buf, n) == n && std::memcmp(buf, s.magic, n) == 0) return s.type;
    }
    return kTypeUnknown;
}

FSType detect_steps(FSFile* f, const FSRegistry& reg) {
    if (trial_mount(f, kClassTar, reg)) return kTypeTar;

    int type = signature_steps(f, reg);
    if (type == kTypeUnknown && trial_mount(f, kClassWcx, reg)) {
        unsigned char mz[2];
        return read_at(f, 0, mz, 2) == 2 && mz[0] == 'M' && mz[1] == 'Z' ? kTypePluginMz : kTypePlugin;
    }
    if (type == kTypeCompound) {
        if (trial_mount(f, kClassMsi, reg)) return kTypeMsi;
        if (reg.contains(kClassWinss)) return kTypeCompound;
        type = kTypeUnknown; // a compound file that no registered class opens
    }

    bool go_on = true;
    if (type == kTypeZip && !trial_mount(f, kClassZip, reg)) {
        type = kTypeUnknown;
        go_on = false;
    }
    if (type != kTypeUnknown) return static_cast<FSType>(type);

    if (go_on) {
        unsigned char header[128];
        if (read_at(f, 0, header, sizeof header) == sizeof header) {
            const int t = cpm::amsdos_header_type(header, sizeof header);
            if (t == 0 || t == 1) return kTypeAmsdosBasic;
            if (t == 2) return kTypeAmsdosBinary;
        }
        std::vector<unsigned char> rom(16384);
        if (read_at(f, 0, rom.data(), rom.size()) == rom.size() && is_rom_header(rom.data(), rom.size()))
            return kTypeRom;
        if (trial_mount(f, kClassArj, reg)) return kTypeArjTrial;
        if (trial_mount(f, kClassRar, reg)) return kTypeRarTrial;
        if (trial_mount(f, kClassZip, reg)) return kTypeZipTrial;
    }

    unsigned char start[28];
    const size_t n = read_at(f, 0, start, sizeof start);
    if (n == sizeof start) {
        const uint32_t le = start[0] | start[1] << 8 | start[2] << 16 | uint32_t(start[3]) << 24;
        const uint32_t be = start[3] | start[2] << 8 | start[1] << 16 | uint32_t(start[0]) << 24;
        if (le == 0x950412DE || be == 0x950412DE) return kTypeMessageCatalog;
    }
    if (n >= 2 && start[0] == 'M' && start[1] == 'Z') return kTypeExecutable;
    return kTypeUnknown;
}

} // namespace

FSType detect(FSFile* file, const FSRegistry& reg) {
    file->ops->seek(file, 0, kSeekSet);
    const FSType t = detect_steps(file, reg);
    file->ops->seek(file, 0, kSeekSet);
    return t;
}

FSType signature_type(FSFile* file, const FSRegistry& reg) {
    const int t = signature_steps(file, reg);
    file->ops->seek(file, 0, kSeekSet);
    return static_cast<FSType>(t);
}

int class_of_type(int type) {
    static const int kClasses[] = {kClassZip, kClassZip, kClassArj, kClassArj, kClassGzip, kClassBzip,
                                   kClassIso, kClassTar, kClassDsk, kClassCab, kClassMsi,  kClassWinss,
                                   kClassWcx, kClassWcx, kClassRar, kClassRar};
    return type >= 0 && type <= kTypeRarTrial ? kClasses[type] : kClassNone;
}

bool is_rom_header(const unsigned char* d, size_t size) {
    if (size < 16384) return false;
    const unsigned word = d[4] | d[5] << 8;
    if (word < 0xC006) return false;
    if (d[0] == 0x01 && d[1] == 0x89 && d[2] == 0x7F && d[3] == 0xED) return false;
    const unsigned high = d[0] >> 4, low = d[0] & 0x0F;
    return (high == 0x0 || high == 0x8) && low <= 2;
}

} // namespace tp::fs
