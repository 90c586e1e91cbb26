/*
 * Computes a CRC32 through zlib or an MD5 through OpenSSL's EVP interface in one pass over a file,
 * reading fixed chunks from its start, and renders the result as lower-case hex. Failures report
 * through errno: ENOTSUP when MD5 cannot be set up, EIO when a digest step fails, ECANCELED when
 * the progress callback asks to stop.
 */
#include "ops/engine/checksum.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <memory>

namespace tp::ops {

using namespace tp::fs;

const char* checksum_name(ChecksumKind kind) {
    return kind == ChecksumKind::Crc32 ? "CRC32" : "MD5";
}

namespace {

std::string hex_of(const unsigned char* bytes, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

struct DigestFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

} // namespace

int checksum_file(FSFile* file, ChecksumKind kind, std::string* hex, bool (*progress)(int64_t, void*),
                  void* user) {
    // Seeks to the start first, so a file that has already been read from still gives the checksum
    // of all of it.
    if (file->ops->seek(file, 0, kSeekSet) != 0) return -1;
    std::unique_ptr<char[]> buf(new char[kChecksumChunk]);
    uLong crc = crc32(0L, Z_NULL, 0);
    // Stays empty for CRC32; its presence selects MD5 in the loop, and the deleter frees the
    // context on every return.
    std::unique_ptr<EVP_MD_CTX, DigestFree> md;
    if (kind == ChecksumKind::Md5) {
        md.reset(EVP_MD_CTX_new());
        if (!md || EVP_DigestInit_ex(md.get(), EVP_md5(), nullptr) != 1) {
            errno = ENOTSUP;
            return -1;
        }
    }
    int64_t done = 0;
    while (true) {
        int64_t n = file->ops->read(file, buf.get(), kChecksumChunk);
        if (n < 0) return -1;
        if (n == 0) break;
        if (md) {
            if (EVP_DigestUpdate(md.get(), buf.get(), static_cast<size_t>(n)) != 1) {
                errno = EIO;
                return -1;
            }
        } else {
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buf.get()), static_cast<z_size_t>(n));
        }
        done += n;
        if (progress && !progress(done, user)) {
            errno = ECANCELED;
            return -1;
        }
    }
    if (md) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (EVP_DigestFinal_ex(md.get(), digest, &len) != 1) {
            errno = EIO;
            return -1;
        }
        *hex = hex_of(digest, len);
    } else {
        // Writes the CRC most significant byte first, so 0x1A2B3C4D reads "1a2b3c4d" whatever the
        // memory order.
        unsigned char be[4] = {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                               static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
        *hex = hex_of(be, 4);
    }
    return 0;
}

std::string checksum_line(const std::string& name, const std::string& hex) {
    return name + ": " + hex + "\r\n";
}

} // namespace tp::ops
