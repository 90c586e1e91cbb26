#include "panes/typing_keys.h"

#include <wx/accel.h>

#include <vector>

namespace tp::panes {

namespace {

std::vector<wxAcceleratorEntry> typing_entries() {
    std::vector<wxAcceleratorEntry> keys;
    auto add = [&keys](int key) {
        for (int flags : {wxACCEL_NORMAL, wxACCEL_SHIFT})
            keys.emplace_back(flags, key, wxID_NONE);
    };
    for (int key = ' '; key < 127; ++key)
        add(key);
    for (int key : {WXK_BACK, WXK_DELETE, WXK_INSERT, WXK_HOME, WXK_END, WXK_LEFT, WXK_RIGHT, WXK_NUMPAD_ADD,
                    WXK_NUMPAD_SUBTRACT, WXK_NUMPAD_MULTIPLY, WXK_NUMPAD_DIVIDE, WXK_NUMPAD_DECIMAL})
        add(key);
    return keys;
}

} // namespace

void keep_typing_keys(wxWindow* field, bool chords) {
    std::vector<wxAcceleratorEntry> keys = typing_entries();
    if (chords) {
        const int chord_keys[] = {'A',      'C',     'V',      'X',       'Z',      WXK_INSERT,
                                  WXK_HOME, WXK_END, WXK_LEFT, WXK_RIGHT, WXK_BACK, WXK_DELETE};
        for (int key : chord_keys)
            for (int flags : {int(wxACCEL_CTRL), wxACCEL_CTRL | wxACCEL_SHIFT})
                keys.emplace_back(flags, key, wxID_NONE);
    }
    field->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
    // The key's command stops here unhandled (a command handler further up, such as the frame's
    // command router, would take it and the key with it): the toolkit then gives the key to the
    // field.
    auto stop = [](wxCommandEvent& e) {
        e.Skip();
        e.StopPropagation();
    };
    field->Bind(wxEVT_MENU, stop, wxID_NONE);
    field->Bind(wxEVT_BUTTON, stop, wxID_NONE);
}

} // namespace tp::panes
