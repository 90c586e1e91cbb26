// CPromptComboBox: the prompt's editable command field. Its list is the command history of this
// run; it remembers where its caret was when it lost the focus, which is where names are inserted
// while another window has the focus. It keeps its own undo list (the toolkit's entry has none):
// every change of the text, typed or set, can be taken back.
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

    // Takes the text back to what it was before its last change.
    bool CanUndo() const override { return !undo_.empty(); }
    void Undo() override;

  protected:
    void DoSetValue(const wxString& value, int flags) override;

  private:
    void OnKillFocus(wxFocusEvent& event);
    void OnText(wxCommandEvent& event);
    void Remember(const wxString& now);

    struct State {
        wxString text;
        long caret = 0;
    };
    long caret_ = 0;
    std::vector<State> undo_;
    State shown_; // the text as it stands, with the caret where it was before its last change
    bool undoing_ = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CPromptComboBox);
};
