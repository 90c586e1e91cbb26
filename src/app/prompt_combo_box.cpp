/*
 * A combo box that remembers its caret while unfocused and keeps its own undo list. Each text
 * change, typed or set in code, pushes the previous text and caret, and Undo restores the last
 * entry while undoing_ keeps that restore from being recorded.
 */
#include "app/prompt_combo_box.h"

#include <wx/window.h>

wxIMPLEMENT_DYNAMIC_CLASS(CPromptComboBox, wxComboBox);

CPromptComboBox::CPromptComboBox() {
    Bind(wxEVT_KILL_FOCUS, &CPromptComboBox::OnKillFocus, this);
    Bind(wxEVT_TEXT, &CPromptComboBox::OnText, this);
}

long CPromptComboBox::GetCaret() const {
    const wxWindow* focus = wxWindow::FindFocus();
    // The focus may sit in the combo's inner text child, hence the parent check; when unfocused,
    // the caret saved at focus loss is clamped to the current length.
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

void CPromptComboBox::Remember(const wxString& now) {
    if (undoing_ || now == shown_.text) return;
    // Typing a word is many changes; each is a step back, as in the desktop's other text fields,
    // but the list does not grow without end.
    constexpr size_t kMaxSteps = 200;
    if (undo_.size() == kMaxSteps) undo_.erase(undo_.begin());
    undo_.push_back(shown_);
    shown_.text = now;
}

void CPromptComboBox::OnText(wxCommandEvent& event) {
    Remember(GetValue());
    shown_.caret = GetInsertionPoint();
    event.Skip();
}

void CPromptComboBox::DoSetValue(const wxString& value, int flags) {
    // The caret is read before the base call replaces the text, so the recorded state keeps the
    // old caret.
    shown_.caret = GetInsertionPoint();
    Remember(value);
    wxComboBox::DoSetValue(value, flags);
}

void CPromptComboBox::Undo() {
    if (undo_.empty()) return;
    const State back = undo_.back();
    undo_.pop_back();
    undoing_ = true;
    ChangeValue(back.text);
    undoing_ = false;
    shown_ = back;
    // The stored caret may lie past the end of the restored text, so it is clamped.
    SetInsertionPoint(std::min(back.caret, GetLastPosition()));
}
