// ftp:// paths in tpfs: the login (the path's password, ~/.netrc, a question on the terminal,
// anonymous), the connection settings from the environment and the protocol dialogue.
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "cli/tpfs.h"
#include "fs/ftp.h"

namespace tp::cli {

namespace {

// An unset variable reads as the empty string, which every caller here treats as not given.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The login and password ~/.netrc gives for `host` (the "default" entry when no machine
// matches), for `user` when one is named.
bool netrc_login(const std::string& host, std::string* user, std::string* password) {
    std::string home = env("HOME");
    if (home.empty()) return false;
    std::ifstream in(home + "/.netrc");
    struct Entry {
        std::string machine, login, password; // machine "" for "default"
    };
    std::vector<Entry> entries;
    std::string word;
    // Reads whitespace-separated words. "machine" or "default" opens an entry, and "machine" takes
    // the next word as its host. "login" and "password" fill the newest entry, while words before
    // the first entry and any other words are ignored.
    while (in >> word) {
        if (word == "machine" || word == "default") {
            entries.push_back({});
            if (word == "machine") in >> entries.back().machine;
        } else if (!entries.empty() && word == "login") {
            in >> entries.back().login;
        } else if (!entries.empty() && word == "password") {
            in >> entries.back().password;
        }
    }
    // Two passes are made: entries for the host first, then the default entry. An entry needs a
    // password, and when a user was named its login must match. With no user named, the first
    // match also sets the user, so host h with "machine h login a password p" gives a and p.
    for (const char* wanted : {host.c_str(), ""}) {
        for (const Entry& e : entries) {
            if (e.machine != wanted || e.password.empty() || (!user->empty() && e.login != *user)) continue;
            if (user->empty()) *user = e.login;
            *password = e.password;
            return true;
        }
    }
    return false;
}

// Asks for a password on the terminal without echo.
bool ask_password(const fs::FtpSite& site, std::string* password) {
    if (!isatty(STDIN_FILENO)) return false;
    std::fprintf(stderr, "Password for %s@%s: ", site.user.c_str(), site.host.c_str());
    std::fflush(stderr);
    termios old{};
    // Echo is turned off only when the terminal settings could be read, and it is restored from
    // that same copy. TCSAFLUSH also drops input typed before the prompt.
    bool restore = tcgetattr(STDIN_FILENO, &old) == 0;
    if (restore) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    if (restore) tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // A newline is printed because the Enter key was not echoed.
    std::fputc('\n', stderr);
    *password = line;
    // End of input with nothing typed gives no password, but an empty line still counts as an
    // answer.
    return c != EOF || !line.empty();
}

int ftp_login(fs::FtpSite* site, void*) {
    // Any value other than off or require, including none at all, selects auto.
    std::string tls = env("TPFS_FTP_TLS");
    if (strcasecmp(tls.c_str(), "off") == 0)
        site->tls = fs::kFtpTlsOff;
    else if (strcasecmp(tls.c_str(), "require") == 0)
        site->tls = fs::kFtpTlsRequire;
    else
        site->tls = fs::kFtpTlsAuto;
    site->ca_file = env("TPFS_FTP_CAFILE");
    // A missing, zero, negative or unreadable timeout leaves the site's own timeout unchanged.
    if (int t = std::atoi(env("TPFS_FTP_TIMEOUT").c_str()); t > 0) site->timeout = t;
    std::string active = env("TPFS_FTP_ACTIVE");
    // The connection is passive unless TPFS_FTP_ACTIVE is set to something other than 0.
    site->passive = active.empty() || active == "0";
    if (!site->password.empty()) return 1;
    // An anonymous login is cleared so that ~/.netrc may supply both the login and the password.
    std::string user = site->user == "anonymous" ? std::string() : site->user;
    std::string password;
    if (netrc_login(site->host, &user, &password)) {
        site->user = user;
        site->password = password;
        return 1;
    }
    // Only a named user is asked for a password at the terminal.
    if (site->user != "anonymous" && ask_password(*site, &site->password)) return 1;
    return 1; // anonymous, or a user without a password
}

int ftp_trust(const fs::FtpSite& site, const fs::FtpCertificate& cert, void*) {
    std::fprintf(stderr,
                 "tpfs: %s:%d: the certificate is not vouched for by the system's authorities\n"
                 "  subject: %s\n  issuer: %s\n  valid: %s to %s\n  SHA-256: %s\n",
                 site.host.c_str(), site.port, cert.subject.c_str(), cert.issuer.c_str(), cert.not_before.c_str(),
                 cert.not_after.c_str(), cert.sha256.c_str());
    // Without a terminal there is nobody to ask, so the certificate is refused.
    if (!isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "tpfs: refused (give TPFS_FTP_CAFILE to trust it)\n");
        return fs::kFtpTrustRefuse;
    }
    std::fprintf(stderr, "Accept it for this connection? [y/N] ");
    std::fflush(stderr);
    int c = std::fgetc(stdin);
    // Only an answer starting with y or Y accepts the certificate, and only for this connection.
    return c == 'y' || c == 'Y' ? fs::kFtpTrustOnce : fs::kFtpTrustRefuse;
}

FILE* g_log = nullptr;
void (*g_other_diagnostic)(const char*, const std::string&, void*) = nullptr;

// What goes wrong on a server (its name and the cause) is always shown; the other classes'
// findings go where they went before.
void diagnostic(const char* class_name, const std::string& text, void* user) {
    if (std::strcmp(class_name, "ftp") == 0)
        std::fprintf(stderr, "tpfs: ftp: %s\n", text.c_str());
    else if (g_other_diagnostic)
        g_other_diagnostic(class_name, text, user);
}

void ftp_log(const std::string& line, void*) {
    std::fprintf(g_log, "%s\n", line.c_str());
    std::fflush(g_log);
}

} // namespace

void setup_ftp(Tpfs& t) {
    t.root.callbacks.ftp_login = ftp_login;
    t.root.callbacks.ftp_trust = ftp_trust;
    // The earlier diagnostic callback is kept so that other classes' findings still reach it; it
    // is kept only if it was installed before this call.
    g_other_diagnostic = t.root.callbacks.diagnostic;
    t.root.callbacks.diagnostic = diagnostic;
    std::string log = env("TPFS_FTP_LOG");
    if (log.empty() || log == "0") return;
    // A file that cannot be opened for appending leaves the protocol dialogue unlogged.
    g_log = log == "1" || log == "-" ? stderr : std::fopen(log.c_str(), "a");
    if (g_log) t.root.callbacks.ftp_log = ftp_log;
}

} // namespace tp::cli
