// pane_list: reads a folder the way a pane does (listing, hidden rule, parent entry, sort) and
// prints its rows with the full list's cell texts. For bench/pane.sh.
//   pane_list [--sort name|ext|size|time|create|type|none] [--desc] [--all-orders] FOLDER
// With --all-orders the folder is read once and sorted by every order in turn; only the last
// order's rows are printed.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fs/dp_file_system.h"
#include "panes/engine/dp_doc.h"
#include "panes/engine/pane_format.h"

using namespace tp::panes;

namespace {

// Each entry maps a --sort name to its sort bit, and with --all-orders the table also sets the
// sequence in which the folder is sorted.
const std::pair<const char*, uint32_t> kOrders[] = {{"name", kSortName},     {"ext", kSortExt},
                                                    {"size", kSortSize},     {"time", kSortTime},
                                                    {"create", kSortCreate}, {"none", kSortNone}};

} // namespace

int main(int argc, char** argv) {
    // Without --sort the rows are sorted by extension.
    uint32_t order = kSortExt;
    bool descending = false, all = false;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sort" && i + 1 < argc) {
            const std::string o = argv[++i];
            // A name missing from the table leaves order at 0, which is reported as unknown.
            order = 0;
            for (const auto& [name, bit] : kOrders)
                if (o == name) order = bit;
            if (!order) {
                std::fprintf(stderr, "pane_list: unknown order %s\n", o.c_str());
                return 2;
            }
        } else if (a == "--desc") {
            descending = true;
        } else if (a == "--all-orders") {
            all = true;
        } else {
            // Any other argument becomes the folder, and a later one replaces an earlier one; a
            // --sort given last with no value also lands here.
            folder = a;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: pane_list [--sort ORDER] [--desc] [--all-orders] FOLDER\n");
        return 2;
    }
    tp::fs::FSRoot root;
    if (tp::fs::root_init(&root) != 0) return 1;
    int status = 0;
    {
        tp::fs::CDPFileSystem loc;
        CDPDoc doc;
        // Reading is skipped when the open fails, and errno from whichever step failed is printed.
        if (!loc.open(&root, folder) || !doc.read(loc.driver(), loc.folder(), {false, !loc.is_root()})) {
            std::fprintf(stderr, "pane_list: %s: %s\n", folder.c_str(), std::strerror(errno));
            status = 1;
        } else {
            std::vector<uint32_t> orders;
            if (all)
                for (const auto& kv : kOrders)
                    orders.push_back(kv.second);
            // The chosen order always comes last, so the printed rows follow it; with --all-orders
            // --sort size the folder is sorted by name, ext, size, time, create, none and then
            // size again.
            orders.push_back(order);
            for (uint32_t o : orders) {
                // The same direction bit is combined with every order in turn.
                doc.set_sort_flags(o | (descending ? kSortDescending : kSortAscending));
                doc.sort({});
            }
            CellOptions opt;
            opt.now = time(nullptr);
            std::string out;
            for (size_t row = 0; row < doc.rows(); ++row) {
                const PaneItem& item = doc.at_row(row);
                // Attribute, size and modified time are each followed by a space, and the name
                // ends the row's line.
                for (int kind : {kColAttr, kColSize, kColModified, kColName}) {
                    out += cell_text(item, kind, opt).utf8_string();
                    out += kind == kColName ? '\n' : ' ';
                }
                // Output is buffered and written once it passes 64 KiB, so a huge folder never
                // builds one giant string; the remainder goes out after the loop.
                if (out.size() > (1 << 16)) {
                    std::fwrite(out.data(), 1, out.size(), stdout);
                    out.clear();
                }
            }
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
    }
    // The root is released only after loc and doc have left their scope.
    tp::fs::root_release(&root);
    return status;
}
