/*
 * Keeps a fixed table of built-in formats, where each row's index is its class identifier, plus a
 * list of formats added at run time whose identifiers skip the value kClassNone. format_at turns
 * an identifier back into a row, and class_ids lists every identifier in row order. An FSRegistry
 * holds the driver classes that a predicate enables, and registry_fill always includes the host
 * class. The shared registry() is built on its first call from each format's default flag.
 */
#include <algorithm>

#include "fs/classes.h"

namespace tp::fs {

namespace {

// The known formats; a row's place is its class identifier (FSClassId).
const FSFormat* const kFormats[kClassCount] = {
    &kIsoFormat,  &kTarFormat,  &kDskFormat, &kHostFormat, &kZipFormat,   &kFtpFormat, &kArjFormat,
    &kGzipFormat, &kBzipFormat, &kCabFormat, &kMsiFormat,  &kWinssFormat, &kWcxFormat, &kRarFormat,
};

// Formats registered at run time, with identifiers from kClassNone + 1 on.
std::vector<const FSFormat*>& added() {
    static std::vector<const FSFormat*> v;
    return v;
}

int row_count() {
    return kClassCount + static_cast<int>(added().size());
}

// Identifiers skip kClassNone, which means "no location".
int id_of_row(int row) {
    // Example: row kClassCount, the first added format, gets identifier kClassCount + 1.
    return row < kClassCount ? row : row + 1;
}

const FSFormat* format_at(int class_id) {
    if (class_id >= 0 && class_id < kClassCount) return kFormats[class_id];
    // Any identifier that falls outside both ranges gives a negative or too-large index, and so
    // nullptr.
    const int i = class_id - kClassNone - 1;
    return i >= 0 && i < static_cast<int>(added().size()) ? added()[i] : nullptr;
}

bool default_enabled(int id, void*) {
    return registry_row(id).enabled_by_default;
}

FSRegistry make_default() {
    FSRegistry r;
    registry_fill(&r, default_enabled, nullptr);
    return r;
}

} // namespace

const FSFormat& registry_row(int class_id) {
    return *format_at(class_id);
}

int class_id_of(const FSDriverClass* cls) {
    for (int id : class_ids())
        if (format_at(id)->cls == cls) return id;
    // kClassNone when no built-in or added row uses this class.
    return kClassNone;
}

int register_format(const FSFormat* format) {
    added().push_back(format);
    // The new format is the last row, so its identifier follows from the new row count.
    return id_of_row(row_count() - 1);
}

std::vector<int> class_ids() {
    std::vector<int> ids;
    for (int row = 0; row < row_count(); ++row)
        ids.push_back(id_of_row(row));
    return ids;
}

bool FSRegistry::contains(int class_id) const {
    const FSFormat* f = format_at(class_id);
    return f && std::find(classes.begin(), classes.end(), f->cls) != classes.end();
}

FSRegistry& registry() {
    // Filled once, on first use; formats registered afterwards join it only through another
    // registry_fill.
    static FSRegistry r = make_default();
    return r;
}

void registry_fill(FSRegistry* reg, bool (*enabled)(int class_id, void* user), void* user) {
    reg->classes.clear();
    // Host is kept whatever the predicate answers; classes go in identifier order, which is the
    // order resolution offers files to them.
    for (int id : class_ids())
        if (id == kClassHost || enabled(id, user)) reg->classes.push_back(format_at(id)->cls);
}

} // namespace tp::fs
