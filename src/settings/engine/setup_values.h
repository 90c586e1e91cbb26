// The settings dialog's rules between its controls and the options record, without windows:
// the full-screen flags, the Size column, the font rows' choices and how an opened row finds its
// choice, the colour rows' schemes, elements and custom colours, the start-up choice and its
// desktop entry, and what confirming the dialog must redo (ApplyPlan).
#pragma once

#include <wx/string.h>

#include <array>
#include <vector>

#include "engine/options.h"
#include "platform/autostart.h"

namespace tp::engine {

// ---- Display page ------------------------------------------------------------------------------

// The four "Fullscreen mode" items (Show Menu, Show Toolbar, Show Statusbar, Show Caption): an
// unchecked item adds its flag (1, 2, 4, 16). The no-border flag (8) is added on entering full
// screen, never by the page.
using FullscreenShown = std::array<bool, 4>;
int fullscreen_style(const FullscreenShown& shown);
FullscreenShown fullscreen_shown(int style);

// "Size column: Formatted": 3 when checked, else 0.
inline int size_format(bool formatted) { return formatted ? 3 : 0; }
inline bool size_formatted(int format) { return format != 0; }

// ---- Fonts page ---------------------------------------------------------------------------------

// A font row's value: its position in "Default|System|Small|Custom".
enum FontChoice { kFontDefault = 0, kFontSystem = 1, kFontSmall = 2, kFontCustom = 3 };

struct FontRow {
    const char* label;              // "&Panel", ...
    wxString COptions::*font;       // the option
    std::vector<FontChoice> choices; // in list order
    int builtin;                    // the built-in font of Default
    bool system_fixed;              // System is the fixed-pitch font (else the GUI font)
};
// The six rows: Panel, Quickview, Simple text, Hex, Database, Keybar.
const std::array<FontRow, 6>& font_rows();
// The built-in font Default gives for `row` (the Keybar's is 4 when the program runs translated).
int default_builtin(size_t row, bool translated);

// The choice an opened row shows: the first of Default, Small and System (those the row offers)
// whose description equals `current`, else Custom. `described` gives a choice's description.
template <class Describe>
FontChoice match_font(const FontRow& row, const wxString& current, Describe&& described) {
    for (FontChoice c : {kFontDefault, kFontSmall, kFontSystem}) {
        bool offered = false;
        for (FontChoice o : row.choices) offered = offered || o == c;
        if (offered && described(c) == current) return c;
    }
    return kFontCustom;
}

// The font a row's choice gives: Default its built-in font, System the desktop's GUI or
// fixed-pitch font, Small built-in font 2, Custom `custom`.
struct SystemFonts {
    wxString gui, fixed;
};
wxString font_for_choice(size_t row, FontChoice choice, const BuiltinFonts& builtin, const SystemFonts& system,
                         const wxString& custom, bool translated);

// ---- Colors page --------------------------------------------------------------------------------

// The pane schemes in list order and their values: Classic 0, System colors 1, White 3, B/W 2,
// Custom 4.
inline constexpr std::array<int, 5> kPaneSchemeValues = {0, 1, 3, 2, 4};
inline constexpr int kPaneCustom = 4;
int pane_scheme_index(int value); // list position of a stored value (unknown: Classic)

// The pane row's eight elements in list order.
inline constexpr int kPaneElements = 8;
StoredColour pane_element(const PaneScheme& scheme, int element);
void set_pane_element(PaneScheme& scheme, int element, StoredColour colour);

// A viewer row's or the key bar's choice: 0 Classic, 1 System colors, 2 Custom. A stored value
// other than 0 and 1 reads as Custom.
inline int colour_choice(int stored) { return stored == 0 || stored == 1 ? stored : 2; }

// The pane row's state: the scheme shown and the custom colours held apart from it.
class PaneColourRow {
  public:
    // `system` is the "System colors" scheme as read from the desktop.
    PaneColourRow(int value, const PaneScheme& custom, const PaneScheme& system);
    int value() const { return value_; }
    void choose(int value) { value_ = value; }
    const PaneScheme& custom() const { return custom_; }
    // The colours of the scheme shown.
    PaneScheme shown() const;
    // A colour picked for `element`: on a built-in scheme its colours become the custom ones
    // first and the row switches to Custom.
    void pick(int element, StoredColour colour);

  private:
    int value_;
    PaneScheme custom_, system_;
};

// Writes the pane row into the options: the scheme, the custom colours, and "Show focus" when
// the panes take the system colours.
void store_pane_colours(COptions& options, const PaneColourRow& row);

// A viewer row (Text and Background: the set's Text and Back0) or the key bar (Text 1,
// Text 2, Background 1, Background 2 over its two sets): built-in colours per choice, the
// custom ones held apart.
class ViewerColourRow {
  public:
    // `builtin[0]` Classic, `builtin[1]` System colors; with `keybar` the row edits two sets
    // (`custom` key numbers, `custom2` labels).
    ViewerColourRow(int stored_choice, std::array<ColourSet, 2> custom, std::array<std::array<ColourSet, 2>, 2> builtin,
                    bool keybar);
    int choice() const { return choice_; }
    void choose(int choice) { choice_ = choice; }
    int elements() const { return keybar_ ? 4 : 2; }
    StoredColour colour(int element) const;
    void pick(int element, StoredColour colour);
    const std::array<ColourSet, 2>& custom() const { return custom_; }

  private:
    const std::array<ColourSet, 2>& shown() const;
    static StoredColour& slot(std::array<ColourSet, 2>& sets, int element, bool keybar);

    int choice_;
    std::array<ColourSet, 2> custom_;
    std::array<std::array<ColourSet, 2>, 2> builtin_;
    bool keybar_;
};

// ---- Advanced page ------------------------------------------------------------------------------

// The eleven container drivers of "Drivers", in the page's order.
inline constexpr std::array<const char*, 11> kDriverItems = {"zip", "iso", "arj", "tar", "gz", "bz2",
                                                             "cab", "msi", "winss", "dsk", "rar"};
// The copy buffer's range in kilobytes.
inline constexpr int kCopyBufferMin = 4, kCopyBufferMax = 65536;
// The tray hot key's modifiers (Alt 1, Ctrl 2, Shift 4) and the keys offered: A-Z, 0-9, F1-F12
// (codes of wxKeyCode: letters and digits as characters, F1 = 340).
bool valid_hotkey(const HotKey& key);
std::vector<int> hotkey_keys();
wxString hotkey_key_name(int code);

// ---- Settings page: the start-up choice ---------------------------------------------------------

enum StartupChoice { kStartOff, kStartTray, kStartMinimized, kStartNormal, kStartMaximized };
StartupChoice startup_choice(const platform::AutostartEntry& entry);
// Writes (or, for Off, removes) the program's entry for `executable`; 0 / -1 (errno).
int write_startup(StartupChoice choice, const std::string& name, const std::string& executable);

// ---- The dialog's working state ---------------------------------------------------------------

// What the pages edit: the working copy of the options and the settings that live outside them.
struct SetupState {
    COptions options;                   // the working copy (Cancel drops it)
    StartupChoice startup = kStartOff;  // the desktop's start-up entry
    bool text_store = false;            // "Persistence": Text file (else Config folder)
    std::string ini_path, config_path;  // where each kind of store lives
    bool ini_exists = false;            // the INI file exists (Edit... is offered)
    bool unicode_tree = false;          // the ISO reader's Unicode-tree switch (not stored)
    bool translated = false;            // the program runs translated (Keybar default font 4)
};

// ---- Confirming ---------------------------------------------------------------------------------

// What changed between the options before and after the dialog, so that apply redoes only that.
struct ApplyPlan {
    bool separator = false; // Slash: panes re-read, favourites re-read
    bool plugins = false;   // wcx/wlx/wdx switches or the set of drivers: plug-ins reloaded
    bool hotkey = false;    // the tray hot key is registered again
};
ApplyPlan plan_apply(const COptions& before, const COptions& after);

// ---- Export -------------------------------------------------------------------------------------

// Parts of export_store: a free temporary name beside `path` ("" and last_export_error() when the
// folder cannot take it); removing the temporary after a failure; renaming it into place.
std::string export_temp_path(const std::string& path);
wxString last_export_error();
wxString discard_export(const std::string& temp, const wxString& reason);
wxString finish_export(const std::string& temp, const std::string& path);

// Writes a whole store into `path` by `save_all`: a fresh store beside it (nothing of an existing
// file at `path` survives, whatever it held), flushed, then renamed over `path`. No command is run.
// Returns "" or the reason it failed.
template <class SaveAll> wxString export_store(const std::string& path, SaveAll&& save_all) {
    const std::string temp = export_temp_path(path);
    if (temp.empty()) return last_export_error();
    {
        auto store = CSettingsStore::open_file(temp);
        save_all(*store);
        if (!store->flush()) return discard_export(temp, store->error());
    }
    return finish_export(temp, path);
}

} // namespace tp::engine
