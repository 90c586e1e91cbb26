// Shared between the copy routines of the layer (not for other callers).
#pragma once

#include "fs/fs.h"

namespace tp::fs {

// How one file copy ended, before the failure callback turns it into an answer.
enum class CopyOutcome {
    Copied,   // copied, and the copied callbacks agreed
    Skipped,  // the overwrite callback answered 0 (errno 0)
    Declined, // copied, but a copied callback answered 0 (errno 0)
    Failed,   // nothing left at the target; errno holds the cause
};

// Copy file without its last step: `params` must not be nullptr.
CopyOutcome copy_file_outcome(FSDriver* target, FSDriver* source, const std::string& target_path,
                              const std::string& source_path, const FSEntry* source_entry,
                              FSCopyParams* params);
// The last step of Copy file: 1 when copied, else the failure callback's answer (0 without one).
int copy_answer(CopyOutcome outcome, FSDriver* source, const std::string& source_path, FSCopyParams* params);

} // namespace tp::fs
