// The overwrite decision of copy and move: settles, from the answers given so far, whether an
// existing target is overwritten, skipped or asked about, and records each new answer.
// One policy lives for one transfer.
#pragma once

#include <cstdint>

#include "ops/engine/answer.h"

namespace tp::ops {

class OverwritePolicy {
  public:
    enum class Decision { Overwrite, Skip, Ask, Cancel };

    // Before asking: yes to all overwrites, yes to older overwrites a target older than its
    // source (last-write times) and skips the others, no to all skips; otherwise Ask.
    Decision decide(int64_t target_mtime, int64_t source_mtime) const;

    // Records the user's answer for this file and answers what to do with it. Yes to older
    // applies to this file as well: it is overwritten only when its target is older.
    Decision answer(Answer a, int64_t target_mtime, int64_t source_mtime);

    bool settled() const { return mode_ != Mode::Ask || no_to_all_; }

  private:
    enum class Mode { Ask, YesToOlder, YesToAll };
    Mode mode_ = Mode::Ask;
    bool no_to_all_ = false;
};

} // namespace tp::ops
