// wxDirStaticText: the prompt's label that shows the active pane's folder followed by ">". A long
// folder is shortened at its start, so that the end of the path stays readable.
#pragma once

#include <wx/stattext.h>

class wxDirStaticText : public wxStaticText {
  public:
    wxDirStaticText() = default; // made by the resources ("dir" of "prompt")

    // Shows `folder` and ">"; the label takes at most a third of its parent's width.
    void SetFolder(const wxString& folder);

  private:
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(wxDirStaticText);
};
