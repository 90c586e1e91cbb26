// CPromptComboBox: the prompt's editable command field. Its list is the command history of this
// run; it remembers where its caret was when it lost the focus, which is where names are inserted
// while another window has the focus.
#pragma once

#include <wx/combobox.h>

#include <vector>

class CPromptComboBox : public wxComboBox {
  public:
    CPromptComboBox(); // made by the resources ("command" of "prompt")

    // Where text is inserted: the caret while the field has the focus, else where it was last.
    long GetCaret() const;
    void SetCaret(long caret);
    // Replaces the list by `items` (newest first); the typed text is cleared.
    void SetHistory(const std::vector<wxString>& items);

  private:
    void OnKillFocus(wxFocusEvent& event);

    long caret_ = 0;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CPromptComboBox);
};
