/*
 * Creates one CToolEditPanel per tool in Load, each titled with its translated name and editing
 * options.tools[i]. Store writes each created panel back into the same slot. A panel whose Create
 * fails is deleted, and its slot stays null.
 */
#include "settings/config_tools_page.h"

#include <wx/sizer.h>

#include "settings/tool_edit_panel.h"

using namespace tp::engine;

wxIMPLEMENT_DYNAMIC_CLASS(CConfig5, wxPanel);

void CConfig5::Load(SetupState& state) {
    static const char* const kTitles[] = {"Search", "Text editor", "Hex editor", "File compare", "Image viewer"};
    for (size_t i = 0; i < rows_.size(); ++i) {
        auto* row = new CToolEditPanel;
        if (!row->Create(this, i, wxGetTranslation(kTitles[i]), state.options.tools[i])) {
            delete row;
            continue;
        }
        // Names run "tool0" to "tool4", following the tools' indices.
        row->SetName(wxString::Format("tool%zu", i));
        GetSizer()->Add(row, 0, wxEXPAND | wxALL, FromDIP(2));
        rows_[i] = row;
    }
}

void CConfig5::Store(SetupState& state) {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]) rows_[i]->StoreInto(state.options.tools[i]);
}
