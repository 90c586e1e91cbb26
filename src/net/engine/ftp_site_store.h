// The FTP site list in the settings store, group "FTP":
//   "Password"  the verifier of the master password (net/engine/ftp_secret.h)
//   "Index"     the selected site
//   "MRUList"   one letter per site in list order ("a".."z": at most 26 sites), each the subgroup
//               of that site. The store's groups ignore case ("A" is "a"), so capitals cannot
//               name 26 more.
//   <letter>/Password       the site record, sealed under the master key
//   <letter>/EnablePassive  the passive flag
//   <letter>/TLS            0 plain, 1 explicit TLS when offered, 2 TLS required
//   <letter>/TLSPin         the pinned server key ("sha256//..."), when one was accepted
// The record is five fields joined by "|": "host:port", user, password, session name, folder;
// "\" and "|" inside a field are written as "\\" and "\|". Reading splits at bars that are not
// escaped and takes the port after the last colon of the first field.
#pragma once

#include <string>
#include <vector>

#include "engine/settings_store.h"
#include "net/engine/ftp_secret.h"

namespace tp::engine {

struct FtpSiteRecord {
    std::string session; // display name (optional)
    std::string host = "ftp.";
    int port = 21;
    std::string user = "anonymous";
    std::string password = "anonymous@";
    std::string folder;
    bool passive = true;
    int tls = 1;
    std::string tls_pin;

    bool operator==(const FtpSiteRecord&) const = default;
};

inline constexpr size_t kFtpMaxSites = 26;

// The record text and back. Missing fields read as empty.
std::string ftp_record_text(const FtpSiteRecord& site);
void ftp_record_read(const std::string& text, FtpSiteRecord* site);

// Column 0 of the site list: the session name, else the host with ":port" when the port is not 21.
std::string ftp_site_title(const FtpSiteRecord& site);

// The stored verifier ("" when none is stored yet).
std::string ftp_stored_verifier(CSettingsStore& store);

// Reads the list; sites whose record does not open with `key` are left out. Answers the
// selected index (0 when none).
int ftp_load_sites(CSettingsStore& store, const FtpMasterKey& key, std::vector<FtpSiteRecord>* sites);

// Writes the list (its first 26 sites), a fresh verifier over `now`, the index and "MRUList"
// (written even when empty); the subgroups of sites no longer in the list are deleted.
void ftp_save_sites(CSettingsStore& store, const FtpMasterKey& key, const std::vector<FtpSiteRecord>& sites,
                    int index, int64_t now);

} // namespace tp::engine
