// viewer_probe: the hex viewer's and the quick view's code paths without windows, for
// bench/hex.sh.
//   viewer_probe last-page PATH ROWS [MAX_READ]
//       opens PATH (any path of the layer) as the hex view does and shows its last page
//       (Ctrl+End); prints the bytes read; exits 1 when more than MAX_READ bytes were read
//   viewer_probe up PATH ROWS COUNT
//       Ctrl+End, then COUNT times Up, each showing the page; exits 1 when a line fails
//   viewer_probe count PATH [FILES FOLDERS BYTES]
//       the quick view's folder count; prints "FILES FOLDERS BYTES"; exits 1 when the count is
//       not complete or differs from the numbers given
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fs/driver_calls.h"
#include "fs/fs.h"
#include "viewers/engine/folder_counter.h"
#include "viewers/engine/hex_lines.h"
#include "viewers/engine/hex_scroll.h"

namespace {

using namespace tp;

int usage() {
    std::fputs("usage: viewer_probe last-page PATH ROWS [MAX_READ] | up PATH ROWS COUNT | "
               "count PATH [FILES FOLDERS BYTES]\n",
               stderr);
    return 2;
}

// The file a path names, opened for reading through `root` as a pane opens the file under its
// cursor: in the folder that holds it, without probing the file itself as a container.
fs::FSFile* open_path(fs::FSRoot* root, const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        errno = EINVAL;
        return nullptr;
    }
    fs::FSResolved r;
    if (fs::resolve(root, path.substr(0, slash + 1), fs::registry(), &r) != 0) return nullptr;
    fs::FSFile* f = nullptr;
    if (r.file_name.empty())
        f = fs::driver_open_file(r.location.driver, r.location.folder + (r.location.folder.empty() ? "" : "/") +
                                                         path.substr(slash + 1),
                                 fs::kOpenRead);
    else
        errno = ENOTDIR;
    fs::location_release(&r.location);
    return f;
}

// Shows the page at the scroll's first line; false when a line could not be read.
bool show_page(viewers::HexLines& lines, const viewers::HexScroll& scroll) {
    std::string text;
    for (uint64_t i = scroll.top(); i < scroll.top() + scroll.page() && i < lines.line_count(); ++i)
        if (!lines.line(i, &text) || text.empty()) return false;
    return true;
}

int view(const std::string& command, const std::string& path, uint64_t rows, uint64_t count) {
    fs::FSRoot root;
    if (fs::root_init(&root) != 0) return 1;
    fs::FSFile* f = open_path(&root, path);
    if (!f) {
        std::fprintf(stderr, "viewer_probe: %s: %s\n", path.c_str(), std::strerror(errno));
        fs::root_release(&root);
        return 1;
    }
    int status = 0;
    {
        viewers::HexLines lines(viewers::file_hex_source(f, true));
        viewers::HexScroll scroll;
        scroll.set_page(rows);
        scroll.set_lines(lines.line_count());
        scroll.end();
        bool ok = show_page(lines, scroll);
        if (command == "up") {
            for (uint64_t i = 0; ok && i < count; ++i) {
                scroll.scroll_by(-1);
                ok = show_page(lines, scroll);
            }
        }
        std::printf("lines %llu, read %llu bytes\n", static_cast<unsigned long long>(lines.line_count()),
                    static_cast<unsigned long long>(lines.bytes_read()));
        if (!ok) {
            std::fprintf(stderr, "viewer_probe: %s: a line could not be read: %s\n", path.c_str(),
                         std::strerror(lines.error() ? lines.error() : EIO));
            status = 1;
        } else if (command == "last-page" && count != 0 && lines.bytes_read() > count) {
            std::fprintf(stderr, "viewer_probe: read %llu bytes, more than %llu\n",
                         static_cast<unsigned long long>(lines.bytes_read()), static_cast<unsigned long long>(count));
            status = 1;
        }
    }
    fs::root_release(&root);
    return status;
}

int count(int argc, char** argv) {
    const viewers::FolderCounter::Result r = viewers::FolderCounter::count(argv[2], fs::registry(), "");
    std::printf("%lld %lld %lld\n", static_cast<long long>(r.count.files), static_cast<long long>(r.count.folders),
                static_cast<long long>(r.count.bytes));
    if (!r.complete) {
        std::fprintf(stderr, "viewer_probe: %s: %s\n", argv[2], std::strerror(r.error));
        return 1;
    }
    if (argc == 6 && (r.count.files != std::atoll(argv[3]) || r.count.folders != std::atoll(argv[4]) ||
                      r.count.bytes != std::atoll(argv[5]))) {
        std::fprintf(stderr, "viewer_probe: counted %lld %lld %lld, find says %s %s %s\n",
                     static_cast<long long>(r.count.files), static_cast<long long>(r.count.folders),
                     static_cast<long long>(r.count.bytes), argv[3], argv[4], argv[5]);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "count" && (argc == 3 || argc == 6)) return count(argc, argv);
    if (command == "last-page" && (argc == 4 || argc == 5))
        return view(command, argv[2], std::strtoull(argv[3], nullptr, 10),
                    argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 0);
    if (command == "up" && argc == 5)
        return view(command, argv[2], std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10));
    return usage();
}
