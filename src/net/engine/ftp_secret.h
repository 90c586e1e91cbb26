// The master key of the FTP site store and the stored secrets it opens.
//
// Key: Argon2id of the master password (ops 3, 256 MiB, a random salt). Stored texts are sealed
// with XChaCha20-Poly1305 (a random nonce per value, the text as UTF-16LE bytes, the value's key
// path in the store as associated data) and written as "$tp2$" + Base64(nonce + box). The
// verifier "$tp2$argon2id$v=19$m=KIB,t=OPS,p=1$SALT$BOX" holds the salt and the creation time
// sealed under the key: the right password opens it, any other fails.
//
// Values of the old form (the traditional PKWARE ZIP cipher of the UTF-16 text, keyed with the
// password bytes, in Base64) are read, never written: that cipher falls to known plaintext.
//
// The key (and the old cipher's keys) live in locked memory, wiped when the object goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tp::engine {

// The cost of a new key. Opening takes the cost the verifier names.
struct FtpKeyCost {
    uint64_t ops = 3;
    uint64_t mem_kib = 262144;
};

class FtpMasterKey {
  public:
    using Cost = FtpKeyCost;

    enum class Opened { Ok, Empty, Wrong, Damaged };

    // A key for `password` checked against the stored verifier: a new one (with a new salt) when
    // there is no verifier yet. An empty password is refused (Empty). `cost` is for a new key.
    static std::unique_ptr<FtpMasterKey> open(const std::string& password, const std::string& verifier,
                                              Opened* result, Cost cost = {});
    ~FtpMasterKey();
    FtpMasterKey(const FtpMasterKey&) = delete;
    FtpMasterKey& operator=(const FtpMasterKey&) = delete;

    // A fresh verifier over `created` (a new nonce each time; the salt stays).
    std::string verifier(int64_t created) const;
    // "$tp2$..." of a UTF-8 text, bound to the key path it is stored under.
    std::string seal(const std::string& text, const std::string& key_path) const;
    // Opens a stored value (either form) into UTF-8. False when it does not open (tampered, moved
    // to another key, another password).
    bool unseal(const std::string& value, const std::string& key_path, std::string* text) const;

    // The old cipher, for reading old stores and for the tests that make them.
    static std::string old_encipher(const std::string& text, const std::string& password);
    static bool old_decipher(const std::string& value, const std::string& password, std::string* text);

  private:
    FtpMasterKey();
    unsigned char* secret_ = nullptr; // locked: the key, then the old cipher's password
    size_t password_size_ = 0;
    std::string salt_; // raw bytes
    Cost cost_;
};

} // namespace tp::engine
