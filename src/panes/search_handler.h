// CSearchEvtHandlerImpl: the quick search of a pane's view, pushed onto the view as an event
// handler. A printable key (character 33 to 300 but 127) pressed with the modifiers that the option
// "EnableSearchMod" chooses (0 never, 1 none, 2 Alt, 3 Ctrl+Alt) opens a small search field over
// the view and searches forward from the cursor (once more from the top at the end) for a name that
// begins with the text, ignoring case. A hit moves the cursor; no hit beeps and the character is
// not added. The field sits at the bottom of the view, or at its top while the cursor's row is
// where the field would cover it. In the field: Ctrl+Enter searches again from the next row, Enter closes and
// opens the item (Shift+Enter: the alternative action), Escape closes, Up and Down move the cursor.
// User-interface thread only.
#pragma once

#include <wx/event.h>
#include <wx/textctrl.h>

class CPane;

class CSearchEvtHandlerImpl : public wxEvtHandler {
  public:
    CSearchEvtHandlerImpl(CPane* pane, wxWindow* view);
    ~CSearchEvtHandlerImpl() override;

    // True when the key event (a character event) starts a search under `mode`.
    static bool StartsSearch(const wxKeyEvent& event, int mode);
    bool IsOpen() const { return field_ != nullptr; }
    wxString GetText() const { return field_ ? field_->GetValue() : wxString(); }
    // Adds a character as typing would; false (and a beep) when nothing matches.
    bool Type(wxChar c);
    void Close();

  private:
    void OnChar(wxKeyEvent& event);
    void OnFieldChar(wxKeyEvent& event);
    void OnFieldKey(wxKeyEvent& event);
    void Open();
    bool Search(const wxString& text, int from);
    void MoveCursor(int row);
    // Puts the field where it leaves the cursor's row in sight.
    void PlaceField();

    CPane* pane_;
    wxWindow* view_;
    wxTextCtrl* field_ = nullptr;
};
