// info, test and detect: questions about a driver or a file's content.
#include <cerrno>
#include <cstdio>

#include "cli/tpfs.h"
#include "fs/containers/detect.h"
#include "fs/host.h"

namespace tp::cli {

using namespace tp::fs;

namespace {

bool one_operand(const std::vector<std::string>& args, std::vector<std::string>* operands) {
    std::string letters;
    std::vector<std::string> longs;
    if (!parse_options(args, "", {}, &letters, &longs, operands) || operands->size() != 1) {
        std::fprintf(stderr, "usage: tpfs %s PATH\n", args[0].c_str());
        return false;
    }
    return true;
}

} // namespace

int cmd_info(Tpfs& t, const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    if (!one_operand(args, &operands)) return kExitUsage;
    Place p;
    if (find_place_or_report(t, operands[0], PlaceKind::Container, &p) != 0) return kExitFailure;
    FSDriver* d = p.loc.driver;
    std::printf("class: %s\n", d->cls->name);
    std::printf("path: %s\n", full_path(d, "", '/').c_str());
    std::printf("read-only: %s\n", d->cls->is_read_only && d->cls->is_read_only(d) ? "yes" : "no");
    std::string label;
    int rc = is_host(d)             ? host_volume_label(d, p.inner(), &label)
             : d->cls->volume_label ? d->cls->volume_label(d, &label)
                                    : -1;
    if (rc == 0) std::printf("label: %s\n", label.c_str());
    uint64_t total = 0, free = 0, extra1 = 0, extra2 = 0;
    rc = is_host(d)           ? host_free_space(d, p.inner(), &total, &free)
         : d->cls->free_space ? d->cls->free_space(d, &total, &free, &extra1, &extra2)
                              : -1;
    if (rc == 0)
        std::printf("total bytes: %llu\nfree bytes: %llu\n", (unsigned long long)total,
                    (unsigned long long)free);
    std::vector<std::string> lines;
    if (d->cls->info_lines && d->cls->info_lines(d, &lines) == 0) {
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
    }
    return kExitOk;
}

int cmd_test(Tpfs& t, const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    if (!one_operand(args, &operands)) return kExitUsage;
    Place p;
    if (find_place_or_report(t, operands[0], PlaceKind::Container, &p) != 0) return kExitFailure;
    FSDriver* d = p.loc.driver;
    bool sound = d->cls->test && d->cls->test(d) > 0;
    std::printf("%s: %s\n", full_path(d, "", '/').c_str(), sound ? "ok" : "damaged");
    return sound ? kExitOk : kExitFailure;
}

int cmd_detect(Tpfs& t, const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    if (!one_operand(args, &operands)) return kExitUsage;
    Place p;
    if (find_place_or_report(t, operands[0], PlaceKind::Existing, &p) != 0) return kExitFailure;
    FSDriver* d = p.loc.driver;
    FSFile* f = p.is_folder() ? nullptr : d->cls->open_file(d, p.inner(), kOpenProbe, nullptr);
    if (!f) {
        report(operands[0], p.is_folder() ? EISDIR : errno);
        return kExitFailure;
    }
    FSType type = detect(f, *t.reg);
    file_close(&f);
    std::printf("%d\n", static_cast<int>(type));
    return kExitOk;
}

} // namespace tp::cli
