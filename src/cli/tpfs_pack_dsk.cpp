// tpfs pack dsk: a new CP/M disk image holding files.
#include <cstdio>
#include <memory>

#include "cli/tpfs.h"
#include "fs/classes.h"
#include "fs/cpm/dsk.h"

namespace tp::cli {

using namespace tp::fs;

namespace {

// The capacity choices of a new disk image, as the compress dialog offers them.
struct Capacity {
    // The text a long option must equal once parse_options has stripped its leading "--", so
    // "--capacity=716" picks the second row.
    const char* option;
    const char* mount_argument; // the blank format: 0 Data (40 tracks), 1 ROMDOS D1
    // The check at pack time adds up only the sources' entry sizes. Error messages print this
    // limit in decimal, for example 181248 for the first row.
    int64_t limit;              // bytes of files the choice takes at most
};
const Capacity kCapacities[] = {{"capacity=178", "0", 0x2C400}, {"capacity=716", "1", 0xB3000}};

// operands[0] is the image to create and the rest are the files to put in it. Every check that can
// fail without touching the disk runs before the image is mounted. Once the image exists, any
// later failure removes it from its parent folder.
int pack_image(Tpfs& t, const std::vector<std::string>& operands, const Capacity& capacity, bool force) {
    Place target;
    // MayBeNew accepts a target that does not exist yet, as long as its parent folder resolves.
    if (find_place(t, operands[0], PlaceKind::MayBeNew, &target) != 0) {
        report("cannot create '" + operands[0] + "'", errno);
        return kExitFailure;
    }
    if (target.is_folder()) {
        report("'" + target.full() + "' is a folder: give the name of the image", EISDIR);
        return kExitFailure;
    }
    // An existing image file is only replaced when -f was given.
    if (target.exists && !force) {
        report("'" + target.full() + "' exists (-f replaces it)", EEXIST);
        return kExitFailure;
    }
    std::vector<std::unique_ptr<Place>> sources;
    int64_t total = 0;
    // All sources are resolved and sized before anything is created, so a bad operand or an
    // oversized total leaves no partial image behind.
    for (size_t i = 1; i < operands.size(); ++i) {
        auto p = std::make_unique<Place>();
        if (find_place(t, operands[i], PlaceKind::Existing, p.get()) != 0) {
            report("cannot open '" + operands[i] + "'", errno);
            return kExitFailure;
        }
        if (p->is_folder()) {
            report("'" + p->full() + "': a disk image holds files only", EISDIR);
            return kExitFailure;
        }
        // For example, sources of 100000 and 90000 bytes total 190000, which is more than the
        // first capacity allows, so the command stops here.
        total += p->entry.size;
        sources.push_back(std::move(p));
    }
    // An error code of 0 makes report print the message without a system error text.
    if (total > capacity.limit) {
        report("Format can hold only " + std::to_string(capacity.limit) + " bytes (" + std::to_string(total) +
                   " given)",
               0);
        return kExitFailure;
    }

    FSDriver* parent = target.loc.driver;
    // The inner path is kept so that the same path can be removed from the parent if packing
    // fails.
    const std::string path = target.inner();
    // kOpenNew with the chosen mount_argument creates a blank image of that format rather than
    // opening an existing one.
    FSDriver* image = kDskClass.mount_path(&t.root, parent, path, kOpenNew, capacity.mount_argument);
    if (!image) {
        report("Failed to create file " + target.full(), errno);
        return kExitFailure;
    }
    bool ok = true;
    for (auto& p : sources) {
        // Names shrink to 8.3 upper case: two sources may meet in one CP/M name.
        FSEntry there;
        // If a stat under the source's name succeeds, the image already holds that entry and the
        // copy would overwrite it. The loop stops at the first such clash.
        if (image->cls->stat(image, p->name, &there) == 0) {
            report("'" + p->full() + "' would replace " + there.name + " in the image", EEXIST);
            ok = false;
            break;
        }
        // Here only a return of 1 from copy_file counts as a successful copy.
        if (copy_file(image, p->loc.driver, p->name, p->inner(), &p->entry, nullptr) != 1) {
            report("cannot copy '" + p->full() + "'", errno);
            ok = false;
            break;
        }
    }
    // The image is saved only when every copy succeeded, so a failed run writes nothing to it.
    if (ok && dsk_save(image) != 0) {
        report("cannot write '" + target.full() + "'", errno);
        ok = false;
    }
    // The driver is released on every path, before any removal of the partial image.
    driver_release(&image);
    if (!ok) parent->cls->remove(parent, path);
    return ok ? kExitOk : kExitFailure;
}

} // namespace

int pack_dsk(Tpfs& t, const std::vector<std::string>& args) {
    // The format is the first operand; other formats are packed elsewhere.
    if (first_operand(args) != "dsk") return -1;

    std::string letters;
    std::vector<std::string> long_given, operands;
    std::vector<std::string> long_known;
    for (const Capacity& c : kCapacities) long_known.push_back(c.option);
    // The only short option accepted is 'f'. Long options must match one of the capacity rows
    // exactly.
    if (!parse_options(args, "f", long_known, &letters, &long_given, &operands)) return kExitUsage;
    // Three operands are needed: the format word, the target and at least one file. At most one
    // capacity option may be given.
    if (operands.size() < 3 || long_given.size() > 1) {
        std::fputs("usage: tpfs pack dsk [-f] [--capacity=178|--capacity=716] TARGET FILE...\n", stderr);
        return kExitUsage;
    }
    // The first row is the default. parse_options has already rejected any long option that is not
    // a row, so a given option always matches one.
    const Capacity* capacity = &kCapacities[0];
    for (const Capacity& c : kCapacities)
        if (!long_given.empty() && long_given[0] == c.option) capacity = &c;
    // This drops the format word, so operands[0] becomes the target.
    operands.erase(operands.begin());
    return pack_image(t, operands, *capacity, letters.find('f') != std::string::npos);
}

} // namespace tp::cli
