/*
 * Implements the dialog's rules that need no window. It converts the full-screen items to style
 * flags and back, holds the font-row table and resolves each font choice, and moves colour rows to
 * Custom when a colour is picked. It also checks hot keys, maps the start-up choice to and from
 * the autostart entry, and decides what confirming must redo. Export writes a temporary file
 * beside the target, then renames it into place. The only module-level state is the last export
 * error text.
 */
#include "settings/engine/setup_values.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdlib.h>
#include <unistd.h>

namespace tp::engine {

namespace {

// Index i pairs with FullscreenShown[i]; flag 8 never appears here.
constexpr int kFullscreenFlags[4] = {1, 2, 4, 16}; // no menu bar, toolbar, status bar, caption

} // namespace

int fullscreen_style(const FullscreenShown& shown) {
    int style = 0;
    // Example: shown {true, false, true, false} gives 2 | 16 = 18.
    for (size_t i = 0; i < shown.size(); ++i)
        if (!shown[i]) style |= kFullscreenFlags[i];
    return style;
}

FullscreenShown fullscreen_shown(int style) {
    FullscreenShown shown{};
    // Bits outside the four flags, such as 8, are ignored. Example: 18 gives {true, false, true,
    // false}.
    for (size_t i = 0; i < shown.size(); ++i) shown[i] = (style & kFullscreenFlags[i]) == 0;
    return shown;
}

const std::array<FontRow, 6>& font_rows() {
    // Built once on first call. Fields: label, option member, offered choices in list order,
    // Default's built-in font, and whether System means the fixed-pitch font.
    static const std::array<FontRow, 6> rows = {{
        {"&Panel", &COptions::font_pane, {kFontDefault, kFontSystem, kFontSmall, kFontCustom}, 0, false},
        {"&Quickview", &COptions::font_quick, {kFontDefault, kFontSystem, kFontCustom}, 2, true},
        {"&Simple text", &COptions::font_editor, {kFontDefault, kFontSmall, kFontSystem, kFontCustom}, 1, true},
        {"&Hex", &COptions::font_hex, {kFontDefault, kFontSystem, kFontCustom}, 2, true},
        {"&Database", &COptions::font_database, {kFontDefault, kFontCustom}, 0, false},
        {"&Keybar", &COptions::font_keybar, {kFontDefault, kFontSystem, kFontCustom}, 3, false},
    }};
    return rows;
}

int default_builtin(size_t row, bool translated) {
    // Row 5 is the Keybar.
    if (row == 5 && translated) return 4;
    return font_rows()[row].builtin;
}

wxString font_for_choice(size_t row, FontChoice choice, const BuiltinFonts& builtin, const SystemFonts& system,
                         const wxString& custom, bool translated) {
    switch (choice) {
    // Example: Quickview (row 1) on Default gives builtin[2].
    case kFontDefault: return builtin[static_cast<size_t>(default_builtin(row, translated))];
    case kFontSystem: return font_rows()[row].system_fixed ? system.fixed : system.gui;
    // Small is built-in font 2 for every row.
    case kFontSmall: return builtin[2];
    // Custom, and any value outside the enum, returns the custom font.
    default: return custom;
    }
}

void store_pane_colours(COptions& options, const PaneColourRow& row) {
    options.color_scheme = row.value();
    options.custom_scheme = row.custom();
    // Value 1 is System colors. Choosing it also turns Show focus on, while other schemes leave
    // that option as it was.
    if (row.value() == 1) options.EnableShowFocus = true;
}

int pane_scheme_index(int value) {
    // Example: value 2 (B/W) gives list position 3; an unknown value gives 0.
    for (size_t i = 0; i < kPaneSchemeValues.size(); ++i)
        if (kPaneSchemeValues[i] == value) return static_cast<int>(i);
    return 0;
}

namespace {

// "Text|Text - focus|Background 1|Background 2|Text - selected|Background - focus|
//  Background - selected 1|Background - selected 2"
StoredColour& pane_slot(PaneScheme& s, int element) {
    // Element 7, and any value outside 0 to 7, falls to selected.back1.
    switch (element) {
    case 0: return s.normal.text;
    case 1: return s.focus.text;
    case 2: return s.normal.back0;
    case 3: return s.normal.back1;
    case 4: return s.selected.text;
    case 5: return s.focus.back0;
    case 6: return s.selected.back0;
    default: return s.selected.back1;
    }
}

} // namespace

StoredColour pane_element(const PaneScheme& scheme, int element) {
    // The cast only lets the read share pane_slot; the colour is returned by value and the scheme
    // is not changed.
    return pane_slot(const_cast<PaneScheme&>(scheme), element);
}

void set_pane_element(PaneScheme& scheme, int element, StoredColour colour) { pane_slot(scheme, element) = colour; }

PaneColourRow::PaneColourRow(int value, const PaneScheme& custom, const PaneScheme& system)
    : value_(value >= 0 && value <= kPaneCustom ? value : 0), custom_(custom), system_(system) {}

PaneScheme PaneColourRow::shown() const {
    if (value_ == kPaneCustom) return custom_;
    // 1 is the desktop's scheme, held as given; the rest come from the built-in schemes.
    if (value_ == 1) return system_;
    return builtin_pane_scheme(value_);
}

void PaneColourRow::pick(int element, StoredColour colour) {
    // The first pick copies the whole shown scheme into the custom one, so the other elements keep
    // the colours the user saw. Later picks change only their own element.
    if (value_ != kPaneCustom) {
        custom_ = shown();
        value_ = kPaneCustom;
    }
    set_pane_element(custom_, element, colour);
}

ViewerColourRow::ViewerColourRow(int stored_choice, std::array<ColourSet, 2> custom,
                                 std::array<std::array<ColourSet, 2>, 2> builtin, bool keybar)
    : choice_(colour_choice(stored_choice)), custom_(custom), builtin_(builtin), keybar_(keybar) {}

const std::array<ColourSet, 2>& ViewerColourRow::shown() const {
    // choose() stores its argument unchecked, so choice_ must be 0, 1 or 2 when this indexes
    // builtin_.
    return choice_ == 2 ? custom_ : builtin_[static_cast<size_t>(choice_)];
}

// Viewer: Text, Background. Key bar: Text 1, Text 2, Background 1, Background 2.
StoredColour& ViewerColourRow::slot(std::array<ColourSet, 2>& sets, int element, bool keybar) {
    // A viewer row edits only set 0: element 0 is its text, any other element its back0.
    if (!keybar) return element == 0 ? sets[0].text : sets[0].back0;
    ColourSet& set = sets[static_cast<size_t>(element % 2)];
    // Key bar: element 0 is set 0's text, 1 is set 1's text, 2 is set 0's back0 and 3 is set 1's
    // back0.
    return element < 2 ? set.text : set.back0;
}

StoredColour ViewerColourRow::colour(int element) const {
    return slot(const_cast<std::array<ColourSet, 2>&>(shown()), element, keybar_);
}

void ViewerColourRow::pick(int element, StoredColour colour) {
    if (choice_ != 2) {
        // Only the colours the row shows come over; a viewer set's Back1 stays the custom one.
        for (int e = 0; e < elements(); ++e) slot(custom_, e, keybar_) = this->colour(e);
        choice_ = 2;
    }
    slot(custom_, element, keybar_) = colour;
}

bool valid_hotkey(const HotKey& key) {
    // Zero modifiers with key 0 means no hot key, and that is accepted.
    if (key.modifiers == 0 && key.key == 0) return true; // none
    // Modifiers are a bit mask of Alt 1, Ctrl 2 and Shift 4, so only 0 to 7 are valid.
    if (key.modifiers < 0 || key.modifiers > 7) return false;
    for (int code : hotkey_keys())
        if (code == key.key) return true;
    return false;
}

std::vector<int> hotkey_keys() {
    std::vector<int> keys;
    for (int c = 'A'; c <= 'Z'; ++c) keys.push_back(c);
    for (int c = '0'; c <= '9'; ++c) keys.push_back(c);
    // F1 to F12 are codes 340 to 351.
    for (int f = 0; f < 12; ++f) keys.push_back(340 + f); // WXK_F1 ...
    return keys;
}

wxString hotkey_key_name(int code) {
    // Example: 345 gives "F6". Any other code is shown as its character.
    if (code >= 340 && code < 352) return wxString::Format("F%d", code - 339);
    return wxString(static_cast<wxChar>(code));
}

StartupChoice startup_choice(const platform::AutostartEntry& entry) {
    // With no entry the choice is Off. A tray entry reads as Tray whatever its show mode.
    if (!entry.exists) return kStartOff;
    if (entry.tray) return kStartTray;
    switch (entry.show) {
    case platform::AutostartShow::Minimized: return kStartMinimized;
    case platform::AutostartShow::Maximized: return kStartMaximized;
    default: return kStartNormal;
    }
}

int write_startup(StartupChoice choice, const std::string& name, const std::string& executable) {
    using platform::AutostartShow;
    switch (choice) {
    // Returns the platform call's result unchanged.
    case kStartOff: return platform::remove_autostart(name);
    case kStartTray: return platform::write_autostart(name, executable, true, AutostartShow::Normal);
    case kStartMinimized: return platform::write_autostart(name, executable, false, AutostartShow::Minimized);
    case kStartMaximized: return platform::write_autostart(name, executable, false, AutostartShow::Maximized);
    default: return platform::write_autostart(name, executable, false, AutostartShow::Normal);
    }
}

ApplyPlan plan_apply(const COptions& before, const COptions& after) {
    ApplyPlan plan;
    plan.separator = before.Slash != after.Slash;
    // Any change among these switches, drivers, folder or stream setting reloads the plug-ins.
    plan.plugins = before.WLX_Enable != after.WLX_Enable || before.EnableWDX != after.EnableWDX ||
                   before.drivers != after.drivers || before.PluginFolder != after.PluginFolder ||
                   before.SevenZipStream != after.SevenZipStream;
    plan.hotkey = !(before.Hotkey == after.Hotkey);
    return plan;
}

namespace {
// Set by the last failed export_temp_path. No success clears it, so it only means something right
// after an empty return.
wxString g_export_error;
wxString errno_text(int e) { return wxString::FromUTF8(std::strerror(e)); }
} // namespace

std::string export_temp_path(const std::string& path) {
    // mkstemp replaces the trailing XXXXXX in place and creates the file in path's folder, so the
    // later rename stays within that folder.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        g_export_error = errno_text(errno);
        return {};
    }
    // Only the name is needed, since the store opens the file again by name.
    close(fd);
    return temp;
}

wxString last_export_error() { return g_export_error; }

wxString discard_export(const std::string& temp, const wxString& reason) {
    std::remove(temp.c_str());
    // An empty reason is replaced by a general message.
    return reason.empty() ? wxString("the file could not be written") : reason;
}

wxString finish_export(const std::string& temp, const std::string& path) {
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        // errno is saved first, because remove may change it.
        const int saved = errno;
        std::remove(temp.c_str());
        return errno_text(saved);
    }
    return {};
}

} // namespace tp::engine
