// The command vocabulary's tables: default key bindings, the program's stock accelerators, the
// key names used to show keys, the four layers of the function-key bar and the reserved
// identifier ranges.
//
// A command is a toolkit standard identifier (wxID_EXIT) or a resource name (`file_copy`) whose
// identifier the toolkit's resource-identifier allocator hands out; these tables name commands
// with CommandRef and resolve them through a CommandIds source, so they need no window. The
// program's CommandIds is the XRCID allocator (resources/xrc.h).
#pragma once

#include <wx/string.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace tp::engine {

// Modifier flags of an accelerator (the same values as wxACCEL_ALT, _CTRL, _SHIFT).
enum AccelFlag : int { kAccelNone = 0, kAccelAlt = 1, kAccelCtrl = 2, kAccelShift = 4 };

// A command as a table names it: a standard identifier, or else a resource name.
struct CommandRef {
    int standard = 0;
    const char* name = nullptr;
    bool is_standard() const { return standard != 0; }
};

// Hands out command identifiers by resource name; the same name always gives the same identifier.
class CommandIds {
  public:
    virtual ~CommandIds() = default;
    virtual int id(const wxString& name) = 0;
    int resolve(const CommandRef& c) { return c.is_standard() ? c.standard : id(c.name); }
};

struct AccelEntry {
    int flags = 0;   // AccelFlag combination
    int key = 0;     // toolkit key code; letters as upper-case character codes
    int command = 0; // command identifier
    bool operator==(const AccelEntry&) const = default;
};

// The default bindings in table order (where two entries bind the same key the earlier one
// applies). With close_instead_of_exit Ctrl+W is wxID_CLOSE, else wxID_EXIT. Ctrl+1 is
// `window_twinpane`; when `tool_count` is given, Ctrl+2, Ctrl+3, ... go to "dlltool0",
// "dlltool1", ..., one per tool (at most Ctrl+9).
std::vector<AccelEntry> build_accelerator_table(CommandIds& ids, bool close_instead_of_exit,
                                                std::optional<size_t> tool_count = std::nullopt);

// The program's own stock accelerator of a standard command (wxID_CLOSE Ctrl+W, ...) or of
// `goto`; nothing for other commands (the GUI falls back to the toolkit's stock accelerator).
std::optional<AccelEntry> stock_accelerator(CommandIds& ids, int command);

// The entry a key press gives: the first entry in table order with these flags and key.
std::optional<AccelEntry> find_binding(const std::vector<AccelEntry>& table, int flags, int key);

// The display text of a key ("Ctrl+F9", "Alt+Enter", "Num+", "Q"): modifiers from the key-name
// table, F1..F12 from "{key}F%d", named keys from the key-name table, else the character.
wxString key_text(int flags, int key);

// Accelerator text: the key text of the first entry bound to `command`, or empty.
wxString accelerator_text(const std::vector<AccelEntry>& table, int command);

// The key-name table: 26 pairs of key code and catalogue text ("{key}Up", ...).
struct KeyName {
    int key;
    const char* text;
};
const std::array<KeyName, 26>& key_names();

// The function-key bar: four layers (0 plain, 1 Ctrl, 2 Alt, 3 Shift) of twelve buttons.
inline constexpr int kKeyBarLayers = 4;
inline constexpr int kKeyBarKeys = 12;

struct KeyBarLayerDef {
    std::array<CommandRef, kKeyBarKeys> commands;
    int label_list;   // catalogue entry with the labels, 0 for none
    int tooltip_list; // catalogue entry with the tool tips, 0 for none
};
const KeyBarLayerDef& key_bar_layer(int layer);

// One button of a key-bar layer, ready to show.
struct KeyBarButton {
    int command = 0;
    wxString label;   // may be empty
    wxString tooltip; // may be empty
    bool check = false; // shows the command's checked state
};
// The twelve buttons of a layer: labels and tool tips from the catalogue (translated); a button
// without a tool tip whose command is standard or `goto` takes the command's accelerator text
// from `table`.
std::array<KeyBarButton, kKeyBarKeys> key_bar_buttons(int layer, CommandIds& ids, const std::vector<AccelEntry>& table);

// Reserved identifier ranges: names "fav%d" 0-25, "menu%d" 0-19, "drive%d" 0-31, "dlltool%d" 0-10,
// "expctx%d" 0-999, reserved in this order at start-up.
struct IdRange {
    const char* format;
    int first;
    int last;
    wxString name(int n) const { return wxString::Format(format, n); }
    int count() const { return last - first + 1; }
};
inline constexpr IdRange kFavRange{"fav%d", 0, 25};
inline constexpr IdRange kMenuRange{"menu%d", 0, 19};
inline constexpr IdRange kDriveRange{"drive%d", 0, 31};
inline constexpr IdRange kDllToolRange{"dlltool%d", 0, 10};
inline constexpr IdRange kExpCtxRange{"expctx%d", 0, 999};
inline constexpr IdRange kReservedRanges[] = {kFavRange, kMenuRange, kDriveRange, kDllToolRange, kExpCtxRange};

// Gives every name of the range an identifier in order. The allocator may count up or down (the
// toolkit's resource-identifier allocator counts down), but the identifiers of a range must be
// consecutive. When they are not (a name had one already) logs "Error with %s range: already
// XRCID'd somewhere" with the format through wxLogError and returns false.
bool reserve_range(CommandIds& ids, const IdRange& range);

// The position of `command` in the range (its distance from the identifier of the first name, in
// the allocator's direction), or nothing when it lies outside.
std::optional<int> range_index(CommandIds& ids, const IdRange& range, int command);

// The lowest and highest identifier of a reserved range (for binding handlers to all of it).
std::pair<int, int> range_bounds(CommandIds& ids, const IdRange& range);

} // namespace tp::engine
