// The answers of the confirmation dialog, shared by the overwrite question of copy and move and
// the questions of delete (which offers all of them but Yes to older).
#pragma once

namespace tp::ops {

enum class Answer {
    Yes,        // this one
    No,         // not this one
    NoToAll,    // none from now on
    YesToOlder, // from now on only where the existing target is older than its source
    YesToAll,   // every one from now on
    Cancel,     // stop the operation
};

} // namespace tp::ops
