// CZipExeRunDialog: the question for a file on a local disk that looks like a self-extracting
// archive (container kinds 1, 3, 13, 15): run it ("&Open", the default) or enter it ("&Explore").
// User-interface thread only.
#pragma once

#include <wx/bitmap.h>

#include "panes/panel_dialog.h"

class CZipExeRunDialog : public CPanelDialog {
  public:
    enum Choice { kOpen = 0, kExplore = 1 };
    CZipExeRunDialog(wxWindow* parent, const wxString& file_name, const wxBitmap& icon);
    Choice GetChoice() const;
    void SetChoice(Choice c);
};
