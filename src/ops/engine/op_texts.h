// The texts the operations compose from the catalogue: delete questions, failure lines and the
// names and titles of operation kinds. User-interface thread (the catalogue's rule).
#pragma once

#include <wx/string.h>

#include "ops/engine/file_delete.h"
#include "ops/engine/operation.h"

namespace tp::ops {

// "This file is marked readonly. Are you sure you want to delete it?" (readonly, system or both
// as "readonly + system"), otherwise "Are you sure you want to delete this file ?" / "folder".
wxString delete_question_text(const DeleteQuestion& q);

// A failure line: the catalogue entry `id` filled with `name`, then ":\n" and the system's text
// of `error` when the place is on a local disk and there is an error.
wxString failure_text(int id, const wxString& name, int error, bool local_disk);

// The question after a file that could not be copied: "Failed to open file %s." and "Continue ?",
// with "Bad password" between them when the file is an encrypted member and the password given
// did not fit (EKEYREJECTED), or the words for a symbolic link in the target that the copy
// refused to go through (ELOOP).
wxString copy_failure_question(const wxString& source, int error);

// The operation's name ("Copy", "Rename/Move", ...) and progress title ("Copying", ...).
wxString operation_name(OperationKind kind);
wxString progress_title(OperationKind kind);

// The part of a name that rename in place selects first with "RenameMarkup" on: the title, the
// text after the last '/' or '\' and before the last dot (to the end when there is none). In
// characters of the name, as the text box counts them.
void rename_title_range(const wxString& name, long* from, long* to);

} // namespace tp::ops
