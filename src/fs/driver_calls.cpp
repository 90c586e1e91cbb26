/*
 * Routes each driver operation to the matching function pointer in the driver's class record
 * (`d->cls`), so an empty slot means "not supported" in one place. The private `call` template
 * does this for most functions, answering a fixed failure value with errno ENOTSUP. `driver_has`
 * lets callers test a slot by its FSSlot number before relying on it. `driver_is_read_only` and
 * `driver_finish` do not go through `call`: they answer "writable" or 0 when the slot or container
 * state is absent.
 */
#include "fs/driver_calls.h"

#include <utility>

#include "fs/containers/container.h"

namespace tp::fs {

namespace {

// The one answer of an empty slot.
template <class R, class... P, class... A> R call(R (*slot)(P...), R none, A&&... args) {
    // An empty slot is never called: errno becomes ENOTSUP and `none` is answered, which is -1 for
    // int slots and nullptr for the open functions.
    if (!slot) {
        errno = ENOTSUP;
        return none;
    }
    // Arguments are forwarded as given, so conversions follow the slot's own parameter types.
    return slot(std::forward<A>(args)...);
}

} // namespace

bool driver_has(const FSDriver* d, FSSlot slot) {
    // `d` and its class are dereferenced unchecked, so both must be non-null; every function here
    // has the same precondition.
    const FSDriverClass& c = *d->cls;
    switch (slot) {
    case FSSlot::kMountPath:
        return c.mount_path != nullptr;
    case FSSlot::kRelease:
        return c.release != nullptr;
    case FSSlot::kMountFile:
        return c.mount_file != nullptr;
    case FSSlot::kUnmount:
        return c.unmount != nullptr;
    case FSSlot::kTypeName:
        return c.type_name != nullptr;
    case FSSlot::kIsReadOnly:
        return c.is_read_only != nullptr;
    case FSSlot::kTest:
        return c.test != nullptr;
    case FSSlot::kMakeDir:
        return c.make_dir != nullptr;
    case FSSlot::kRename:
        return c.rename != nullptr;
    case FSSlot::kRemove:
        return c.remove != nullptr;
    case FSSlot::kStat:
        return c.stat != nullptr;
    case FSSlot::kSetAttr:
        return c.set_attr != nullptr;
    case FSSlot::kInfoLines:
        return c.info_lines != nullptr;
    case FSSlot::kSetTime:
        return c.set_time != nullptr;
    case FSSlot::kOpenDir:
        return c.open_dir != nullptr;
    case FSSlot::kVolumeLabel:
        return c.volume_label != nullptr;
    case FSSlot::kFreeSpace:
        return c.free_space != nullptr;
    case FSSlot::kExtractAll:
        return c.extract_all != nullptr;
    case FSSlot::kPack:
        return c.pack != nullptr;
    case FSSlot::kListItems:
        return c.list_items != nullptr;
    case FSSlot::kOpenFile:
        return c.open_file != nullptr;
    }
    // Reached only for a value outside the enumerators; for example, static_cast<FSSlot>(21)
    // answers false.
    return false;
}

int driver_type_name(FSDriver* d, std::string* out) {
    return call(d->cls->type_name, -1, d, out);
}

bool driver_is_read_only(FSDriver* d) {
    // The short-circuit makes a class without the slot writable; any non-zero answer from the slot
    // means read-only.
    return d->cls->is_read_only && d->cls->is_read_only(d) != 0;
}

int driver_make_dir(FSDriver* d, const std::string& path, int64_t time) {
    return call(d->cls->make_dir, -1, d, path, time);
}

int driver_rename(FSDriver* d, const std::string& from, const std::string& to) {
    return call(d->cls->rename, -1, d, from, to);
}

int driver_remove(FSDriver* d, const std::string& path) {
    return call(d->cls->remove, -1, d, path);
}

int driver_stat(FSDriver* d, const std::string& path, FSEntry* out) {
    return call(d->cls->stat, -1, d, path, out);
}

int driver_set_attr(FSDriver* d, const std::string& path, uint32_t value) {
    return call(d->cls->set_attr, -1, d, path, value);
}

int driver_info_lines(FSDriver* d, std::vector<std::string>* lines) {
    return call(d->cls->info_lines, -1, d, lines);
}

int driver_set_time(FSDriver* d, const std::string& path, int64_t time) {
    return call(d->cls->set_time, -1, d, path, time);
}

FSDir* driver_open_dir(FSDriver* d, const std::string& path) {
    // The cast is needed because R is deduced from both the slot and `none`; a bare nullptr would
    // deduce std::nullptr_t and conflict with FSDir*.
    return call(d->cls->open_dir, static_cast<FSDir*>(nullptr), d, path);
}

int driver_volume_label(FSDriver* d, std::string* out) {
    return call(d->cls->volume_label, -1, d, out);
}

int driver_free_space(FSDriver* d, uint64_t* total, uint64_t* free, uint64_t* extra1, uint64_t* extra2) {
    return call(d->cls->free_space, -1, d, total, free, extra1, extra2);
}

int driver_extract_all(FSDriver* d, FSDriver* target, const std::string& target_path, FSCopyParams* params) {
    return call(d->cls->extract_all, -1, d, target, target_path, params);
}

int driver_pack(FSDriver* d, FSDriver* source, const std::string& source_path, const FSTreeList* list,
                FSCopyParams* params) {
    return call(d->cls->pack, -1, d, source, source_path, list, params);
}

int driver_list_items(FSDriver* d, std::vector<FSArchiveItem>* out) {
    return call(d->cls->list_items, -1, d, out);
}

FSFile* driver_open_file(FSDriver* d, const std::string& path, int mode, const FSEntry* entry) {
    return call(d->cls->open_file, static_cast<FSFile*>(nullptr), d, path, mode, entry);
}

int driver_finish(FSDriver* d) {
    // Only classes flagged with container_state reach container_finish; every other class answers
    // 0 because it has nothing to finish.
    return d->cls->container_state ? container_finish(d) : 0;
}

} // namespace tp::fs
