// One FTP control connection over a libcurl easy handle, driven through a multi handle of its
// own: the connection stays in that handle's cache between operations, and transfers are pulled
// a buffer at a time (pause and resume), so a copy reads and writes as with any file.
//
// Failures answer -1 with errno set and keep a text naming the server and the cause (error()).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fs/ftp.h"

namespace tp::fs {

class FtpSession {
  public:
    // Listing lines as they arrive (without line ends); answers false to stop the listing.
    using LineSink = std::function<bool(std::string_view line)>;

    FtpSession(FtpSite site, const FSCallbacks* callbacks);
    ~FtpSession(); // QUIT
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    const FtpSite& site() const { return site_; }
    const std::string& error() const { return error_; }

    // Logs in and asks FEAT (once per connection). 0 or -1.
    int connect();
    bool has_mlsd() const { return mlsd_; }

    // Lists an absolute folder ("LIST -a", plain LIST when refused, MLSD when `mlsd`), handing
    // each line to `sink`. 0 or -1 (ENOTDIR when the server refuses to change into it).
    int list(const std::string& folder, bool mlsd, const LineSink& sink);
    // Sends commands (absolute paths in them) one after another; the first refused one fails.
    // `reply_code`, when given, receives the last reply's code.
    int commands(const std::vector<std::string>& cmds, long* reply_code = nullptr);
    // The size of a file (SIZE), -1 when the server does not tell.
    int64_t size_of(const std::string& path);

    // Transfers: one at a time.
    int begin_download(const std::string& path, int64_t offset);
    int64_t read(void* buf, size_t count); // 0 at the end, -1 on failure
    int begin_upload(const std::string& path, bool append);
    int64_t write(const void* buf, size_t count);
    int end_upload(); // the server's word on the stored file: 0 or -1
    void abort_transfer();
    bool transferring() const { return active_; }

  private:
    void* curl_ = nullptr;  // CURL*
    void* multi_ = nullptr; // CURLM*
    void* quote_ = nullptr; // curl_slist*
    FtpSite site_;
    const FSCallbacks* callbacks_;
    std::string error_;
    std::string refused_; // why a data connection was refused (active mode)
    bool mlsd_ = false;
    bool connected_ = false;

    // A transfer in progress.
    bool active_ = false;
    bool finished_ = false;
    int result_ = 0; // CURLcode
    std::string in_;  // downloaded, not yet read
    size_t in_pos_ = 0;
    const char* out_ = nullptr; // upload data waiting to be taken
    size_t out_len_ = 0;
    bool out_end_ = false;
    bool paused_ = false;
    LineSink sink_;
    std::string line_; // a listing line not yet ended
    bool line_too_long_ = false;
    bool sink_stopped_ = false;
    std::vector<std::string> feat_;

    friend struct FtpCurlCallbacks;

    std::string url_of(const std::string& path) const;
    void reset_request();
    int start();
    int run_until(const std::function<bool()>& enough);
    int finish_sync();
    int fail(int code);
    int fail_with(int err, const std::string& cause);
    void log(const std::string& line) const;
    void pin_key();
    int perform_retrying(const std::function<void()>& setup, long* reply_code);
};

} // namespace tp::fs
