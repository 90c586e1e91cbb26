// The text viewer's logic for the benchmarks (bench/viewers.sh):
//   text_viewer_bench find FILE WORD   reads FILE as the viewer does (whole, decoded), finds WORD
//                                      without case from the start and prints its line number;
//   text_viewer_bench candidates FILE  collects the view candidates of FILE and prints how many
//                                      bytes that read (exit 1 above 1 MiB).
#include <wx/init.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/options.h"
#include "fs/classes.h"
#include "fs/dp_file_system.h"
#include "fs/fs_handles.h"
#include "viewers/engine/text_codec.h"
#include "viewers/engine/text_search.h"
#include "viewers/engine/viewer_candidates.h"

using namespace tp::viewers;

namespace {

// The path is split at its last slash: "a.txt" opens "a.txt" in ".", "/a" opens "a" in "/", and
// "d/e.txt" opens "e.txt" in "d"; with no slash, npos + 1 wraps to 0, so the whole path is the
// name.
std::unique_ptr<CFSInputStream> open(tp::fs::FSRoot& root, const std::string& path) {
    const size_t slash = path.rfind('/');
    tp::fs::CDPFileSystem location;
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (!location.open(&root, folder)) return nullptr;
    auto in = std::make_unique<CFSInputStream>(location.open_file(path.substr(slash + 1), tp::fs::kOpenRead));
    // A stream that failed to open yields null, as a folder that failed to open does.
    return in->IsOk() ? std::move(in) : nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: text_viewer_bench find FILE WORD | candidates FILE\n");
        return 2;
    }
    wxInitializer wx;
    tp::fs::FSRoot root;
    if (tp::fs::root_init(&root) != 0) return 1;
    // The file is opened before the subcommand is checked, so an unknown subcommand on a readable
    // file still exits 2 below.
    auto in = open(root, argv[2]);
    if (!in) {
        std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    if (std::strcmp(argv[1], "find") == 0 && argc == 4) {
        std::string bytes;
        // A negative length is clamped to 0 before reserving.
        bytes.reserve(static_cast<size_t>(std::max<wxFileOffset>(in->GetLength(), 0)) + 1);
        char buffer[1 << 16];
        while (true) {
            in->Read(buffer, sizeof buffer);
            // Reading stops at the first read that returns no bytes.
            if (in->LastRead() == 0) break;
            bytes.append(buffer, in->LastRead());
        }
        const DecodedText text = decode_text(bytes, has_utf16_mark(bytes));
        // The raw bytes are freed before the search, so only the decoded text stays in memory.
        std::string().swap(bytes);
        const std::wstring_view all(text.text.wc_str(), text.text.length());
        const auto hit = find_text(all, wxString::FromUTF8(argv[3]).ToStdWstring(), {}, {true, false, false});
        if (!hit) return 1;
        size_t line = 1;
        for (size_t i = 0; i < hit->hit.from; ++i)
            line += all[i] == '\n';
        std::printf("%zu\n", line);
        return 0;
    }
    if (std::strcmp(argv[1], "candidates") == 0) {
        CViewerRegistry registry;
        // Only the text and hex viewers are enabled for collecting candidates.
        registry.set_viewer(ViewerKind::Text, true);
        registry.set_viewer(ViewerKind::Hex, true);
        tp::engine::COptions options;
        CandidateRequest request;
        request.stream = in.get();
        request.path = request.local_path = wxString::FromUTF8(argv[2]);
        request.size = static_cast<uint64_t>(in->GetLength());
        registry.collect(request, options);
        std::printf("%llu\n", static_cast<unsigned long long>(in->BytesRead()));
        // The limit is 1 MiB (1 << 20 = 1048576 bytes); exactly that many still passes.
        return in->BytesRead() <= (1u << 20) ? 0 : 1;
    }
    return 2;
}
