// info, test and detect: questions about a driver or a file's content.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/tpfs.h"
#include "fs/containers/detect.h"
#include "fs/driver_calls.h"
#include "fs/host.h"

namespace tp::cli {

using namespace tp::fs;

namespace {

// Parses args with no short or long options defined and succeeds only when exactly one operand is
// left. A parse failure or a wrong operand count prints a usage line naming args[0] as the
// subcommand, so args must not be empty. The parsed letters and long names are discarded.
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

// Prints the driver's class, root path and read-only state, then the label, the total and free
// bytes and the driver's own info lines, each group only when its call returns 0. Once the place
// is found, the command returns kExitOk even if those calls fail.
int cmd_info(Tpfs& t, const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    if (!one_operand(args, &operands)) return kExitUsage;
    Place p;
    if (find_place_or_report(t, operands[0], PlaceKind::Container, &p) != 0) return kExitFailure;
    FSDriver* d = p.loc.driver;
    std::printf("class: %s\n", d->cls->name);
    std::printf("path: %s\n", full_path(d, "", '/').c_str());
    std::printf("read-only: %s\n", driver_is_read_only(d) ? "yes" : "no");
    std::string label;
    // Host drivers are asked about the place's inner path; other drivers are asked about the
    // volume as a whole.
    int rc = is_host(d) ? host_volume_label(d, p.inner(), &label) : driver_volume_label(d, &label);
    if (rc == 0) std::printf("label: %s\n", label.c_str());
    uint64_t total = 0, free = 0, extra1 = 0, extra2 = 0;
    // The two extra values the driver call fills are not printed.
    rc = is_host(d) ? host_free_space(d, p.inner(), &total, &free)
                    : driver_free_space(d, &total, &free, &extra1, &extra2);
    if (rc == 0)
        std::printf("total bytes: %llu\nfree bytes: %llu\n", (unsigned long long)total,
                    (unsigned long long)free);
    std::vector<std::string> lines;
    if (driver_info_lines(d, &lines) == 0) {
        for (const std::string& line : lines)
            std::printf("%s\n", line.c_str());
    }
    return kExitOk;
}

namespace {

// A finding in words: the reader's own where it has them, else the cause.
std::string finding_text(const FSTestFinding& f) {
    if (!f.detail.empty()) return f.detail;
    switch (f.error) {
    case EACCES:
        return "encrypted, and no password was given";
    case EKEYREJECTED:
        return "encrypted, and the password does not fit";
    case ENOTSUP:
        return "a method this reader does not know";
    default:
        // An error of 0 is reported as EIO, so a finding without a cause never prints the text
        // strerror gives for no error.
        return std::strerror(f.error ? f.error : EIO);
    }
}

// A place that is no container: a file whose bytes carry an archive's signature is a damaged
// archive (it did not open), anything else is no archive at all.
int test_non_container(Tpfs& t, Place& p) {
    FSDriver* d = p.loc.driver;
    // Folders are not opened, so they reach the not-an-archive branch with kTypeUnknown; an open
    // that fails does the same.
    FSFile* f = p.is_folder() ? nullptr : driver_open_file(d, p.inner(), kOpenProbe, nullptr);
    const FSType type = f ? signature_type(f, *t.reg) : kTypeUnknown;
    file_close(&f);
    // A type that no registered class claims maps to kClassNone; any other type names the class
    // that owns the signature.
    const int id = class_of_type(type);
    if (id == kClassNone) {
        std::printf("%s: not an archive\n", p.full().c_str());
    } else {
        std::printf("%s: damaged: it cannot be opened as %s\n", p.full().c_str(), registry_row(id).cls->name);
    }
    // Both outcomes count as a failed test.
    return kExitFailure;
}

} // namespace

int cmd_test(Tpfs& t, const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    if (!one_operand(args, &operands)) return kExitUsage;
    Place p;
    if (find_place_or_report(t, operands[0], PlaceKind::Container, &p) != 0) return kExitFailure;
    FSDriver* d = p.loc.driver;
    // A folder inside a container stands for its container; a file there is one no class opened.
    if (!p.is_folder() || !(d->cls->capabilities & kCapContainer)) return test_non_container(t, p);

    // The cancel callback polls the interrupt flag. The interrupt is caught only for the duration
    // of test_driver and is released before any output.
    FSTestReport findings;
    findings.cancel = [](void*) { return interrupted() ? 1 : 0; };
    catch_interrupt();
    const int answer = test_driver(d, &findings);
    release_interrupt();
    // A negative answer is treated as cancellation, and nothing collected is printed.
    if (answer < 0) {
        report("cancelled", 0);
        return kExitFailure;
    }
    // All damaged entries are listed before all untested ones, each with its full path inside the
    // volume.
    for (const FSTestFinding& f : findings.damaged)
        std::printf("%s: damaged: %s\n", full_path(d, f.path, '/').c_str(), finding_text(f).c_str());
    for (const FSTestFinding& f : findings.untested)
        std::printf("%s: not tested: %s\n", full_path(d, f.path, '/').c_str(), finding_text(f).c_str());
    const std::string shown = full_path(d, "", '/');
    // Only a result that is neither kTestDamaged nor kTestUntested returns kExitOk; an untested
    // remainder counts as failure.
    if (answer == kTestDamaged) {
        std::printf("%s: damaged\n", shown.c_str());
    } else if (answer == kTestUntested) {
        std::printf("%s: ok as far as tested (%zu not tested)\n", shown.c_str(), findings.untested.size());
    } else {
        std::printf("%s: ok\n", shown.c_str());
        return kExitOk;
    }
    return kExitFailure;
}

int cmd_detect(Tpfs& t, const std::vector<std::string>& args) {
    std::vector<std::string> operands;
    if (!one_operand(args, &operands)) return kExitUsage;
    Place p;
    // Unlike info and test, any existing place is accepted, not only a container.
    if (find_place_or_report(t, operands[0], PlaceKind::Existing, &p) != 0) return kExitFailure;
    FSDriver* d = p.loc.driver;
    FSFile* f = p.is_folder() ? nullptr : driver_open_file(d, p.inner(), kOpenProbe, nullptr);
    if (!f) {
        // A folder is reported as EISDIR; otherwise errno is reported as the failed open left it.
        report(operands[0], p.is_folder() ? EISDIR : errno);
        return kExitFailure;
    }
    FSType type = detect(f, *t.reg);
    file_close(&f);
    // The detected type is printed as its numeric value.
    std::printf("%d\n", static_cast<int>(type));
    return kExitOk;
}

} // namespace tp::cli
