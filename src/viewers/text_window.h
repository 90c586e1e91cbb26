// TextWindow: the text viewer's window, a multi-line text control over a TextDoc (read-only when
// viewing, writable when editing). It carries the commands of the `editor` menu bar: the file
// commands (Save, Save As, Revert, print, preview), editing, `readonly`, `datetime`, `font`, `goto`
// and the search: the find/replace dialog (its texts persist as "Settings/Find" and
// "Settings/Replace"), `find_next` (the dialog's direction and options) and `find_prev` (upwards,
// ignoring case and whole word); engine/text_search.h holds the rules. A text read with a 0 byte
// shows it as "␀" and stays read-only.
// User-interface thread only.
#pragma once

#include <wx/fdrepdlg.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <string_view>

#include "viewers/text_doc.h"
#include "viewers/viewer_window.h"

class CTextStatusBar;

class TextWindow : public wxTextCtrl, public wxViewerWindow {
  public:
    // Takes the document (its text loaded or set); `read_only` by the open mode.
    TextWindow(wxWindow* parent, std::unique_ptr<TextDoc> doc, bool read_only);
    ~TextWindow() override;

    // Shows a new text (a reload), not marking the document modified.
    void ShowText(const wxString& text);
    TextDoc* Doc() const { return doc_.get(); }

    wxWindow* Window() override { return this; }
    wxDocumentEx* Document() override { return doc_.get(); }
    bool Activate() override;
    wxMenuBar* CreateMenuBar() override;
    wxWindow* CreateToolBar(wxWindow* parent) override;
    wxWindow* CreateKeyBar(wxWindow* parent) override;
    wxWindow* CreateStatusBar(wxWindow* parent) override;
    void FillAccelerators(std::vector<wxAcceleratorEntry>& out) override;

    // Searches with the find dialog's data (or, with `previous`, upwards ignoring case and whole
    // word); selects the hit, or tells that there is none. True on a hit.
    bool FindNext(bool previous = false);
    wxFindReplaceData& FindData() { return find_data_; }
    // Replaces the hit at or after the selection and selects the new text.
    bool ReplaceOne();
    // Replaces every occurrence present now; answers how many.
    size_t ReplaceEvery();
    // Goes to the start of a line (from 1).
    void GoToLine(long line);

  protected:
    wxString TypeName() const override;

  private:
    void ApplyLook();
    void SetReadOnlyState(bool read_only);
    std::wstring_view Text();
    void NoMoreOccurrences();
    void UpdateStatus();

    void OnText(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnRevert(wxCommandEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnReadOnly(wxCommandEvent& event);
    void OnUpdateReadOnly(wxUpdateUIEvent& event);
    void OnUpdateWritable(wxUpdateUIEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnDateTime(wxCommandEvent& event);
    void OnFont(wxCommandEvent& event);
    void OnGoto(wxCommandEvent& event);
    void OnFind(wxCommandEvent& event);
    void OnFindNext(wxCommandEvent& event);
    void OnFindDialog(wxFindDialogEvent& event);
    void OnDisabled(wxUpdateUIEvent& event);

    std::unique_ptr<TextDoc> doc_;
    CTextStatusBar* status_ = nullptr;
    wxFindReplaceData find_data_;
    wxFindReplaceDialog* find_dialog_ = nullptr;
    wxString text_; // the control's text while `text_valid_`
    bool text_valid_ = false;
};
