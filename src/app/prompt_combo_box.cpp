#include "app/prompt_combo_box.h"

#include <wx/window.h>

wxIMPLEMENT_DYNAMIC_CLASS(CPromptComboBox, wxComboBox);

CPromptComboBox::CPromptComboBox() { Bind(wxEVT_KILL_FOCUS, &CPromptComboBox::OnKillFocus, this); }

long CPromptComboBox::GetCaret() const {
    const wxWindow* focus = wxWindow::FindFocus();
    const bool focused = focus && (focus == this || focus->GetParent() == this);
    return focused ? GetInsertionPoint() : std::min(caret_, GetLastPosition());
}

void CPromptComboBox::SetCaret(long caret) {
    caret_ = caret;
    SetInsertionPoint(caret);
}

void CPromptComboBox::SetHistory(const std::vector<wxString>& items) {
    Clear();
    for (const wxString& item : items) Append(item);
    ChangeValue(wxString());
    caret_ = 0;
}

void CPromptComboBox::OnKillFocus(wxFocusEvent& event) {
    caret_ = GetInsertionPoint();
    event.Skip();
}
