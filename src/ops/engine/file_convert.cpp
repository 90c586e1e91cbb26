/*
 * Carries out the file tools that write a converted copy beside a file. convert_file stats the
 * source and hands a backup to copy_file. For the other tools it streams the source through a
 * buffer into a CArrayWriter, Base64Encoder or Base64Decoder, writing each piece's text to the new
 * file as it comes. The writers' finish steps add the tail. On any failure both files are closed
 * and the partial target is removed, and errno keeps the first error.
 */
#include "ops/engine/file_convert.h"

#include <cstdio>
#include <memory>

#include "fs/driver_calls.h"
#include "ops/engine/base64.h"

namespace tp::ops {

using namespace tp::fs;

const char* conversion_extension(Conversion kind) {
    switch (kind) {
    case Conversion::Backup:
        return ".bak";
    case Conversion::CArray:
        return ".c";
    case Conversion::ToBase64:
        return ".base64";
    case Conversion::FromBase64:
        return ".bin";
    }
    // Reached only for a value outside the four named kinds.
    return "";
}

std::string c_array_name(const std::string& file_name) {
    std::string name = file_name;
    for (char& c : name)
        if (c == '.' || c == '-' || c == '+' || c == '&') c = '_';
    return name;
}

void CArrayWriter::begin(std::string* out) const {
    out->append("static const unsigned char ").append(name_).append("[] = {\n");
}

// Every value after the first is preceded by ", ", and every sixteenth also by a line break, so
// values 0 to 15 share a line and value 16 starts the next. count_ carries across calls, which
// keeps the layout continuous over pieces.
void CArrayWriter::add(const void* data, size_t n, std::string* out) {
    static const char kDigits[] = "0123456789abcdef";
    const auto* p = static_cast<const unsigned char*>(data);
    // Each value takes at most six characters ("0x61, "), plus one break for every sixteen values.
    out->reserve(out->size() + n * 6 + n / 16 + 2);
    for (size_t i = 0; i < n; ++i, ++count_) {
        if (count_ > 0) {
            out->append(", ");
            if (count_ % 16 == 0) out->push_back('\n');
        }
        char v[4] = {'0', 'x', kDigits[p[i] >> 4], kDigits[p[i] & 15]};
        out->append(v, 4);
    }
}

void CArrayWriter::finish(std::string* out) const {
    if (count_ > 0) out->push_back('\n');
    out->append("};\n");
}

namespace {

std::string base_name(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// Writes everything of `text` or fails with errno set.
bool write_all(FSFile* out, const std::string& text) {
    if (text.empty()) return true;
    errno = 0;
    if (out->ops->write(out, text.data(), text.size()) == static_cast<int64_t>(text.size())) return true;
    if (errno == 0) errno = EIO;
    return false;
}

} // namespace

int convert_file(FSDriver* d, const std::string& path, Conversion kind, size_t buffer_size, std::string* new_path) {
    std::string target = path + conversion_extension(kind);
    if (new_path) *new_path = target;
    FSEntry src;
    if (driver_stat(d, path, &src) != 0) return -1;
    if (src.is_directory()) {
        errno = EISDIR;
        return -1;
    }
    if (kind == Conversion::Backup) {
        FSCopyParams params;
        params.buffer_size = buffer_size;
        // copy_file answers 1 when the copy was made; anything else counts as failure.
        if (copy_file(d, d, target, path, nullptr, &params) == 1) return 0;
        return -1;
    }
    FSFile* in = driver_open_file(d, path, kOpenRead, nullptr);
    if (!in) return -1;
    // The new file is opened with the source's entry data, renamed and with size 0, so it takes
    // the source's other fields such as its times.
    FSEntry rec = src;
    rec.name = base_name(target);
    rec.size = 0;
    FSFile* out = driver_open_file(d, target, kOpenNew, &rec);
    if (!out) {
        int saved = errno;
        file_close(&in);
        errno = saved;
        return -1;
    }
    size_t size = buffer_size ? buffer_size : 512 * 1024;
    std::unique_ptr<char[]> buf(new char[size]);
    std::string text;
    CArrayWriter c_array(c_array_name(base_name(path)));
    Base64Encoder encoder;
    Base64Decoder decoder;
    bool ok = true;
    if (kind == Conversion::CArray) c_array.begin(&text);
    while (ok) {
        int64_t n = in->ops->read(in, buf.get(), size);
        if (n < 0) {
            ok = false;
            break;
        }
        // Once the decoder has met its padding, the rest of the source is not read.
        if (n == 0 || (kind == Conversion::FromBase64 && decoder.done())) break;
        switch (kind) {
        case Conversion::CArray:
            c_array.add(buf.get(), static_cast<size_t>(n), &text);
            break;
        case Conversion::ToBase64:
            encoder.add(buf.get(), static_cast<size_t>(n), &text);
            break;
        default:
            decoder.add(buf.get(), static_cast<size_t>(n), &text);
            break;
        }
        ok = write_all(out, text);
        text.clear();
    }
    if (ok) {
        if (kind == Conversion::CArray) c_array.finish(&text);
        if (kind == Conversion::ToBase64) encoder.finish(&text);
        if (kind == Conversion::FromBase64 && !decoder.finish(&text)) {
            errno = EINVAL;
            ok = false;
        }
        ok = ok && write_all(out, text);
    }
    // errno is saved before closing so that a close cannot overwrite the first failure's code; a
    // failed close of the output still fails a run that had succeeded so far.
    int saved = errno;
    file_close(&in);
    if (file_close(&out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        driver_remove(d, target);
        errno = saved;
        return -1;
    }
    return 0;
}

} // namespace tp::ops
