// The class "ftp": a folder tree on an FTP server as a file system, over libcurl.
//
// A driver is one control connection (kept open between operations and closed with QUIT when the
// last reference goes). It is a root driver, mounted by resolution from a path
// "ftp://[user@]host[:port]/folder": paths inside it are absolute on the server. While a driver
// for a site is mounted in a root, resolving another path on that site reuses it.
//
// Listings: FEAT once per connection; MLSD when the server lists MLST, else "LIST -a", and plain
// LIST when that is refused. A stat answers from the latest listing of the parent folder (listing
// it when there is none); anything changed through the driver drops the listings it touches.
// Names a server gives that cannot be a file name here ("/", NUL, CR, LF, "." and "..") are left
// out with a note through the diagnostic callback.
//
// One operation at a time: while a file is open for a transfer, other operations fail with EBUSY.
// Failures set errno and tell the server and the cause through the diagnostic callback
// ("ftp", "host:port: cause").
#pragma once

#include <cstdint>
#include <string>

#include "fs/fs.h"

namespace tp::fs {

enum : int { kFtpTlsOff = 0, kFtpTlsAuto = 1, kFtpTlsRequire = 2 };

// How to reach one site: what a path names, completed by the login callback.
struct FtpSite {
    std::string host;
    int port = 21;
    std::string user;     // empty: "ftp"
    std::string password; // never logged, shown or put in a path
    bool passive = true;
    int tls = kFtpTlsAuto; // kFtpTlsOff, kFtpTlsAuto (explicit TLS when offered), kFtpTlsRequire
    // The SHA-256 pin ("sha256//BASE64") of a server key accepted without the system CAs' word.
    std::string tls_pin;
    std::string ca_file; // extra CA certificates (PEM); empty: the system's
    int timeout = 120;   // seconds: connecting, each reply, and a data connection without data
};

// A certificate the system CAs do not vouch for, as the trust callback sees it.
struct FtpCertificate {
    std::string host;
    std::string subject, issuer;
    std::string not_before, not_after;
    std::string sha256;     // of the certificate, hex with colons
    std::string public_pin; // "sha256//BASE64" of the public key: what a pin stores
};

enum : int { kFtpTrustRefuse = 0, kFtpTrustOnce = 1, kFtpTrustPin = 2 };

// Splits "ftp://[user@]host[:port][/folder]" (user and folder %-decoded). Answers false for
// anything else. `folder` gets the absolute folder ("/" at least).
bool ftp_parse_url(const std::string& url, FtpSite* site, std::string* folder);

// "ftp://host/folder" as panes show a place (no user, no port 21, no password).
std::string ftp_display_path(const FtpSite& site, const std::string& folder);

// Mounts a driver on `site` as given (no login callback): connects and logs in at once. The
// program's connect window uses it and hands the driver to a pane. Answers nullptr (errno set)
// when the connection fails; the cause went to the diagnostic callback.
FSDriver* ftp_connect(FSRoot* root, const FtpSite& site);

// The site an ftp driver is connected to (nullptr for other drivers).
const FtpSite* ftp_site_of(const FSDriver* d);

// The text of the link at `path` as the listing gave it ("" when it gave none).
int ftp_read_link(FSDriver* d, const std::string& path, std::string* text);

bool is_ftp(const FSDriver* d);

} // namespace tp::fs
