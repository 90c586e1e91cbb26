#include <algorithm>

#include "fs/classes.h"

namespace tp::fs {

namespace {

const FSRegistryRow kRows[kClassCount] = {
    {&kIsoClass, "iso", true},    {&kTarClass, "tar", true}, {&kDskClass, "dsk", true},
    {&kHostClass, nullptr, true}, {&kZipClass, "zip", true}, {&kFtpClass, "ftp", true},
    {&kArjClass, "arj", true},    {&kGzipClass, "gz", true}, {&kBzipClass, "bz2", true},
    {&kCabClass, "cab", true},    {&kMsiClass, "msi", true}, {&kWinssClass, "winss", false},
    {&kWcxClass, "wcx", true},    {&kRarClass, "rar", true},
};

bool default_enabled(int id, void*) {
    return kRows[id].enabled_by_default;
}

FSRegistry make_default() {
    FSRegistry r;
    registry_fill(&r, default_enabled, nullptr);
    return r;
}

} // namespace

const FSRegistryRow& registry_row(int class_id) {
    return kRows[class_id];
}

int class_id_of(const FSDriverClass* cls) {
    for (int i = 0; i < kClassCount; ++i)
        if (kRows[i].cls == cls) return i;
    return kClassNone;
}

bool FSRegistry::contains(int class_id) const {
    if (class_id < 0 || class_id >= kClassCount) return false;
    return std::find(classes.begin(), classes.end(), kRows[class_id].cls) != classes.end();
}

FSRegistry& registry() {
    static FSRegistry r = make_default();
    return r;
}

void registry_fill(FSRegistry* reg, bool (*enabled)(int class_id, void* user), void* user) {
    reg->classes.clear();
    for (int i = 0; i < kClassCount; ++i) {
        if (i == kClassHost || enabled(i, user)) reg->classes.push_back(kRows[i].cls);
    }
}

} // namespace tp::fs
