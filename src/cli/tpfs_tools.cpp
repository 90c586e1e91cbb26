// touch, crc, md5, base64, unbase64 and bin2c: the file tools of the panes, for scripts.
#include <cstdio>
#include <ctime>

#include "cli/tpfs.h"
#include "fs/driver_calls.h"
#include "ops/engine/checksum.h"
#include "ops/engine/file_convert.h"

namespace tp::cli {

using namespace tp::fs;

namespace {

// "@SECONDS", "YYYY-MM-DDTHH:MM:SSZ" (UTC) or "YYYY-MM-DDTHH:MM:SS" (local time).
bool parse_time(const std::string& text, int64_t* out) {
    // "@SECONDS" is read as a decimal count of seconds, so "@86400" gives 86400.
    if (!text.empty() && text[0] == '@') {
        char* end = nullptr;
        long long v = std::strtoll(text.c_str() + 1, &end, 10);
        // This rejects a bare "@" and any trailing text, as in "@12x".
        if (!end || *end || end == text.c_str() + 1) return false;
        *out = v;
        return true;
    }
    struct tm tm = {};
    const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    // After the seconds, only nothing or exactly "Z" may follow.
    if (!rest || (*rest && std::string(rest) != "Z")) return false;
    // A tm_isdst of -1 lets mktime work out daylight saving time for a local time.
    tm.tm_isdst = -1;
    // With a trailing "Z" the fields are read as UTC through timegm. Otherwise mktime reads them
    // as local time.
    time_t t = *rest ? timegm(&tm) : mktime(&tm);
    if (t == static_cast<time_t>(-1)) return false;
    *out = t;
    return true;
}

} // namespace

int cmd_touch(Tpfs& t, const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    // Without -t, the value passed to driver_set_time is kTimeAllOnes, which iso_time treats as no
    // time.
    int64_t when = kTimeAllOnes;
    for (size_t i = 1; i < args.size(); ++i) {
        // A "-t" given as the last argument has no value, so it falls through and is taken as a
        // path.
        if (args[i] == "-t" && i + 1 < args.size()) {
            if (!parse_time(args[++i], &when)) {
                std::fprintf(stderr, "tpfs touch: bad time '%s'\n", args[i].c_str());
                return kExitUsage;
            }
        } else if (args[i] == "--") {
            operands.insert(operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else {
            operands.push_back(args[i]);
        }
    }
    if (operands.empty()) {
        std::fputs("usage: tpfs touch [-t TIME] PATH...\n", stderr);
        return kExitUsage;
    }
    // Each path is handled on its own. A failure marks the exit status but does not stop the
    // remaining paths.
    int status = kExitOk;
    for (const std::string& arg : operands) {
        Place p;
        if (find_place_or_report(t, arg, PlaceKind::Existing, &p) != 0) {
            status = kExitFailure;
            continue;
        }
        FSDriver* d = p.loc.driver;
        if (driver_set_time(d, p.inner(), when) != 0) {
            report("cannot touch '" + p.full() + "'", errno);
            status = kExitFailure;
        }
    }
    return status;
}

int cmd_checksum(Tpfs& t, const std::vector<std::string>& args) {
    // The command name decides the checksum: "md5" uses MD5, and any other name uses CRC-32.
    tp::ops::ChecksumKind kind = args[0] == "md5" ? tp::ops::ChecksumKind::Md5 : tp::ops::ChecksumKind::Crc32;
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "", {}, &letters, &longs, &operands)) return kExitUsage;
    if (operands.empty()) {
        std::fprintf(stderr, "usage: tpfs %s PATH...\n", args[0].c_str());
        return kExitUsage;
    }
    int status = kExitOk;
    for (const std::string& arg : operands) {
        Place p;
        if (find_place_or_report(t, arg, PlaceKind::Existing, &p) != 0) {
            status = kExitFailure;
            continue;
        }
        FSDriver* d = p.loc.driver;
        // A folder is never opened. It is reported below with EISDIR instead of the open's errno.
        FSFile* f = p.is_folder() ? nullptr : driver_open_file(d, p.inner(), kOpenRead, nullptr);
        std::string hex;
        if (!f || tp::ops::checksum_file(f, kind, &hex) != 0) {
            report("cannot read '" + p.full() + "'", p.is_folder() ? EISDIR : errno);
            file_close(&f);
            status = kExitFailure;
            continue;
        }
        file_close(&f);
        // A driver root has no name, so its full path is printed in its place.
        std::fputs(tp::ops::checksum_line(p.name.empty() ? p.full() : p.name, hex).c_str(), stdout);
    }
    return status;
}

int cmd_convert(Tpfs& t, const std::vector<std::string>& args) {
    // "base64" and "unbase64" choose their conversions. Any other command name, such as bin2c,
    // makes a C array.
    tp::ops::Conversion kind = args[0] == "base64"   ? tp::ops::Conversion::ToBase64
                               : args[0] == "unbase64" ? tp::ops::Conversion::FromBase64
                                                       : tp::ops::Conversion::CArray;
    std::string letters;
    std::vector<std::string> longs, operands;
    if (!parse_options(args, "", {}, &letters, &longs, &operands)) return kExitUsage;
    if (operands.empty()) {
        std::fprintf(stderr, "usage: tpfs %s PATH...\n", args[0].c_str());
        return kExitUsage;
    }
    int status = kExitOk;
    for (const std::string& arg : operands) {
        Place p;
        if (find_place_or_report(t, arg, PlaceKind::Existing, &p) != 0) {
            status = kExitFailure;
            continue;
        }
        std::string made;
        // convert_file fills made with the inner path of the file it writes. The error message
        // shows that file rather than the source.
        if (tp::ops::convert_file(p.loc.driver, p.inner(), kind, t.root.copy_buffer, &made) != 0) {
            report("cannot create '" + full_path(p.loc.driver, made, '/') + "'", errno);
            status = kExitFailure;
        }
    }
    return status;
}

} // namespace tp::cli
