#include "app/prompt_dir_static_text.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxDirStaticText, wxStaticText);

void wxDirStaticText::SetFolder(const wxString& folder) {
    // Mnemonics have no place in a path: "&" is shown as it is.
    SetLabelText(folder + ">");
    const int limit = GetParent() ? std::max(GetParent()->GetClientSize().x / 3, FromDIP(120)) : -1;
    SetMaxSize(wxSize(limit, -1));
    InvalidateBestSize();
}
