// CStatusBar: the frame's status bar with four fields: 0 menu help, 1 the process's working
// folder (zero width in the main frame), 2 a description of the clipboard, 3 a clock. A 200 ms
// timer refreshes the clock (rewritten only when the minute changes; local time or UTC with
// "EnableTime_UTC") and field 1. The clipboard field follows the desktop's clipboard as it
// changes. A click on field 2 opens `popup_clipboard`, on field 3 `popup_clock`; the frame carries
// their commands (`wxID_SAVEAS`, `clipboard_show`, `clipboard_clear`, `clipboard_plaintext`,
// `clipboard_time`, `clipboard_date`). User-interface thread only.
#pragma once

#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/clipboard_text.h"

class CStatusBar : public wxStatusBar {
  public:
    enum Field { kMenuHelp = 0, kFolder = 1, kClipboard = 2, kClock = 3 };

    // `show_folder`: field 1 gets a share of the width (the main frame hides it).
    CStatusBar(wxFrame* frame, wxWindowID id, bool show_folder = false);
    ~CStatusBar() override;

    // Rewrites the clock when its text changed (or always, with `force`); the working folder too.
    void Tick(bool force = false);
    // The clock's text for now (local or UTC by the option).
    static wxString ClockText();
    // Shows the description of clipboard formats and text as the desktop reported them.
    void ShowClipboard(const std::vector<tp::engine::ClipboardFormat>& formats,
                       const std::optional<wxString>& text);
    // Asks the desktop for the clipboard's formats (answered later, on the user-interface thread).
    void RequestClipboard();

  private:
    struct Watch;

    void SetWidths();
    void OnTimer(wxTimerEvent&);
    void OnClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    int FieldAt(const wxPoint& pt) const;

    void OnSaveAs(wxCommandEvent&);
    void OnShowClipboard(wxCommandEvent&);
    void OnClear(wxCommandEvent&);
    void OnPlainText(wxCommandEvent&);
    void OnTime(wxCommandEvent&);

    wxFrame* frame_;
    bool show_folder_;
    wxTimer timer_;
    wxString clock_;
    int tip_field_ = -1;
    std::shared_ptr<Watch> watch_;
};
