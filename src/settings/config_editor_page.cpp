/*
 * Moves the Editor page's controls to and from the options record. Load fills the key placeholders
 * in labels with the current keys for "edit" and "int_edit", then loads the internal/external
 * choice, the external editor's path, the advanced choice and word wrap. Store writes these back,
 * passing the path and advanced choice to store_changed with the values kept at Load.
 */
#include "settings/config_editor_page.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>

#include "engine/app_context.h"
#include "engine/command_table.h"
#include "resources/xrc.h"

using tp::app::command_id;
using tp::app::find_control;
using namespace tp::engine;

wxIMPLEMENT_DYNAMIC_CLASS(CConfig3, wxPanel);

namespace {

// The external editor is entry 1 of the options' tools list.
constexpr size_t kEditorTool = 1;

wxString key_of(const char* command) {
    // Without an application context, the key is empty and the placeholder is filled with nothing.
    if (!has_context()) return {};
    return accelerator_text(context().accelerators(), command_id(command));
}

// Fills the "%s" of a label with a command's key.
void fill_label(wxWindow* control, const wxString& key) {
    // The control's current label serves as the format string, so it should be filled only once.
    if (control) control->SetLabel(wxString::Format(control->GetLabel(), key));
}

} // namespace

void CConfig3::Load(SetupState& state) {
    const COptions& o = state.options;
    const wxString edit_key = key_of("edit"), int_edit_key = key_of("int_edit");
    for (wxWindow* child : GetChildren()) {
        // The boxes are named by the sizers around them; their labels carry the keys.
        if (auto* box = dynamic_cast<wxStaticBox*>(child)) {
            // The boxes are found by the text of their labels; a box whose label has neither text
            // keeps its placeholder.
            if (box->GetLabel().Contains("&Default")) fill_label(box, edit_key);
            else if (box->GetLabel().Contains("&Internal")) fill_label(box, int_edit_key);
        }
    }
    // The internal editor's radio label also carries the int_edit key.
    fill_label(find_control<wxRadioButton>(this, "radio0"), int_edit_key);
    if (auto* internal = find_control<wxRadioButton>(this, "radio0")) internal->SetValue(o.Editor_Internal);
    if (auto* external = find_control<wxRadioButton>(this, "radio1")) external->SetValue(!o.Editor_Internal);
    set_text(this, "edit", o.tools[kEditorTool].Path);
    path_ = o.tools[kEditorTool].Path;
    BindFilePicker("browse", "edit");
    set_choice(this, "combo0", o.Editor_Advanced ? 1 : 0);
    advanced_ = o.Editor_Advanced;
    if (auto* wrap = find_control<wxCheckBox>(this, "check0")) wrap->SetValue(o.Editor_WordWrap);
}

void CConfig3::Store(SetupState& state) {
    COptions& o = state.options;
    // Only radio0 is read, since the two buttons are exclusive and radio1 means not internal.
    if (auto* internal = find_control<wxRadioButton>(this, "radio0")) o.Editor_Internal = internal->GetValue();
    store_changed(o.tools[kEditorTool].Path, path_, get_text(this, "edit"));
    store_changed(o.Editor_Advanced, advanced_, get_choice(this, "combo0") == 1);
    if (auto* wrap = find_control<wxCheckBox>(this, "check0")) o.Editor_WordWrap = wrap->GetValue();
}
