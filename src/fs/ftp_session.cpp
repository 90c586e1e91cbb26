/*
 * Runs FTP operations through libcurl, one easy handle driven step by step inside a multi handle,
 * so a download or upload can be fed and drained in pieces by read and write calls. Each operation
 * first clears per-request state with reset_request, sets its options, and runs the multi loop in
 * run_until: to the end for connect, list, commands and size_of, or only until a condition holds
 * for the streaming calls. The FtpCurlCallbacks functions are the only bridge from libcurl back to
 * the session: they fill in_, pass listing lines to sink_, take upload bytes from out_ and gather
 * FEAT replies into feat_. A failure on a connection kept from an earlier operation is tried once
 * more on a new one; other failures become an errno through fail.
 */
#include "fs/ftp_session.h"

#include "fs/ftp_tls_probe.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace tp::fs {

namespace {

// data() pauses the transfer once this many unread bytes wait in in_, and read() waits for at most
// this many, so a slow reader holds about 1 MiB per session.
constexpr size_t kHighWater = 1 << 20;     // downloaded bytes held before the transfer pauses
constexpr size_t kLineMax = 64 * 1024;     // a listing line longer than this is dropped whole
constexpr long kBufferSize = 256 * 1024;   // libcurl's receive and send buffers
// The poll wait doubles on each quiet pass, 1, 2, 4 … 64 ms, and drops back to 1 ms when a socket
// had events.
constexpr int kPollMaxMs = 64;             // the longest wait between two looks at a transfer

// curl_global_init must run once per process before any handle is made; call_once keeps it to one
// run even when sessions are built on several threads at once.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The session keeps its handles as void* so its header needs no libcurl types; easy and multi cast
// them back.
CURL* easy(void* p) {
    return static_cast<CURL*>(p);
}
CURLM* multi(void* p) {
    return static_cast<CURLM*>(p);
}

// The errno a libcurl result stands for; `reply` is the server's last reply code.
int errno_of(CURLcode c, long reply) {
    switch (c) {
    case CURLE_OK: return 0;
    case CURLE_COULDNT_RESOLVE_HOST: return EHOSTUNREACH;
    case CURLE_COULDNT_CONNECT: return ECONNREFUSED;
    case CURLE_OPERATION_TIMEDOUT: return ETIMEDOUT;
    case CURLE_LOGIN_DENIED: return EACCES;
    // A 550 reply means the file is unavailable, so it reads as missing rather than forbidden.
    case CURLE_REMOTE_ACCESS_DENIED: return reply == 550 ? ENOENT : EACCES;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE: return ENOENT;
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
        // The server's reply code decides the errno for a failed quote command or STOR, e.g. 552
        // (storage exceeded) gives ENOSPC; an unlisted code gives EIO.
        return reply == 550 ? ENOENT : reply == 552 ? ENOSPC : (reply == 553 || reply == 532 || reply == 530) ? EACCES : EIO;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_CANT_GET_HOST:
    // Failures of the transport itself, on the control or the data connection, all read as a reset
    // connection.
    case CURLE_FTP_ACCEPT_TIMEOUT: return ECONNRESET;
    case CURLE_ABORTED_BY_CALLBACK: return ECONNABORTED;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return EACCES;
    case CURLE_USE_SSL_FAILED: return EPROTONOSUPPORT;
    case CURLE_OUT_OF_MEMORY: return ENOMEM;
    default: return EPROTO;
    }
}

// A dropped connection: an operation that met one on a connection kept from before is made again.
bool is_drop(int c) {
    // Only these codes let perform_retrying, begin_download and begin_upload make a second
    // attempt.
    return c == CURLE_SEND_ERROR || c == CURLE_RECV_ERROR || c == CURLE_GOT_NOTHING ||
           c == CURLE_FTP_WEIRD_SERVER_REPLY || c == CURLE_PARTIAL_FILE;
}

bool has_line_break(const std::string& s) {
    // The explicit length 3 keeps the NUL in the set; built from a plain C string it would stop
    // before it. A CR, LF or NUL in a name would split or cut the FTP command it is sent in.
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// The address of a socket's peer, as libcurl writes an IP address.
std::string peer_address(curl_socket_t fd) {
    // On failure the address is empty, and sockopt refuses a connection whose address is empty.
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (sa.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&sa)->sin_addr, text, sizeof text);
    } else if (sa.ss_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<sockaddr_in6*>(&sa)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a))
            inet_ntop(AF_INET, &a.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &a, text, sizeof text);
    }
    // For any other address family the result is empty.
    return text;
}

} // namespace

// The callbacks libcurl calls, with the session as their user data.
struct FtpCurlCallbacks {
    // libcurl's write callback. In listing mode the bytes go to listing(); otherwise they are
    // appended to in_, and read() consumes them from in_pos_.
    static size_t data(char* p, size_t size, size_t n, void* user) {
        auto* s = static_cast<FtpSession*>(user);
        size_t len = size * n;
        if (s->sink_) return listing(s, p, len);
        // Pausing keeps this chunk inside libcurl, which hands it over again once run_until
        // resumes, so no bytes are lost; paused_ tells run_until to resume on its next pass.
        if (s->in_.size() - s->in_pos_ >= kHighWater) {
            s->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        // The consumed prefix is erased once it is at least half of in_, e.g. size 1000 with
        // in_pos_ 600, so in_ stays bounded and each byte is moved only a few times on average.
        if (s->in_pos_ > 0 && s->in_pos_ * 2 >= s->in_.size()) {
            s->in_.erase(0, s->in_pos_);
            s->in_pos_ = 0;
        }
        s->in_.append(p, len);
        return len;
    }

    // Splits the listing into lines across calls: line_ holds a partial line until its LF arrives.
    // Returning 0 instead of len makes libcurl stop the transfer with a write error; sink_stopped_
    // lets finish_sync report that as ECANCELED rather than as a failure.
    static size_t listing(FtpSession* s, const char* p, size_t len) {
        for (size_t i = 0; i < len; ++i) {
            char c = p[i];
            if (c == '\n') {
                if (!s->line_.empty() && s->line_.back() == '\r') s->line_.pop_back();
                // A line that outgrew kLineMax is not passed to the sink at all, and the next line
                // starts clean after its LF.
                if (!s->line_too_long_ && !s->sink_(s->line_)) {
                    s->sink_stopped_ = true;
                    return 0;
                }
                s->line_.clear();
                s->line_too_long_ = false;
            } else if (s->line_.size() < kLineMax) {
                s->line_.push_back(c);
            } else {
                s->line_too_long_ = true;
            }
        }
        return len;
    }

    // libcurl's read callback, copying from the caller's buffer that write() set. With nothing
    // left it pauses so write() can return, unless end_upload set out_end_, where returning 0
    // tells libcurl the file is complete.
    static size_t upload(char* p, size_t size, size_t n, void* user) {
        auto* s = static_cast<FtpSession*>(user);
        size_t len = size * n;
        if (s->out_len_) {
            size_t k = std::min(len, s->out_len_);
            std::memcpy(p, s->out_, k);
            s->out_ += k;
            s->out_len_ -= k;
            return k;
        }
        if (s->out_end_) return 0;
        s->paused_ = true;
        return CURL_READFUNC_PAUSE;
    }

    // For FTP, libcurl passes the server's reply lines here. They are kept only while connect runs
    // (connected_ still false), at most 1000 of them, for connect to search the FEAT reply.
    static size_t header(char* p, size_t size, size_t n, void* user) {
        auto* s = static_cast<FtpSession*>(user);
        size_t len = size * n;
        if (!s->connected_ && s->feat_.size() < 1000) {
            std::string line(p, len);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            s->feat_.push_back(line);
        }
        return len;
    }

    // Splits libcurl's verbose output into lines, marks commands sent with "==>" and replies with
    // "<==", and hands them to the log; libcurl requires the return value 0.
    static int debug(CURL*, curl_infotype type, char* p, size_t len, void* user) {
        auto* s = static_cast<FtpSession*>(user);
        if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
        std::string text(p, len);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            if (type == CURLINFO_HEADER_OUT) {
                // The match ignores case, so the password never reaches the log whatever case the
                // command is sent in.
                if (line.size() >= 5 && strncasecmp(line.c_str(), "PASS ", 5) == 0) line = "PASS ****";
                s->log("==> " + line);
            } else if (type == CURLINFO_HEADER_IN) {
                s->log("<== " + line);
            } else {
                s->log(line);
            }
        }
        return 0;
    }

    // Active mode: the data connection the server opens must come from the control peer.
    static int sockopt(void* user, curl_socket_t fd, curlsocktype purpose) {
        // Only sockets accepted for an active-mode data connection are checked; all others pass.
        if (purpose != CURLSOCKTYPE_ACCEPT) return CURL_SOCKOPT_OK;
        auto* s = static_cast<FtpSession*>(user);
        char* control = nullptr;
        curl_easy_getinfo(easy(s->curl_), CURLINFO_PRIMARY_IP, &control);
        std::string from = peer_address(fd);
        std::string expected = control ? control : "";
        if (expected.rfind("::ffff:", 0) == 0) expected = expected.substr(7);
        // An unknown peer address counts as a mismatch. The text left in refused_ is what fail
        // reports, with ECONNREFUSED, in place of libcurl's own error.
        if (from.empty() || from != expected) {
            s->refused_ = "a data connection came from " + from + ", not from the server: refused";
            return CURL_SOCKOPT_ERROR;
        }
        return CURL_SOCKOPT_OK;
    }
};

FtpSession::FtpSession(FtpSite site, const FSCallbacks* callbacks) : site_(std::move(site)), callbacks_(callbacks) {
    global_init();
    curl_ = curl_easy_init();
    multi_ = curl_multi_init();
    CURL* c = easy(curl_);
    // A site timeout of 0 or less means 120 seconds, used for the connect, each reply, the accept
    // (in milliseconds, hence ×1000) and a transfer below 1 byte/s for that long.
    const long timeout = site_.timeout > 0 ? site_.timeout : 120;
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // An empty user name logs in anonymously as "ftp".
    curl_easy_setopt(c, CURLOPT_USERNAME, site_.user.empty() ? "ftp" : site_.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, site_.password.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, timeout * 1000);
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    // The data connection goes to the control connection's host, not to the address a PASV reply
    // names.
    curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    // "-" makes active mode offer the local address of the control connection.
    if (!site_.passive) curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, &FtpCurlCallbacks::sockopt);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, this);
    // One CWD to the whole folder path; with the leading "%2F" from url_of that path starts at the
    // server's root.
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &FtpCurlCallbacks::data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &FtpCurlCallbacks::upload);
    curl_easy_setopt(c, CURLOPT_READDATA, this);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &FtpCurlCallbacks::header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
    if (callbacks_ && callbacks_->ftp_log) {
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &FtpCurlCallbacks::debug);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    }
    // kFtpTlsOff sends in clear, kFtpTlsRequire fails without TLS, any other setting uses TLS when
    // the server offers it.
    const long tls = site_.tls == kFtpTlsOff ? CURLUSESSL_NONE : site_.tls == kFtpTlsRequire ? CURLUSESSL_ALL : CURLUSESSL_TRY;
    curl_easy_setopt(c, CURLOPT_USE_SSL, tls);
    curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    if (!site_.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, site_.ca_file.c_str());
    // A key already pinned for the site replaces the CA check from the first connection on.
    if (!site_.tls_pin.empty()) pin_key();
}

// The transfer is taken out of the multi handle first, so neither handle is cleaned up while still
// attached to the other.
FtpSession::~FtpSession() {
    abort_transfer();
    if (quote_) curl_slist_free_all(static_cast<curl_slist*>(quote_));
    // Cleaning up the multi handle closes its kept connection, with QUIT.
    if (curl_) curl_easy_cleanup(easy(curl_));
    if (multi_) curl_multi_cleanup(multi(multi_));
    // The password is overwritten with zeros before its string is freed.
    std::fill(site_.password.begin(), site_.password.end(), '\0');
}

void FtpSession::log(const std::string& line) const {
    if (callbacks_ && callbacks_->ftp_log) callbacks_->ftp_log(line, callbacks_->user);
}

std::string FtpSession::url_of(const std::string& path) const {
    std::string host = site_.host;
    // An IPv6 literal must be bracketed in a URL to keep its colons apart from the port.
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    std::string url = "ftp://" + host + ":" + std::to_string(site_.port) + "/";
    if (path.empty()) return url;
    // An absolute path: "%2F" makes libcurl change into it from the server's root.
    url += "%2F";
    size_t i = 1;
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(i, slash - i);
        char* escaped = curl_easy_escape(easy(curl_), part.c_str(), static_cast<int>(part.size()));
        url += escaped ? escaped : "";
        curl_free(escaped);
        if (slash < path.size()) url += "/";
        i = slash + 1;
    }
    return url;
}

// Every operation calls this before setting its options, so no option or buffer from the previous
// request leaks into the next. The quote list is freed here because libcurl uses it until that
// request has finished.
void FtpSession::reset_request() {
    CURL* c = easy(curl_);
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_APPEND, 0L);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(c, CURLOPT_FILETIME, 0L);
    if (quote_) {
        curl_slist_free_all(static_cast<curl_slist*>(quote_));
        quote_ = nullptr;
    }
    in_.clear();
    in_pos_ = 0;
    out_ = nullptr;
    out_len_ = 0;
    out_end_ = false;
    paused_ = false;
    finished_ = false;
    result_ = CURLE_OK;
    sink_ = nullptr;
    line_.clear();
    line_too_long_ = false;
    sink_stopped_ = false;
    error_.clear();
    refused_.clear();
}

// active_ records that the easy handle is in the multi handle, so run_until and abort_transfer
// remove it exactly once.
int FtpSession::start() {
    if (curl_multi_add_handle(multi(multi_), easy(curl_)) != CURLM_OK) return fail_with(ENOMEM, "cannot start a transfer");
    active_ = true;
    return 0;
}

// Drives the transfer until it ends or `enough` holds, and always answers 0: callers read
// finished_ and result_. A pause set by a callback is lifted only when `enough` is still false,
// i.e. once the caller has drained or supplied data.
int FtpSession::run_until(const std::function<bool()>& enough) {
    int wait_ms = 1;
    while (!finished_ && !enough()) {
        if (paused_) {
            paused_ = false;
            curl_easy_pause(easy(curl_), CURLPAUSE_CONT);
            continue;
        }
        int running = 0;
        // A failure of the multi handle itself ends the transfer, reported as out of memory.
        if (curl_multi_perform(multi(multi_), &running) != CURLM_OK) {
            finished_ = true;
            result_ = CURLE_OUT_OF_MEMORY;
        }
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(multi(multi_), &queued)) {
            if (m->msg == CURLMSG_DONE) {
                finished_ = true;
                result_ = m->data.result;
            }
        }
        if (finished_ || enough() || paused_) continue;
        // Short waits at first: between two steps of its state machine (a reply read, the data
        // connection still to open) libcurl may have no socket to wait on and no timer set.
        // A wait that saw nothing makes the next one longer, so a quiet server costs no CPU.
        int events = 0;
        curl_multi_poll(multi(multi_), nullptr, 0, wait_ms, &events);
        wait_ms = events > 0 ? 1 : std::min(wait_ms * 2, kPollMaxMs);
    }
    // The finished handle leaves the multi handle so the next start can add it again; the
    // connection stays in the multi handle's cache for reuse.
    if (finished_ && active_) {
        curl_multi_remove_handle(multi(multi_), easy(curl_));
        active_ = false;
    }
    return 0;
}

// Always answers -1 with errno set, and gives the message, prefixed with host:port, to the
// diagnostic callback.
int FtpSession::fail_with(int err, const std::string& cause) {
    error_ = site_.host + ":" + std::to_string(site_.port) + ": " + cause;
    if (callbacks_ && callbacks_->diagnostic) callbacks_->diagnostic("ftp", error_, callbacks_->user);
    errno = err;
    return -1;
}

// Turns a libcurl result into errno and a message, e.g. CURLE_QUOTE_ERROR with reply 553 gives
// EACCES and "… (reply 553)". A refused active-mode connection overrides both.
int FtpSession::fail(int code) {
    long reply = 0;
    curl_easy_getinfo(easy(curl_), CURLINFO_RESPONSE_CODE, &reply);
    if (!refused_.empty()) return fail_with(ECONNREFUSED, refused_);
    std::string cause = curl_easy_strerror(static_cast<CURLcode>(code));
    if (reply >= 400) cause += " (reply " + std::to_string(reply) + ")";
    return fail_with(errno_of(static_cast<CURLcode>(code), reply), cause);
}

// Runs the transfer to its end; a failure sets no errno except ECANCELED for a stopped sink, so
// callers still go through fail.
int FtpSession::finish_sync() {
    run_until([] { return false; });
    if (sink_stopped_) {
        errno = ECANCELED;
        return -1;
    }
    return result_ == CURLE_OK ? 0 : -1;
}

// At most two attempts. A retry needs a failing result that is_drop accepts, a session that had
// connected, and no new connection made (connects 0), i.e. the kept connection was dead; a failed
// first login is never retried.
int FtpSession::perform_retrying(const std::function<void()>& setup, long* reply_code) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        reset_request();
        setup();
        if (start() != 0) return -1;
        int r = finish_sync();
        long connects = 0;
        curl_easy_getinfo(easy(curl_), CURLINFO_NUM_CONNECTS, &connects);
        if (reply_code) curl_easy_getinfo(easy(curl_), CURLINFO_RESPONSE_CODE, reply_code);
        if (r == 0) return 0;
        if (sink_stopped_) return -1;
        // A connection kept from before that the server dropped meanwhile is made again, once.
        if (attempt == 0 && connected_ && connects == 0 && is_drop(result_)) {
            log("connection lost; connecting again");
            continue;
        }
        return fail(result_);
    }
    return -1;
}

// Logs in with a request that transfers nothing, sending FEAT first; the '*' makes libcurl ignore
// a failure of that command, so a server without FEAT still connects. Its reply lines reach feat_
// through the header callback.
int FtpSession::connect() {
    connected_ = false;
    feat_.clear();
    auto login = [&] {
        CURL* c = easy(curl_);
        curl_easy_setopt(c, CURLOPT_URL, url_of("").c_str());
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        auto* list = curl_slist_append(nullptr, "*FEAT");
        quote_ = list;
        curl_easy_setopt(c, CURLOPT_QUOTE, list);
    };
    int r = perform_retrying(login, nullptr);
    // Only a failed CA check is offered to the user, and only when no key is pinned yet and a
    // trust callback exists.
    if (r != 0 && result_ == CURLE_PEER_FAILED_VERIFICATION && site_.tls_pin.empty() && callbacks_ &&
        callbacks_->ftp_trust) {
        // The system's CAs do not vouch for the certificate: the user sees it and decides. What
        // is accepted is that very key, pinned for this connection (and kept by the callback).
        FtpCertificate cert;
        std::string cause;
        if (ftp_probe_certificate(site_, &cert, &cause) != 0) return fail_with(errno, cause);
        if (callbacks_->ftp_trust(site_, cert, callbacks_->user) == kFtpTrustRefuse)
            return fail_with(EACCES, "the server's certificate was not accepted");
        site_.tls_pin = cert.public_pin;
        pin_key();
        feat_.clear();
        r = perform_retrying(login, nullptr);
    }
    if (r != 0) {
        if (result_ == CURLE_SSL_PINNEDPUBKEYNOTMATCH)
            return fail_with(EACCES, "the server's key is not the one pinned for it: refused");
        return -1;
    }
    // Feature lines are the indented ones in the FEAT reply, e.g. " MLST type*;size*;" sets mlsd_,
    // while the unindented "211-Features:" and "211 End" are skipped.
    mlsd_ = false;
    for (const std::string& line : feat_) {
        std::string t = line;
        size_t b = t.find_first_not_of(' ');
        if (b == std::string::npos || b == 0) continue; // feature lines are indented
        t = t.substr(b);
        if (t.size() >= 4 && strncasecmp(t.c_str(), "MLST", 4) == 0) mlsd_ = true;
    }
    feat_.clear();
    connected_ = true;
    return 0;
}

// Must be called after site_.tls_pin is set; with CA and host checks off, the pinned key is the
// only check on the server.
void FtpSession::pin_key() {
    // A pinned key stands in for the CAs' word: the key itself is checked on every connection.
    CURL* c = easy(curl_);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(c, CURLOPT_PINNEDPUBLICKEY, site_.tls_pin.c_str());
}

// The trailing '/' makes libcurl treat the URL as a folder. "LIST -a" is tried first; plain LIST
// follows only when the server rejected the command itself with 500, 501 or 502. MLSD gets a
// single try.
int FtpSession::list(const std::string& folder, bool mlsd, const LineSink& sink) {
    if (has_line_break(folder)) return fail_with(EINVAL, "a name with a line break cannot be sent");
    std::string dir = folder.empty() || folder == "/" ? "/" : folder + "/";
    static const char* const kPlain[] = {"LIST -a", "LIST"};
    for (const char* request : kPlain) {
        const char* cmd = mlsd ? "MLSD" : request;
        long reply = 0;
        int r = perform_retrying(
            [&] {
                CURL* c = easy(curl_);
                curl_easy_setopt(c, CURLOPT_URL, url_of(dir).c_str());
                curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, cmd);
                sink_ = sink;
            },
            &reply);
        if (r == 0) {
            // The final line, when the server did not end it with a line break, is still in line_
            // after the transfer.
            if (!line_.empty() && !line_too_long_) sink(line_); // a last line without its end
            return 0;
        }
        // Overrides the errno that fail set, since here the folder could not be entered.
        if (result_ == CURLE_REMOTE_ACCESS_DENIED) errno = ENOTDIR; // the folder could not be entered
        // "LIST -a" refused as a command (not for the folder): plain LIST.
        if (mlsd || result_ != CURLE_FTP_COULDNT_RETR_FILE || (reply != 500 && reply != 501 && reply != 502))
            return -1;
    }
    return -1;
}

// Every command is checked for line breaks before any is sent; they run in order as quote commands
// before a request on the root that transfers nothing.
int FtpSession::commands(const std::vector<std::string>& cmds, long* reply_code) {
    for (const std::string& c : cmds)
        if (has_line_break(c)) return fail_with(EINVAL, "a name with a line break cannot be sent");
    return perform_retrying(
        [&] {
            CURL* c = easy(curl_);
            curl_easy_setopt(c, CURLOPT_URL, url_of("").c_str());
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
            curl_slist* list = nullptr;
            for (const std::string& cmd : cmds)
                list = curl_slist_append(list, cmd.c_str());
            quote_ = list;
            curl_easy_setopt(c, CURLOPT_QUOTE, list);
        },
        reply_code);
}

// A request for the path that transfers nothing makes libcurl ask for the size; -1 both on failure
// and when the size stays unknown.
int64_t FtpSession::size_of(const std::string& path) {
    if (has_line_break(path)) return -1;
    int r = perform_retrying(
        [&] {
            CURL* c = easy(curl_);
            curl_easy_setopt(c, CURLOPT_URL, url_of(path).c_str());
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        },
        nullptr);
    if (r != 0) return -1;
    curl_off_t size = -1;
    curl_easy_getinfo(easy(curl_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return size;
}

// A nonzero offset resumes the download at that byte. Success means the transfer still runs or has
// already ended without error, e.g. for an empty file.
int FtpSession::begin_download(const std::string& path, int64_t offset) {
    if (has_line_break(path)) return fail_with(EINVAL, "a name with a line break cannot be sent");
    for (int attempt = 0; attempt < 2; ++attempt) {
        reset_request();
        CURL* c = easy(curl_);
        curl_easy_setopt(c, CURLOPT_URL, url_of(path).c_str());
        curl_easy_setopt(c, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
        if (start() != 0) return -1;
        // Until the first data or the end: a refused RETR fails the open, not the first read.
        run_until([&] { return in_.size() > in_pos_; });
        if (!finished_ || result_ == CURLE_OK) return 0;
        long connects = 0;
        curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connects);
        if (attempt == 0 && connected_ && connects == 0 && is_drop(result_)) continue;
        return fail(result_);
    }
    return -1;
}

// Waits for the smaller of count and kHighWater, e.g. count 4 MiB waits for 1 MiB, yet copies all
// bytes then unread up to count. Answers 0 at the end of the file, and a failure only once the
// buffered bytes are drained.
int64_t FtpSession::read(void* buf, size_t count) {
    // Whole buffers where the caller asks for them: fewer, larger writes on the other side.
    const size_t want = std::min(count, kHighWater);
    run_until([&] { return in_.size() - in_pos_ >= want; });
    size_t have = in_.size() - in_pos_;
    if (have == 0) {
        if (result_ != CURLE_OK) return fail(result_);
        return 0;
    }
    // in_pos_ moves forward; data() erases the consumed bytes later.
    size_t k = std::min(count, have);
    std::memcpy(buf, in_.data() + in_pos_, k);
    in_pos_ += k;
    return static_cast<int64_t>(k);
}

// The upload callback pausing for lack of data means libcurl asked for the first bytes, so the
// server accepted STOR. A transfer that ends before that counts as failed even with CURLE_OK.
int FtpSession::begin_upload(const std::string& path, bool append) {
    if (has_line_break(path)) return fail_with(EINVAL, "a name with a line break cannot be sent");
    for (int attempt = 0; attempt < 2; ++attempt) {
        reset_request();
        CURL* c = easy(curl_);
        curl_easy_setopt(c, CURLOPT_URL, url_of(path).c_str());
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_APPEND, append ? 1L : 0L);
        if (start() != 0) return -1;
        // Until the server takes data (STOR accepted) or the end.
        run_until([&] { return paused_; });
        if (!finished_) return 0;
        long connects = 0;
        curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connects);
        if (attempt == 0 && connected_ && connects == 0 && is_drop(result_)) continue;
        return fail(result_ == CURLE_OK ? CURLE_UPLOAD_FAILED : result_);
    }
    return -1;
}

// The caller's buffer is read only during this call: on failure out_len_ is cleared so the
// callback cannot reach a stale buffer later.
int64_t FtpSession::write(const void* buf, size_t count) {
    out_ = static_cast<const char*>(buf);
    out_len_ = count;
    run_until([&] { return out_len_ == 0; });
    if (out_len_ != 0 || (finished_ && result_ != CURLE_OK)) {
        out_len_ = 0;
        fail(result_ == CURLE_OK ? CURLE_UPLOAD_FAILED : result_);
        return -1;
    }
    return static_cast<int64_t>(count);
}

// The upload callback then returns 0 to end the file, and the transfer runs to the server's final
// reply, which decides success.
int FtpSession::end_upload() {
    out_end_ = true;
    run_until([] { return false; });
    return result_ == CURLE_OK ? 0 : fail(result_);
}

// Does nothing without an active transfer. Marking it finished with an aborted result makes a
// later read or write stop instead of waiting.
void FtpSession::abort_transfer() {
    if (!active_) return;
    // Taking the handle out mid-transfer closes that connection; the next operation logs in anew.
    curl_multi_remove_handle(multi(multi_), easy(curl_));
    active_ = false;
    finished_ = true;
    result_ = CURLE_ABORTED_BY_CALLBACK;
}

} // namespace tp::fs
