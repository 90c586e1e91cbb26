// Accelerator tables that keep a text field's keys for the field.
//
// The frame binds keys that a text field needs (Space and Insert select, Delete deletes, Backspace
// goes up, '*' and the keypad's signs select), and the toolkit offers a key to the accelerator
// tables of the focused window and its parents before the field sees it. A field whose own table
// claims these keys first, for a command that ends unhandled at the field, gets them as text.
#pragma once

#include <wx/window.h>

namespace tp::panes {

// Keeps every key that types or edits text, alone or with Shift, for `field`. With `chords` also
// the Ctrl chords of a text box (select all, the clipboard, undo, word and line moves), for a
// field where the frame's meaning of those chords would act on files instead: the editor of a
// name in place, the command prompt.
void keep_typing_keys(wxWindow* field, bool chords);

} // namespace tp::panes
