/*
 * Derives a 32-byte key from the FTP master password with Argon2id and checks it against a stored
 * verifier. It seals and opens the store's values with XChaCha20-Poly1305, binding each value to
 * its key path. Values of the old ZIP-cipher form are still read. FtpMasterKey has a private
 * constructor, so open() is the only way to get one. open() fills three things that later calls
 * share: the locked buffer (the key, then the password bytes for old values), the salt, and the
 * cost. seal(), unseal() and verifier() only read that state.
 */
#include "net/engine/ftp_secret.h"

#include <sodium.h>
#include <wx/strconv.h>
#include <wx/string.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tp::engine {

namespace {

// Values that begin with this are the new form; unseal() reads any other value with the old
// cipher.
constexpr const char* kPrefix = "$tp2$";
constexpr const char* kVerifierPrefix = "$tp2$argon2id$v=19$";
// A sealed box is laid out as the nonce, then the ciphertext, then the tag, so a valid box is
// never shorter than kNonceSize + kTagSize.
constexpr size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// The verifier's associated data. Site values are sealed under their own store paths, so a
// verifier box cannot be opened as a site value, and a site value cannot stand in for the
// verifier.
constexpr const char* kVerifierPath = "FTP/Password";

// sodium_init() runs only once, through the function-local static; a negative result makes every
// later open() return nullptr with Damaged.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The encoded length counts a terminating NUL, so the string is cut back at strlen; for example, 3
// bytes give a buffer of 5 and a result of 4 characters.
std::string to_base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Decoded data is never longer than its Base64 text, so a buffer of text.size() is enough. No
// characters are ignored, so whitespace or any other invalid character makes this return false,
// and *bytes is left untouched.
bool from_base64(const std::string& text, std::string* bytes) {
    std::string out(text.size(), '\0');
    size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    out.resize(len);
    *bytes = out;
    return true;
}

// Turns UTF-8 into UTF-16LE bytes, which is the byte form that both ciphers encrypt; for example,
// "ab" becomes 4 bytes.
std::string utf16le_of(const std::string& utf8) {
    wxString s = wxString::FromUTF8(utf8.data(), utf8.size());
    wxCharBuffer b = s.mb_str(wxMBConvUTF16LE());
    return std::string(b.data(), b.length());
}

std::string utf8_of(const std::string& utf16le) {
    wxString s(utf16le.data(), wxMBConvUTF16LE(), utf16le.size());
    wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// ---- the traditional PKWARE ZIP stream cipher
const std::array<uint32_t, 256>& crc_table() {
    // The table is built once, by the lambda, on the first call: entry n is byte n run through 8
    // shift-and-xor rounds.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// The old cipher's state is three 32-bit keys. The constructor feeds the password through
// update(). Both directions then call update() with each plaintext byte, which keeps the encipher
// and decipher streams in step.
struct ZipKeys {
    uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
    void update(unsigned char c) {
        const auto& t = crc_table();
        k0 = t[(k0 ^ c) & 0xff] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xff)) * 134775813u + 1;
        k2 = t[(k2 ^ (k1 >> 24)) & 0xff] ^ (k2 >> 8);
    }
    // The keystream byte depends only on the low 16 bits of k2.
    unsigned char stream() const {
        uint32_t temp = (k2 | 2) & 0xffff;
        return static_cast<unsigned char>((temp * (temp ^ 1)) >> 8);
    }
    explicit ZipKeys(const std::string& password) {
        for (unsigned char c : password)
            update(c);
    }
};

} // namespace

FtpMasterKey::FtpMasterKey() = default;

// sodium_free() wipes and releases the whole locked buffer, including the password copy.
FtpMasterKey::~FtpMasterKey() {
    if (secret_) sodium_free(secret_); // wipes and unlocks
}

// *result starts as Damaged, so every early return below reports Damaged unless a later step
// changes it.
std::unique_ptr<FtpMasterKey> FtpMasterKey::open(const std::string& password, const std::string& verifier,
                                                 Opened* result, Cost cost) {
    *result = Opened::Damaged;
    if (!sodium_ready()) return nullptr;
    // An empty password is refused before any memory is allocated or any hashing is done.
    if (password.empty()) {
        *result = Opened::Empty;
        return nullptr;
    }
    std::unique_ptr<FtpMasterKey> key(new FtpMasterKey);
    key->password_size_ = password.size();
    // One locked buffer holds the kKeySize key bytes first, then the password bytes; unseal()
    // passes those bytes to old_decipher() for old-form values.
    key->secret_ = static_cast<unsigned char*>(sodium_malloc(kKeySize + password.size()));
    if (!key->secret_) return nullptr;
    std::memcpy(key->secret_ + kKeySize, password.data(), password.size());
    std::string box;
    // An old verifier is any non-empty verifier without "$tp2$". Like the no-verifier case, it
    // gets a new random salt and the caller's cost. The next verifier() call therefore writes the
    // new form.
    const bool old_verifier = !verifier.empty() && verifier.rfind(kPrefix, 0) != 0;
    if (verifier.empty() || old_verifier) {
        key->salt_.resize(crypto_pwhash_SALTBYTES);
        randombytes_buf(key->salt_.data(), key->salt_.size());
        key->cost_ = cost;
    } else {
        // "$tp2$argon2id$v=19$m=KIB,t=OPS,p=1$SALT$BOX"
        if (verifier.rfind(kVerifierPrefix, 0) != 0) return nullptr;
        std::string rest = verifier.substr(std::strlen(kVerifierPrefix));
        unsigned long long m = 0, t = 0;
        int consumed = 0;
        // %n is stored only once the literal "p=1$" has matched, so consumed stays 0 when it
        // hasn't. For "m=262144,t=3,p=1$S$B", m is 262144, t is 3 and consumed is 17.
        if (std::sscanf(rest.c_str(), "m=%llu,t=%llu,p=1$%n", &m, &t, &consumed) != 2 || consumed == 0) return nullptr;
        rest = rest.substr(static_cast<size_t>(consumed));
        size_t dollar = rest.find('$');
        // The salt is the text before the first "$" after the parameters, and it must decode to
        // exactly crypto_pwhash_SALTBYTES. Everything after that "$" is the box.
        if (dollar == std::string::npos || !from_base64(rest.substr(0, dollar), &key->salt_) ||
            key->salt_.size() != crypto_pwhash_SALTBYTES || !from_base64(rest.substr(dollar + 1), &box))
            return nullptr;
        if (m < 8 || m > (uint64_t{1} << 22) || t < 1 || t > 64) return nullptr; // at most 4 GiB, 64 passes
        key->cost_ = {t, m};
    }
    // mem_kib is turned into bytes; the default 262144 KiB is 268435456 bytes. If hashing fails,
    // for example because that much memory can't be had, the result is Damaged.
    if (crypto_pwhash(key->secret_, kKeySize, password.data(), password.size(),
                      reinterpret_cast<const unsigned char*>(key->salt_.data()), key->cost_.ops,
                      static_cast<size_t>(key->cost_.mem_kib) * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        *result = Opened::Damaged;
        return nullptr;
    }
    if (old_verifier) {
        // The old check: the deciphered verifier begins with the password.
        std::string text;
        // The old verifier is deciphered with the typed password, and the text must begin with
        // that password for open() to go on.
        if (!old_decipher(verifier, password, &text) || text.rfind(password, 0) != 0) {
            *result = Opened::Wrong;
            return nullptr;
        }
    } else if (!verifier.empty()) {
        // A box too short to hold a nonce and a tag is Damaged.
        if (box.size() < kNonceSize + kTagSize) return nullptr;
        std::string plain(box.size() - kNonceSize - kTagSize, '\0');
        // The nonce is the first kNonceSize bytes of the box. Only the tag check matters here: a
        // wrong password fails it and gives Wrong. The decrypted timestamp is not used.
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                reinterpret_cast<unsigned char*>(plain.data()), nullptr, nullptr,
                reinterpret_cast<const unsigned char*>(box.data()) + kNonceSize, box.size() - kNonceSize,
                reinterpret_cast<const unsigned char*>(kVerifierPath), std::strlen(kVerifierPath),
                reinterpret_cast<const unsigned char*>(box.data()), key->secret_) != 0) {
            *result = Opened::Wrong;
            return nullptr;
        }
    }
    *result = Opened::Ok;
    return key;
}

// A fresh random nonce is drawn on each call, so sealing the same text twice gives different
// values. The key path is the associated data, so the value opens only under that same path.
std::string FtpMasterKey::seal(const std::string& text, const std::string& key_path) const {
    std::string plain = utf16le_of(text);
    std::string box(kNonceSize + plain.size() + kTagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(out, kNonceSize);
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + kNonceSize, nullptr, reinterpret_cast<const unsigned char*>(plain.data()),
                                               plain.size(), reinterpret_cast<const unsigned char*>(key_path.data()),
                                               key_path.size(), nullptr, out, secret_);
    // The UTF-16 copy of the text is wiped before it is freed.
    sodium_memzero(plain.data(), plain.size());
    return kPrefix + to_base64(box);
}

// The old form carries no tag, so this returns true whenever its Base64 decodes, whatever the
// password.
bool FtpMasterKey::unseal(const std::string& value, const std::string& key_path, std::string* text) const {
    if (value.rfind(kPrefix, 0) != 0)
        return old_decipher(value, std::string(reinterpret_cast<const char*>(secret_) + kKeySize, password_size_), text);
    std::string box;
    // "$tp2$" is removed before decoding; anything that isn't Base64, or is shorter than a nonce
    // plus a tag, makes this return false.
    if (!from_base64(value.substr(std::strlen(kPrefix)), &box) || box.size() < kNonceSize + kTagSize) return false;
    std::string plain(box.size() - kNonceSize - kTagSize, '\0');
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), nullptr, nullptr,
            reinterpret_cast<const unsigned char*>(box.data()) + kNonceSize, box.size() - kNonceSize,
            reinterpret_cast<const unsigned char*>(key_path.data()), key_path.size(),
            reinterpret_cast<const unsigned char*>(box.data()), secret_) != 0)
        return false;
    *text = utf8_of(plain);
    // The plaintext buffer is wiped after it has been converted to UTF-8.
    sodium_memzero(plain.data(), plain.size());
    return true;
}

// The creation time is sealed as decimal text under kVerifierPath. Its box reuses seal()'s output
// without the "$tp2$" prefix, after the cost and the salt. With the default cost this gives
// "$tp2$argon2id$v=19$m=262144,t=3,p=1$SALT$BOX".
std::string FtpMasterKey::verifier(int64_t created) const {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%lld", static_cast<long long>(created));
    std::string sealed = seal(stamp, kVerifierPath);
    return std::string(kVerifierPrefix) + "m=" + std::to_string(cost_.mem_kib) + ",t=" + std::to_string(cost_.ops) +
           ",p=1$" + to_base64(salt_) + "$" + sealed.substr(std::strlen(kPrefix));
}

// Each UTF-16LE byte is XORed with the keystream, and then the keys take in the plaintext byte.
std::string FtpMasterKey::old_encipher(const std::string& text, const std::string& password) {
    std::string bytes = utf16le_of(text);
    ZipKeys keys(password);
    for (char& c : bytes) {
        auto p = static_cast<unsigned char>(c);
        c = static_cast<char>(p ^ keys.stream());
        keys.update(p);
    }
    return to_base64(bytes);
}

// The plaintext byte is recovered first, because update() needs it. An odd trailing byte is then
// dropped, and trailing zero UTF-16 units are stripped; for example, the bytes 61 00 00 00 become
// 61 00, which is "a".
bool FtpMasterKey::old_decipher(const std::string& value, const std::string& password, std::string* text) {
    std::string bytes;
    if (!from_base64(value, &bytes)) return false;
    ZipKeys keys(password);
    for (char& c : bytes) {
        auto p = static_cast<unsigned char>(static_cast<unsigned char>(c) ^ keys.stream());
        keys.update(p);
        c = static_cast<char>(p);
    }
    if (bytes.size() % 2) bytes.pop_back();
    while (bytes.size() >= 2 && bytes[bytes.size() - 1] == 0 && bytes[bytes.size() - 2] == 0)
        bytes.resize(bytes.size() - 2);
    *text = utf8_of(bytes);
    return true;
}

} // namespace tp::engine
