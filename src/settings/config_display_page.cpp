/*
 * Moves the Display page's check lists to and from the options record. Each list item maps by
 * position to a bool member in the tables below, and Load and Store walk the same tables.
 * Full-screen and size-format values go through fullscreen_shown/fullscreen_style and
 * size_formatted/size_format. Adding an option therefore means adding a list item and a table
 * entry at the same position.
 */
#include "settings/config_display_page.h"

#include <wx/button.h>

#include "engine/command_table.h"
#include "resources/xrc.h"

using tp::app::find_control;
using namespace tp::engine;

wxIMPLEMENT_DYNAMIC_CLASS(CConfig1, wxPanel);

namespace {

// Entry i of each table matches item i of its check list ("check0", "check2", "check5").
constexpr bool COptions::*kOptions[] = {&COptions::EnableHiddenSystem, &COptions::EnableShowKnownExt,
                                        &COptions::EnableShowIcons,    &COptions::EnableToolTips,
                                        &COptions::EnableShowFocus,    &COptions::EnableHostIcons,
                                        &COptions::CenterCaption};
constexpr bool COptions::*kFolders[] = {&COptions::EnableFolder_UpCase, &COptions::EnableFolder_Brackets,
                                        &COptions::EnableFolder_Bold};
constexpr bool COptions::*kMainWindow[] = {&COptions::EnableAlwaysOnTop, &COptions::EnableEscCloses,
                                           &COptions::EnableFocusLostMinimize};

} // namespace

void CConfig1::Load(SetupState& state) {
    const COptions& o = state.options;
    for (unsigned i = 0; i < std::size(kOptions); ++i) set_checked(this, "check0", i, o.*kOptions[i]);
    for (unsigned i = 0; i < std::size(kFolders); ++i) set_checked(this, "check2", i, o.*kFolders[i]);
    if (auto* main = find_control<wxCheckListBox>(this, "check5"); main && main->GetCount() > 1)
        main->SetString(1, wxString::Format(main->GetString(1), key_text(0, WXK_ESCAPE)));
    for (unsigned i = 0; i < std::size(kMainWindow); ++i) set_checked(this, "check5", i, o.*kMainWindow[i]);
    const FullscreenShown shown = fullscreen_shown(o.FullScreenStyle);
    for (unsigned i = 0; i < shown.size(); ++i) set_checked(this, "check1", i, shown[i]);
    set_checked(this, "check4", 0, size_formatted(o.SizeFormat));
    // The column setup button is hidden rather than bound.
    if (auto* columns = find_control<wxButton>(this, "col_setup")) columns->Hide();
    BindPageButton("font", "config_font");
    BindPageButton("color", "config_color");
}

void CConfig1::Store(SetupState& state) {
    COptions& o = state.options;
    for (unsigned i = 0; i < std::size(kOptions); ++i) o.*kOptions[i] = is_checked(this, "check0", i);
    for (unsigned i = 0; i < std::size(kFolders); ++i) o.*kFolders[i] = is_checked(this, "check2", i);
    for (unsigned i = 0; i < std::size(kMainWindow); ++i) o.*kMainWindow[i] = is_checked(this, "check5", i);
    // Value-initialised so every flag starts false before the checkboxes are read.
    FullscreenShown shown{};
    for (unsigned i = 0; i < shown.size(); ++i) shown[i] = is_checked(this, "check1", i);
    o.FullScreenStyle = fullscreen_style(shown);
    o.SizeFormat = size_format(is_checked(this, "check4", 0));
}
