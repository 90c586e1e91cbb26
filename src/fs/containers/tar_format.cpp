/*
 * Encodes and decodes 512-byte tar header records. For reading, parse_number decodes octal or
 * base-256 fields; header_valid and checksum_ok decide whether a record is accepted, parse_header
 * turns it into a Header, and apply_pax overrides that Header's name, link, size and time from pax
 * data. For writing, write_header emits optional GNU long records, then the main record from
 * one_header, which fills fields through put_number and computes the checksum last, after every
 * other byte is set.
 */
#include "fs/containers/tar_format.h"

#include <cstdio>
#include <cstring>

namespace tp::fs::tar {

namespace {

// Field offsets and widths of a header record.
constexpr size_t kName = 0, kNameLen = 100;
constexpr size_t kMode = 100, kModeLen = 8;
constexpr size_t kUid = 108, kGid = 116;
constexpr size_t kSize = 124, kSizeLen = 12;
constexpr size_t kMtime = 136, kMtimeLen = 12;
constexpr size_t kChecksum = 148, kChecksumLen = 8;
constexpr size_t kType = 156;
constexpr size_t kLink = 157, kLinkLen = 100;
constexpr size_t kMagic = 257;
constexpr size_t kPrefix = 345, kPrefixLen = 155;

// Stops at the first NUL or at the field width, so a field filled to its last byte is read whole
// without a terminator.
std::string field_text(const unsigned char* p, size_t width) {
    size_t n = 0;
    while (n < width && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

bool has_ustar_magic(const unsigned char* block) {
    return std::memcmp(block + kMagic, "ustar", 5) == 0;
}

// Octal when the value fits `width - 1` digits, else base-256 over the whole field.
void put_number(unsigned char* field, size_t width, int64_t value) {
    const int digits = static_cast<int>(width - 1);
    // The octal limit is 8^digits: for the 12-byte size field that is 1 << 33, so a size of
    // 8589934592 goes to base-256. With 21 or more digits any non-negative int64 fits, and that
    // test also avoids shifting by 63 or more.
    if (value >= 0 && (digits >= 21 || value < (int64_t{1} << (3 * digits)))) {
        char text[32];
        std::snprintf(text, sizeof text, "%0*llo", digits, static_cast<unsigned long long>(value));
        std::memcpy(field, text, static_cast<size_t>(digits));
        field[digits] = 0;
        return;
    }
    auto v = static_cast<uint64_t>(value);
    // Writes the value big-endian from the last byte down to index 1. For a negative value, ones
    // are shifted in so the sign extends. The marker byte then overwrites index 0.
    for (size_t i = width; i-- > 1;) {
        field[i] = static_cast<unsigned char>(v & 0xFF);
        v = value < 0 ? (v >> 8) | (uint64_t{0xFF} << 56) : v >> 8;
    }
    field[0] = value < 0 ? 0xFF : 0x80;
}

void put_checksum(unsigned char* block) {
    // The checksum is summed with its own field counted as eight spaces, matching what checksum_ok
    // recomputes.
    std::memset(block + kChecksum, ' ', kChecksumLen);
    unsigned sum = 0;
    for (size_t i = 0; i < kBlock; ++i)
        sum += block[i];
    char text[16];
    // A record sums to at most 512 * 255 = 130560, so seven octal digits always hold it.
    std::snprintf(text, sizeof text, "%07o", sum & 07777777);
    std::memcpy(block + kChecksum, text, 8); // seven digits and their NUL
}

std::string one_header(const std::string& name, uint32_t mode, int64_t size, int64_t mtime, char type,
                       const std::string& link = {}) {
    unsigned char block[kBlock] = {};
    // At most 99 bytes, so that the field ends in a NUL as the header check wants.
    std::memcpy(block + kName, name.data(), name.size() < kNameLen ? name.size() : kNameLen - 1);
    std::memcpy(block + kLink, link.data(), link.size() < kLinkLen ? link.size() : kLinkLen - 1);
    put_number(block + kMode, kModeLen, mode);
    put_number(block + kUid, 8, 0);
    put_number(block + kGid, 8, 0);
    put_number(block + kSize, kSizeLen, size);
    put_number(block + kMtime, kMtimeLen, mtime);
    block[kType] = static_cast<unsigned char>(type);
    put_checksum(block);
    return std::string(reinterpret_cast<const char*>(block), kBlock);
}

} // namespace

bool block_is_zero(const unsigned char* block) {
    for (size_t i = 0; i < kBlock; ++i)
        if (block[i] != 0) return false;
    return true;
}

int64_t parse_number(const unsigned char* f, size_t width) {
    // Only 0x80 and 0xFF select base-256. Any other first byte is read as octal text.
    if (f[0] == 0x80 || f[0] == 0xFF) {
        // Base-256: big-endian two's complement over the field, the marker byte's low bits included.
        const bool negative = f[0] == 0xFF;
        uint64_t v = negative ? ~uint64_t{0} : 0;
        for (size_t i = 1; i < width; ++i) {
            // A top byte already in use means one more 8-bit shift would pass 63 bits and no
            // longer fit int64_t.
            if (!negative && (v >> 55) != 0) return -1; // more than 63 bits
            v = (v << 8) | f[i];
        }
        // Every negative base-256 value is reported as -1, so callers that test for >= 0 reject
        // it.
        return negative ? -1 : static_cast<int64_t>(v);
    }
    size_t i = 0;
    while (i < width && f[i] == ' ')
        ++i;
    // A field of only spaces, or spaces followed by NUL, reads as 0. Any other non-octal start is
    // invalid.
    if (i == width || f[i] < '0' || f[i] > '7') return (i == width || f[i] == 0) ? 0 : -1;
    uint64_t v = 0;
    for (; i < width && f[i] >= '0' && f[i] <= '7'; ++i) {
        // Stops before v * 8 could overflow 64 bits.
        if ((v >> 60) != 0) return -1;
        v = v * 8 + static_cast<uint64_t>(f[i] - '0');
    }
    // Digits must end at the field end, a NUL or a space. Any other byte makes the field invalid.
    if (i < width && f[i] != 0 && f[i] != ' ') return -1;
    return static_cast<int64_t>(v);
}

bool size_valid(const unsigned char* block) {
    return parse_number(block + kSize, kSizeLen) >= 0;
}

bool header_valid(const unsigned char* block) {
    if (block[kName + kNameLen - 1] != 0 && !has_ustar_magic(block)) return false;
    const unsigned char s = block[kSize];
    if (!((s >= '0' && s <= '9') || s == ' ' || s == 0x80 || s == 0xFF)) return false;
    return checksum_ok(block);
}

bool checksum_ok(const unsigned char* block) {
    const int64_t stored = parse_number(block + kChecksum, kChecksumLen);
    if (stored < 0) return false;
    // Both sums are kept because a stored checksum equal to either one is accepted.
    int64_t sum_unsigned = 0, sum_signed = 0;
    for (size_t i = 0; i < kBlock; ++i) {
        const bool in_field = i >= kChecksum && i < kChecksum + kChecksumLen;
        const unsigned char b = in_field ? ' ' : block[i];
        sum_unsigned += b;
        sum_signed += static_cast<signed char>(b);
    }
    return stored == sum_unsigned || stored == sum_signed;
}

Header parse_header(const unsigned char* block) {
    Header h;
    h.name = field_text(block + kName, kNameLen);
    // The prefix is joined with '/' only when the ustar magic is present.
    if (has_ustar_magic(block) && block[kPrefix] != 0)
        h.name = field_text(block + kPrefix, kPrefixLen) + "/" + h.name;
    h.link_name = field_text(block + kLink, kLinkLen);
    h.size = parse_number(block + kSize, kSizeLen);
    // Invalid fields (-1) become 0 rather than failing the parse.
    if (h.size < 0) h.size = 0;
    h.mtime = parse_number(block + kMtime, kMtimeLen);
    if (h.mtime < 0) h.mtime = 0;
    const int64_t mode = parse_number(block + kMode, kModeLen);
    h.mode = mode < 0 ? 0 : static_cast<uint32_t>(mode) & 07777;
    h.type = block[kType] == 0 ? '0' : static_cast<char>(block[kType]);
    return h;
}

void apply_pax(const std::string& data, Header* h) {
    size_t pos = 0;
    while (pos < data.size()) {
        size_t len = 0, i = pos;
        // Reads the decimal record length; the bound on len stops a long digit run from growing
        // without limit.
        while (i < data.size() && data[i] >= '0' && data[i] <= '9' && len < data.size())
            len = len * 10 + static_cast<size_t>(data[i++] - '0');
        // Needs a space after the digits, a length longer than the digits themselves, and a record
        // inside the data. Example: "11 path=ab\n" gives pos 0, i 2, and an 8-byte record
        // "path=ab\n". Any failure ends the whole parse.
        if (i >= data.size() || data[i] != ' ' || len <= i - pos || len > data.size() - pos) return;
        const std::string record = data.substr(i + 1, pos + len - (i + 1)); // "key=value\n"
        pos += len;
        const size_t eq = record.find('=');
        // pos has already moved past the record, so a malformed record is skipped without stopping
        // the loop.
        if (eq == std::string::npos || record.empty() || record.back() != '\n') continue;
        const std::string key = record.substr(0, eq);
        // Drops the '=' and the trailing newline. For "path=ab\n" (size 8, eq 4) it takes two
        // bytes, "ab".
        const std::string value = record.substr(eq + 1, record.size() - eq - 2);
        if (key == "path") {
            h->name = value;
        } else if (key == "linkpath") {
            h->link_name = value;
        } else if (key == "size" || key == "mtime") {
            int64_t v = 0;
            size_t k = 0;
            // Stops before v could overflow; a digit left over after that stop fails the check
            // below.
            while (k < value.size() && value[k] >= '0' && value[k] <= '9' && v < (INT64_MAX - 9) / 10)
                v = v * 10 + (value[k++] - '0');
            // Needs at least one digit, and only a '.' may follow, so any fraction of seconds is
            // dropped.
            if (k == 0 || (k < value.size() && value[k] != '.')) continue;
            (key == "size" ? h->size : h->mtime) = v;
        }
    }
}

bool type_is_file(char type) {
    return type == '0' || type == '7';
}

bool type_is_folder(char type) {
    return type == '5' || type == 'D';
}

std::string write_header(const std::string& name, uint32_t unix_mode, int64_t size, int64_t mtime,
                         const std::string& link) {
    // The file-type bits of a Unix mode: 0x4000 is a folder and 0xA000 a symbolic link.
    const uint32_t type_bits = unix_mode & 0xF000;
    const bool folder = type_bits == 0x4000, symlink = type_bits == 0xA000;
    std::string stored = name;
    // An empty folder name becomes "/".
    if (folder && (stored.empty() || stored.back() != '/')) stored += '/';
    const uint32_t mode = unix_mode & 07777;
    std::string out;
    // GNU long records: a header named "././@LongLink" of type 'K' (the link) or 'L' (the name)
    // whose data is the text.
    auto long_record = [&](const std::string& text, char type) {
        // The stored size counts the terminating NUL.
        const std::string data = text + '\0';
        out += one_header("././@LongLink", 0, static_cast<int64_t>(data.size()), 0, type);
        out += data;
        out.append(padding(static_cast<int64_t>(data.size())), '\0');
    };
    // Order is long-link record, then long-name record, then the main header. In the main header,
    // one_header cuts the fields to 99 bytes.
    if (symlink && link.size() >= kLinkLen) long_record(link, 'K');
    if (stored.size() >= kNameLen) long_record(stored, 'L');
    // Folders and links always record size 0, whatever size is passed in.
    out += one_header(stored, mode, folder || symlink ? 0 : size, mtime, folder ? '5' : symlink ? '2' : '0',
                      symlink ? link : std::string());
    return out;
}

} // namespace tp::fs::tar
