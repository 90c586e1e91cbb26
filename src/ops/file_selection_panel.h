// CFileSelectionPanel: a page of the operation dialog made from a panel of the resource file:
// "%s:" with the operation's subject in its `label`, the selected names (or their count) in its
// read-only `source`, and the operation's own controls, which callers find with Find<T>(name).
// The delete page, the copy page and the dialogs of the small file tools are made so.
// User-interface thread only.
#pragma once

#include <wx/panel.h>

#include <string>
#include <vector>

#include "resources/xrc.h"

class CFileSelectionPanel : public wxPanel {
  public:
    // Loads `panel_name` into the page; IsOk() is false when the resource is missing.
    CFileSelectionPanel(wxWindow* parent, const wxString& panel_name, const wxString& subject,
                        const wxString& source_text);
    bool IsOk() const { return panel_ != nullptr; }
    wxPanel* GetResourcePanel() const { return panel_; }
    template <class T> T* Find(const wxString& name) const { return tp::app::find_control<T>(panel_, name); }

    // What the source text shows: the single name, or "%d %s" with the count and "File"/"Files".
    static wxString SourceText(const std::vector<std::string>& names);

  private:
    wxPanel* panel_ = nullptr;
};
