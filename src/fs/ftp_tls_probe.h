// The certificate an FTP server shows after AUTH TLS, fetched without logging in: what the user
// is asked to trust when the system's CAs do not vouch for it.
#pragma once

#include "fs/ftp.h"

namespace tp::fs {

// Connects to the site, asks AUTH TLS, completes the handshake without verifying and describes
// the server's certificate. Sends no user name or password. Answers 0, or -1 with errno set and
// `cause` filled.
int ftp_probe_certificate(const FtpSite& site, FtpCertificate* out, std::string* cause);

} // namespace tp::fs
