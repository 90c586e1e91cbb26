/*
 * Builds one tool row from the "panel_tool" resource and writes it back. Create fills the controls
 * from the given ToolOption and keeps a copy in loaded_. The browse button and the menu button
 * edit the path, the parameters and the Enable box in place. StoreInto later compares each control
 * with that copy. Create must succeed before OnMenu or StoreInto is used, since both look their
 * controls up on the loaded panel.
 */
#include "settings/tool_edit_panel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "platform/desktop.h"
#include "resources/xrc.h"
#include "settings/config_panel.h"

using tp::app::find_control;
using namespace tp::engine;

namespace {
// The tool index whose parameters take two file names: OnMenu fills in "%1" "%2" for it and "%1"
// for every other index.
constexpr size_t kCompareTool = 3;
}

bool CToolEditPanel::Create(wxWindow* parent, size_t index, const wxString& title, const ToolOption& tool) {
    // Loads the resource into this panel itself. On false, the row has no controls and index_ and
    // loaded_ stay unset.
    if (!wxXmlResource::Get()->LoadPanel(this, parent, "panel_tool")) return false;
    index_ = index;
    loaded_ = tool;
    for (wxWindow* child : GetChildren())
        if (auto* box = dynamic_cast<wxStaticBox*>(child)) box->SetLabel(title);
    if (auto* enable = find_control<wxCheckBox>(this, "Enable")) enable->SetValue(tool.Enable);
    set_text(this, "edit0", tool.Path);
    set_text(this, "edit1", tool.Parm);
    if (auto* browse = find_control<wxButton>(this, "browse0"))
        browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            wxFileDialog dialog(this, wxFileSelectorPromptStr, "/usr/bin", "", wxFileSelectorDefaultWildcardStr, wxFD_OPEN);
            if (dialog.ShowModal() == wxID_OK) set_text(this, "edit0", dialog.GetPath());
        });
    if (auto* menu = find_control<wxButton>(this, "menu")) menu->Bind(wxEVT_BUTTON, &CToolEditPanel::OnMenu, this);
    return true;
}

void CToolEditPanel::OnMenu(wxCommandEvent& event) {
    wxMenu menu;
    std::vector<std::string> found;
    for (const std::string& name : tool_candidates(index_)) {
        std::string path = tp::platform::find_program(name);
        if (path.empty()) continue;
        // Menu ids run from 1, so id k picks found[k - 1]. Only programs that find_program located
        // get an entry.
        menu.Append(static_cast<int>(found.size()) + 1, wxString::FromUTF8(name));
        found.push_back(path);
    }
    if (found.empty()) menu.Append(wxID_NONE, wxGetTranslation("(none found)"))->Enable(false);
    auto* button = dynamic_cast<wxWindow*>(event.GetEventObject());
    const int chosen = GetPopupMenuSelectionFromUser(menu, button ? button->GetPosition() + wxPoint(0, button->GetSize().y)
                                                                  : wxDefaultPosition);
    // A dismissed menu answers wxID_NONE, which is below 1, and the disabled "(none found)" entry
    // cannot be chosen. Both cases leave the row as it was.
    if (chosen < 1 || static_cast<size_t>(chosen) > found.size()) return;
    set_text(this, "edit0", wxString::FromUTF8(found[static_cast<size_t>(chosen - 1)]));
    set_text(this, "edit1", index_ == kCompareTool ? "\"%1\" \"%2\"" : "\"%1\"");
    if (auto* enable = find_control<wxCheckBox>(this, "Enable")) enable->SetValue(true);
}

void CToolEditPanel::StoreInto(ToolOption& tool) const {
    auto* self = const_cast<CToolEditPanel*>(this);
    // find_control takes a non-const window, hence the const_cast. Each field goes to
    // store_changed with its value from Create beside the control's value, so a field left as
    // loaded here need not overwrite what another page set.
    if (auto* enable = find_control<wxCheckBox>(self, "Enable")) store_changed(tool.Enable, loaded_.Enable, enable->GetValue());
    store_changed(tool.Path, loaded_.Path, get_text(self, "edit0"));
    store_changed(tool.Parm, loaded_.Parm, get_text(self, "edit1"));
}
