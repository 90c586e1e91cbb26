/*
 * Moves the Advanced page's controls to and from SetupState. Load fills every control, keeps a
 * pointer to the state for ShowStore, and binds the buttons and the persistence choice. Check
 * rejects a bad copy buffer before Store runs. Store rebuilds each option from the controls,
 * clamping the buffer again. Check-list items are matched to options by position, so the
 * resource's item order and the tables here must agree.
 */
#include "settings/config_advanced_page.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

#include "engine/command_table.h"
#include "resources/xrc.h"
#include "settings/config_viewers_page.h"

using tp::app::find_control;
using namespace tp::engine;

wxIMPLEMENT_DYNAMIC_CLASS(CConfig4, wxPanel);

namespace {

// "Test" items; the fifth (the ISO reader's Unicode tree) is no option of the record.
bool COptions::*const kTest[] = {&COptions::Tree_Tab,     &COptions::Tree_Follow, &COptions::UpToDrive,
                                 &COptions::Timing,       nullptr,                &COptions::BetterSort,
                                 &COptions::RenameMarkup, &COptions::IntDiff,     &COptions::QuickDir,
                                 &COptions::IconThread,   &COptions::SevenZipStream, &COptions::ListDividers};
constexpr unsigned kUnicodeTree = 4;
// Bit values ORed into Hotkey.modifiers, one for each "check3" item in order.
constexpr int kModifiers[] = {1, 2, 4}; // Alt, Ctrl, Shift

} // namespace

void CConfig4::Load(SetupState& state) {
    state_ = &state;
    const COptions& o = state.options;
    for (unsigned i = 0; i < kDriverItems.size(); ++i) {
        // A driver missing from the map shows as unchecked.
        auto it = o.drivers.find(kDriverItems[i]);
        set_checked(this, "check0", i, it != o.drivers.end() && it->second);
    }
    set_text(this, "edit1", o.Folder_Language);
    set_text(this, "edit3", o.Folder_Downloads);
    set_text(this, "edit0", o.PluginFolder);
    BindFolderPicker("browse1", "edit1");
    BindFolderPicker("browse3", "edit3");
    BindFolderPicker("browse0", "edit0");
    for (auto [button, page] : {std::pair{"download0", "%s/plugins"}, std::pair{"download1", "%s/languages"}})
        if (auto* b = find_control<wxButton>(this, button)) {
            b->Enable(!o.WebSite.empty());
            // The lambda captures a copy of the site from Load time, so the button opens that
            // address even if the record changes later.
            b->Bind(wxEVT_BUTTON, [site = o.WebSite, page = wxString(page)](wxCommandEvent&) { open_web_page(site, page); });
        }
    auto wcx = o.drivers.find("wcx");
    set_checked(this, "check2", 0, wcx != o.drivers.end() && wcx->second);
    set_checked(this, "check2", 1, o.WLX_Enable);
    set_checked(this, "check2", 2, o.EnableWDX);
    // The loaded value is kept so that Store can pass it to store_changed together with the box's
    // new state.
    wlx_ = o.WLX_Enable;
    if (auto* test = find_control<wxCheckListBox>(this, "check1"); test && test->GetCount() > 2)
        test->SetString(2, wxString::Format(test->GetString(2), key_text(0, WXK_BACK)));
    for (unsigned i = 0; i < std::size(kTest); ++i)
        set_checked(this, "check1", i, kTest[i] ? o.*kTest[i] : state.unicode_tree);
    for (unsigned i = 0; i < std::size(kModifiers); ++i)
        set_checked(this, "check3", i, (o.Hotkey.modifiers & kModifiers[i]) != 0);
    if (auto* key = find_control<wxChoice>(this, "combo0")) {
        key->Append(wxGetTranslation("(none)"));
        int selected = 0;
        for (int code : hotkey_keys()) {
            // Item 0 is "(none)", so key k of hotkey_keys sits at position k+1. A stored key not
            // in the list leaves the selection at "(none)".
            if (code == o.Hotkey.key) selected = static_cast<int>(key->GetCount());
            key->Append(hotkey_key_name(code));
        }
        key->SetSelection(selected);
    }
    if (auto* buffer = find_control<wxTextCtrl>(this, "edit2")) {
        // The validator has no bound variable and the default style. It only restricts typing to
        // integers; Check enforces the range.
        buffer->SetValidator(wxIntegerValidator<int>(nullptr, 0));
        // ChangeValue sets the text without sending a text-changed event.
        buffer->ChangeValue(wxString::Format("%d", o.CopyBuffer));
    }
    // The selection is set before the handler is bound, so loading does not trigger it. ShowStore
    // then runs once at the end.
    set_choice(this, "combo1", state.text_store ? 1 : 0);
    if (auto* persistence = find_control<wxChoice>(this, "combo1"))
        persistence->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowStore(); });
    BindPageButton("tools", "config5");
    ShowStore();
}

void CConfig4::ShowStore() {
    // Guards against a call before Load has stored the state.
    if (!state_) return;
    const bool text = get_choice(this, "combo1") == 1;
    if (auto* path = find_control<wxStaticText>(this, "path"))
        path->SetLabel(wxString::FromUTF8(text ? state_->ini_path : state_->config_path));
    // "Edit..." is enabled only when the text store is chosen and its file exists.
    if (wxWindow* edit = FindWindow(wxID_EDIT)) edit->Enable(text && state_->ini_exists);
}

wxString CConfig4::Check() {
    long kb = 0;
    // An empty result means the page is valid. A non-numeric entry, or one outside kCopyBufferMin
    // to kCopyBufferMax, yields the message.
    if (!get_text(this, "edit2").ToLong(&kb) || kb < kCopyBufferMin || kb > kCopyBufferMax)
        return wxString::Format(wxGetTranslation("The buffer size must be a number from %d to %d KB."), kCopyBufferMin,
                                kCopyBufferMax);
    return {};
}

void CConfig4::Store(SetupState& state) {
    COptions& o = state.options;
    for (unsigned i = 0; i < kDriverItems.size(); ++i) o.drivers[kDriverItems[i]] = is_checked(this, "check0", i);
    o.Folder_Language = get_text(this, "edit1");
    o.Folder_Downloads = get_text(this, "edit3");
    o.PluginFolder = get_text(this, "edit0");
    // The archive-plugin switch also lives in the drivers map, under "wcx".
    o.drivers["wcx"] = is_checked(this, "check2", 0);
    store_changed(o.WLX_Enable, wlx_, is_checked(this, "check2", 1));
    o.EnableWDX = is_checked(this, "check2", 2);
    for (unsigned i = 0; i < std::size(kTest); ++i) {
        if (kTest[i]) o.*kTest[i] = is_checked(this, "check1", i);
        else if (i == kUnicodeTree) state.unicode_tree = is_checked(this, "check1", i);
    }
    HotKey key;
    for (unsigned i = 0; i < std::size(kModifiers); ++i)
        if (is_checked(this, "check3", i)) key.modifiers |= kModifiers[i];
    const int index = get_choice(this, "combo0");
    const std::vector<int> keys = hotkey_keys();
    // Reverses the shift made in Load: selection 2 gives keys[1]. Selection 0 or an index past the
    // list gives 0.
    key.key = index > 0 && static_cast<size_t>(index) <= keys.size() ? keys[static_cast<size_t>(index - 1)] : 0;
    // With no key, the modifiers are cleared too, so a stored hot key never has modifiers without
    // a key.
    if (key.key == 0) key = {};
    o.Hotkey = key;
    long kb = 0;
    // Clamps even after Check has passed. Text that does not parse leaves the old CopyBuffer.
    if (get_text(this, "edit2").ToLong(&kb)) o.CopyBuffer = static_cast<int>(std::clamp<long>(kb, kCopyBufferMin, kCopyBufferMax));
    state.text_store = get_choice(this, "combo1") == 1;
}
