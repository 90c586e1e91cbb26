/*
 * Fetches the certificate an FTP server presents, without logging in. It opens a plain TCP
 * connection, reads the greeting, asks AUTH TLS, then runs an OpenSSL handshake and describes the
 * peer certificate as text. connect_to picks the first address that connects, and read_reply
 * parses the server's numbered replies. The name, time and base64 helpers turn OpenSSL objects
 * into strings. Sockets, contexts and certificates are held by owners that release them on every
 * return, so each early failure only sets errno and, where known, the cause text.
 */
#include "fs/ftp_tls_probe.h"

#include <netdb.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace tp::fs {

namespace {

// Owns one descriptor; -1 means none, so a failed connect leaves nothing to close.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

int connect_to(const FtpSite& site, std::string* cause) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // getaddrinfo reports through its own return code rather than errno, so a fixed errno is set
    // for callers.
    if (getaddrinfo(site.host.c_str(), std::to_string(site.port).c_str(), &hints, &list) != 0) {
        *cause = "cannot resolve the host name";
        errno = EHOSTUNREACH;
        return -1;
    }
    int fd = -1;
    // Tries each resolved address in turn and stops at the first that connects; fd stays -1 when
    // none does.
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // The same timeout, 120 seconds when the site gives none, bounds every later send and
        // recv, so a silent server makes read_reply fail instead of hang.
        timeval tv{site.timeout > 0 ? site.timeout : 120, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(list);
    if (fd < 0) {
        *cause = "cannot connect";
        errno = ECONNREFUSED;
    }
    return fd;
}

// Reads one reply (all its lines) and answers its code, or -1. Replies longer than 64 KiB fail.
int read_reply(int fd) {
    std::string line, code;
    size_t total = 0;
    char c;
    // Counts bytes across the whole reply: after 65536 without an ending line the reply is
    // refused.
    while (total++ < 65536) {
        if (recv(fd, &c, 1, 0) != 1) return -1;
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        // A line ends the reply when it starts with a digit, has a space fourth and carries the
        // code of the first line. Example: "220-Welcome", "hello", "220 Ready" takes 220 from the
        // first line, passes the second and answers 220 at the third; a single "331 Password"
        // answers at once. The carriage return left in line does not disturb atoi.
        if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) && line[3] == ' ' &&
            (code.empty() || line.compare(0, 3, code) == 0))
            return std::atoi(line.c_str());
        if (code.empty() && line.size() >= 4 && line[3] == '-') code = line.substr(0, 3);
        if (code.empty()) return -1; // no code: not an FTP server
        line.clear();
    }
    return -1;
}

std::string name_text(X509_NAME* name) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253);
    char* data = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer without a terminating NUL, so the length
    // is copied into the string before the BIO is freed.
    long len = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(len));
}

std::string time_text(const ASN1_TIME* t) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    ASN1_TIME_print(bio.get(), t);
    char* data = nullptr;
    long len = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(len));
}

std::string base64(const unsigned char* data, size_t len) {
    // Room for 4 characters per 3 input bytes, rounded up, plus the NUL EVP_EncodeBlock writes; a
    // 32-byte digest gets 45, then is resized to the 44 characters it returns.
    std::string out(4 * ((len + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(len));
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace

int ftp_probe_certificate(const FtpSite& site, FtpCertificate* out, std::string* cause) {
    // Declared before the SSL owners, so it is destroyed after them and the descriptor stays open
    // until SSL_free is done with it.
    Fd sock;
    sock.fd = connect_to(site, cause);
    if (sock.fd < 0) return -1;
    const char auth[] = "AUTH TLS\r\n";
    // The greeting must be a 2xx reply and AUTH TLS must be accepted with 234 before any TLS bytes
    // go out. sizeof auth - 1 leaves out the terminating NUL, and MSG_NOSIGNAL turns a closed peer
    // into an error instead of SIGPIPE.
    if (read_reply(sock.fd) / 100 != 2 || send(sock.fd, auth, sizeof auth - 1, MSG_NOSIGNAL) < 0 ||
        read_reply(sock.fd) != 234) {
        *cause = "the server does not offer TLS";
        errno = EPROTO;
        return -1;
    }
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(ctx ? SSL_new(ctx.get()) : nullptr, SSL_free);
    if (!ssl) {
        errno = ENOMEM;
        return -1;
    }
    SSL_set_fd(ssl.get(), sock.fd);
    // Sends the host name as SNI so a server holding several certificates shows the one for this
    // site.
    SSL_set_tlsext_host_name(ssl.get(), site.host.c_str());
    if (SSL_connect(ssl.get()) != 1) {
        *cause = "the TLS handshake failed";
        errno = EPROTO;
        return -1;
    }
    // SSL_get1_peer_certificate hands over its own reference, which X509_free releases.
    std::unique_ptr<X509, decltype(&X509_free)> cert(SSL_get1_peer_certificate(ssl.get()), X509_free);
    if (!cert) {
        *cause = "the server shows no certificate";
        errno = EPROTO;
        return -1;
    }
    out->host = site.host;
    out->subject = name_text(X509_get_subject_name(cert.get()));
    out->issuer = name_text(X509_get_issuer_name(cert.get()));
    out->not_before = time_text(X509_get0_notBefore(cert.get()));
    out->not_after = time_text(X509_get0_notAfter(cert.get()));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int md_len = 0;
    X509_digest(cert.get(), EVP_sha256(), md, &md_len);
    out->sha256.clear();
    static const char* const kHex = "0123456789ABCDEF";
    // Upper-case hex pairs joined by colons: 32 SHA-256 bytes give 95 characters, with a byte 0xAB
    // becoming "AB".
    for (unsigned int i = 0; i < md_len; ++i) {
        if (i) out->sha256.push_back(':');
        out->sha256.push_back(kHex[md[i] >> 4]);
        out->sha256.push_back(kHex[md[i] & 15]);
    }
    // The pin is the SHA-256 of the public key (its DER form), as libcurl checks it.
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_PUBKEY allocates der itself; it is freed with OPENSSL_free once
    // digested.
    int der_len = i2d_PUBKEY(X509_get0_pubkey(cert.get()), &der);
    if (der_len <= 0) {
        errno = EPROTO;
        return -1;
    }
    EVP_Digest(der, static_cast<size_t>(der_len), md, &md_len, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    out->public_pin = "sha256//" + base64(md, md_len);
    // The shutdown result is not checked: the certificate is already described.
    SSL_shutdown(ssl.get());
    return 0;
}

} // namespace tp::fs
