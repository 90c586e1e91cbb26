// CTextStatusBar: the text viewer's status bar: five fields (-1, 85, 30, 25 and 35 pixels, the
// first flat): 1 "Ln %d, Col %d" of the caret (both from 1), 2 "Read" while the document is
// read-only, 3 "OVR" in overwrite mode, 4 "CAPS" while Caps Lock is on; field 0 stays empty.
// User-interface thread only.
#pragma once

#include <wx/statusbr.h>

class CTextStatusBar : public wxStatusBar {
  public:
    explicit CTextStatusBar(wxWindow* parent);
    // Rewrites the fields that changed.
    void ShowState(long line, long column, bool read_only, bool overwrite, bool caps);

  private:
    void Put(int field, const wxString& text);
};
