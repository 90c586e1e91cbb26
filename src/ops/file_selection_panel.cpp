/*
 * Loads a named resource panel into a vertical sizer and fills its common label and source
 * controls; page classes then look up their own controls in it.
 */
#include "ops/file_selection_panel.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "engine/catalogue.h"
#include "panes/engine/pane_format.h"

CFileSelectionPanel::CFileSelectionPanel(wxWindow* parent, const wxString& panel_name, const wxString& subject,
                                         const wxString& source_text)
    : wxPanel(parent, wxID_ANY) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    panel_ = wxXmlResource::Get()->LoadPanel(this, panel_name);
    // If loading fails, panel_ stays null and the page is empty, which IsOk() reports.
    if (panel_) {
        sizer->Add(panel_, 1, wxEXPAND);
        if (auto* label = Find<wxStaticText>("label")) label->SetLabel(subject + ":");
        if (auto* source = Find<wxTextCtrl>("source")) source->ChangeValue(source_text);
    }
    SetSizer(sizer);
}

wxString CFileSelectionPanel::SourceText(const std::vector<std::string>& names) {
    // One name is shown as that name; zero or several are shown as a count with the plural word,
    // e.g. three names give "3" followed by that word.
    if (names.size() == 1) return tp::panes::display_name(names.front());
    return wxString::Format("%d %s", static_cast<int>(names.size()),
                            tp::engine::catalogue_text(names.size() == 1 ? tp::engine::kMsgFile : tp::engine::kMsgFiles));
}
