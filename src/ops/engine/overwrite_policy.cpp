/*
 * decide only reads the remembered mode and the no-to-all flag, while answer first stores a
 * lasting answer and then gives this file's decision, so later conflicts are settled by decide
 * without asking.
 */
#include "ops/engine/overwrite_policy.h"

namespace tp::ops {

OverwritePolicy::Decision OverwritePolicy::decide(int64_t target_mtime, int64_t source_mtime) const {
    switch (mode_) {
    case Mode::YesToAll:
        return Decision::Overwrite;
    case Mode::YesToOlder:
        return target_mtime < source_mtime ? Decision::Overwrite : Decision::Skip;
    case Mode::Ask:
        break;
    }
    // Reached only in Ask mode, so a later yes to older or yes to all outranks an earlier no to
    // all.
    return no_to_all_ ? Decision::Skip : Decision::Ask;
}

OverwritePolicy::Decision OverwritePolicy::answer(Answer a, int64_t target_mtime, int64_t source_mtime) {
    switch (a) {
    case Answer::Yes:
        return Decision::Overwrite;
    case Answer::No:
        return Decision::Skip;
    case Answer::NoToAll:
        no_to_all_ = true;
        return Decision::Skip;
    case Answer::YesToOlder:
        mode_ = Mode::YesToOlder;
        return decide(target_mtime, source_mtime);
    case Answer::YesToAll:
        mode_ = Mode::YesToAll;
        return Decision::Overwrite;
    case Answer::Cancel:
        break;
    }
    return Decision::Cancel;
}

} // namespace tp::ops
