/*
 * Holds the fixed tables of default key bindings, stock accelerators, key names and
 * function-key-bar layers, and turns them into identifiers on demand. Each table names commands
 * with CommandRef, and the helpers resolve them through the CommandIds passed in, so a name gets
 * its identifier from the allocator when it is first resolved. build_accelerator_table joins the
 * binding tables in a fixed order, and find_binding and accelerator_text scan the result front to
 * back, so that order decides which of two entries for one key or one command wins. The range
 * helpers check and locate the reserved blocks of numbered names.
 */
#include "engine/command_table.h"

#include <wx/defs.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <algorithm>

#include "engine/catalogue.h"

namespace tp::engine {

namespace {

// S names a standard identifier and N a resource name that is resolved later; a CommandRef whose
// standard is 0 is read as a name.
constexpr CommandRef S(int id) { return {id, nullptr}; }
constexpr CommandRef N(const char* name) { return {0, name}; }

// Short names for the modifier flags, so that each binding below fits on one line.
constexpr int A = kAccelAlt, C = kAccelCtrl, Sh = kAccelShift;

// One row of a binding table: modifier flags, key code and the command, which stays unresolved
// until append or stock_accelerator.
struct Binding {
    int flags;
    int key;
    CommandRef command;
};

// Entries 1-14 of the default table (1-13 are the stock accelerators).
constexpr Binding kHead[] = {
    {C, 'X', S(wxID_CUT)},
    {C, 'C', S(wxID_COPY)},
    {C, 'V', S(wxID_PASTE)},
    {0, WXK_F1, S(wxID_HELP)},
    {C, 'O', S(wxID_OPEN)},
    {C, 'P', S(wxID_PRINT)},
    {C | Sh, 'P', S(wxID_PREVIEW)},
    {A, WXK_F11, S(wxID_ICONIZE_FRAME)},
    {C, 'A', S(wxID_SELECTALL)},
    {A, WXK_RETURN, S(wxID_PROPERTIES)},
    {A, WXK_LEFT, S(wxID_BACKWARD)},
    {A, WXK_RIGHT, S(wxID_FORWARD)},
    {Sh, WXK_F1, S(wxID_ABOUT)},
    {C, 'R', S(wxID_REFRESH)},
};

// Entries 16-20.
constexpr Binding kSelection[] = {
    {C, 'T', N("tab")},
    {0, WXK_SPACE, S(wxID_UNDERLINE)},
    {0, WXK_INSERT, S(wxID_UNDERLINE)},
    {0, WXK_SPACE, N("selection_toggle")},
    {0, WXK_INSERT, N("selection_toggle")},
};

// The entries after Ctrl+1 and the tools.
constexpr Binding kTail[] = {
    {0, WXK_F2, N("rename")},
    {0, WXK_F3, N("view")},
    {0, WXK_F4, N("edit")},
    {0, WXK_F5, N("file_copy")},
    {0, WXK_F6, N("file_renmov")},
    {0, WXK_F7, N("mkdir")},
    {0, WXK_F8, S(wxID_CLEAR)},
    {0, WXK_F9, N("pulldown")},
    {0, WXK_F10, S(wxID_EXIT)},
    {0, WXK_F11, N("view_fullscreen")},
    {0, WXK_F12, N("usermenu")},
    {Sh, WXK_F4, N("mkfile_text")},
    {Sh, WXK_F9, N("save_config")},
    {Sh, WXK_F10, N("network_nethood")},
    {Sh, WXK_F12, N("usermenu_new")},
    {C, WXK_F1, N("left_toggle")},
    {C, WXK_F2, N("right_toggle")},
    {C, WXK_F3, S(wxID_VIEW_SORTNAME)},
    {C, WXK_F4, S(wxID_VIEW_SORTTYPE)},
    {C, WXK_F5, S(wxID_VIEW_SORTDATE)},
    {C, WXK_F6, S(wxID_VIEW_SORTSIZE)},
    {C, WXK_F7, N("sort_none")},
    {C, WXK_F9, S(wxID_PREFERENCES)},
    {A, WXK_F1, N("left_drive")},
    {A, WXK_F2, N("right_drive")},
    {A, WXK_F3, N("int_view")},
    {A, WXK_F4, N("int_edit")},
    {A, WXK_F5, N("file_compress")},
    {A, WXK_F7, N("cmd_find")},
    {A, WXK_F8, N("cmd_history")},
    {A, WXK_F9, N("file_decompress")},
    {A, WXK_F10, N("cmd_tree")},
    {Sh, WXK_RETURN, N("file_open")},
    {C, WXK_RETURN, S(wxID_APPLY)},
    {0, WXK_RETURN, N("file_openexplore")},
    {0, WXK_DELETE, S(wxID_CLEAR)},
    {C, 'F', N("ftp_connect")},
    {C, '=', N("panel_clone")},
    {C, 'U', N("panel_swap")},
    {C, 'D', N("fav_add")},
    {C | Sh, 'D', N("fav_edit")},
    {C, WXK_PAGEDOWN, S(wxID_DOWN)},
    {C, WXK_PAGEUP, S(wxID_UP)},
    {0, WXK_BACK, S(wxID_UP)},
    {C, WXK_HOME, S(wxID_HOME)},
    {C, '\\', S(wxID_HOME)},
    {C, 'N', N("mkfile_text")},
    {A | Sh, WXK_F4, N("int_mkfile_text")},
    {C | Sh, 'N', S(wxID_NEW)},
    {0, WXK_NUMPAD_ADD, S(wxID_ADD)},
    {C | Sh, 'C', N("copy_full")},
    {Sh, WXK_NUMPAD_ADD, N("copy_full")},
    {C, WXK_NUMPAD_ADD, S(wxID_SELECTALL)},
    {Sh, WXK_DELETE, S(wxID_CUT)},
    {C, WXK_INSERT, S(wxID_COPY)},
    {Sh, WXK_INSERT, S(wxID_PASTE)},
    {C | Sh, 'A', N("selection_none")},
    {C, WXK_NUMPAD_SUBTRACT, N("selection_none")},
    {0, WXK_NUMPAD_SUBTRACT, S(wxID_REMOVE)},
    {0, WXK_NUMPAD_MULTIPLY, N("selection_inv")},
    {Sh, '*', N("selection_inv")},
    {C, 'L', N("pane_info")},
    {C, 'Q', N("quick_key")},
    {C, 'Q', N("mode_quick")},
    {A, WXK_HOME, N("folder")},
    {C | Sh, 'O', N("dir_cmd")},
    {C | Sh, 'X', N("explorer")},
    {C, 'Z', S(wxID_UNDO)},
    {C, 'M', N("disk_mount")},
    {C, 'J', N("disk_eject")},
    {C, 'S', S(wxID_SAVEAS)},
    {C, WXK_TAB, N("ctrltab")},
    {C | Sh, WXK_TAB, N("ctrltab")},
};

// Searched only by stock_accelerator and never copied into build_accelerator_table, so its keys
// can differ from the defaults: Ctrl+Q is wxID_EXIT here but a named command in kTail.
constexpr Binding kStock[] = {
    {C, 'W', S(wxID_CLOSE)},
    {C | Sh, 'S', S(wxID_SAVEAS)},
    {C, 'Q', S(wxID_EXIT)},
    {C, 'Z', S(wxID_UNDO)},
    {C, 'Y', S(wxID_REDO)},
    {0, WXK_F1, S(wxID_HELP)},
    {C, 'P', S(wxID_PRINT)},
    {C | Sh, 'P', S(wxID_PREVIEW)},
    {Sh, WXK_F1, S(wxID_ABOUT)},
    {C, WXK_F9, S(wxID_PREFERENCES)},
    {0, WXK_DELETE, S(wxID_CLEAR)},
    {C, 'A', S(wxID_SELECTALL)},
    {C, 'H', S(wxID_REPLACE)},
    {A, WXK_RETURN, S(wxID_PROPERTIES)},
    {A, WXK_RIGHT, S(wxID_FORWARD)},
    {A, WXK_LEFT, S(wxID_BACKWARD)},
    {0, WXK_F5, S(wxID_REFRESH)},
    {A, WXK_F11, S(wxID_ICONIZE_FRAME)},
    {C, 'G', N("goto")},
};

// Pairs each named key with a catalogue text that key_text translates on lookup. The numpad and
// main PgUp, PgDn, Home and End keys share a text, so both keys of each pair display alike.
constexpr std::array<KeyName, 26> kKeyNames = {{
    {WXK_UP, wxTRANSLATE("{key}Up")},
    {WXK_DOWN, wxTRANSLATE("{key}Down")},
    {WXK_LEFT, wxTRANSLATE("{key}Left")},
    {WXK_RIGHT, wxTRANSLATE("{key}Right")},
    {WXK_ESCAPE, wxTRANSLATE("{key}Escape")},
    {WXK_CONTROL, wxTRANSLATE("{key}Ctrl")},
    {WXK_ALT, wxTRANSLATE("{key}Alt")},
    {WXK_SHIFT, wxTRANSLATE("{key}Shift")},
    {WXK_SPACE, wxTRANSLATE("{key}Space")},
    {WXK_INSERT, wxTRANSLATE("{key}Insert")},
    {WXK_NUMPAD_PAGEUP, wxTRANSLATE("{key}PgUp")},
    {WXK_NUMPAD_PAGEDOWN, wxTRANSLATE("{key}PgDn")},
    {WXK_NUMPAD_HOME, wxTRANSLATE("{key}Home")},
    {WXK_NUMPAD_END, wxTRANSLATE("{key}End")},
    {WXK_RETURN, wxTRANSLATE("{key}Enter")},
    {WXK_DELETE, wxTRANSLATE("{key}Del")},
    {WXK_BACK, wxTRANSLATE("{key}Back")},
    {WXK_NUMPAD_MULTIPLY, wxTRANSLATE("{key}Num*")},
    {WXK_NUMPAD_ADD, wxTRANSLATE("{key}Num+")},
    {WXK_NUMPAD_SUBTRACT, wxTRANSLATE("{key}Num-")},
    {WXK_NUMPAD_DIVIDE, wxTRANSLATE("{key}Num/")},
    {WXK_PAGEUP, wxTRANSLATE("{key}PgUp")},
    {WXK_PAGEDOWN, wxTRANSLATE("{key}PgDn")},
    {WXK_HOME, wxTRANSLATE("{key}Home")},
    {WXK_END, wxTRANSLATE("{key}End")},
    {WXK_NUMPAD_ENTER, wxTRANSLATE("{key}NumEnter")},
}};

// The codes the key-name table is known by.
static_assert(WXK_UP == 315 && WXK_DOWN == 317 && WXK_LEFT == 314 && WXK_RIGHT == 316);
// If the toolkit's key codes differ from these values, the build stops here.
static_assert(WXK_CONTROL == 308 && WXK_ALT == 307 && WXK_SHIFT == 306 && WXK_INSERT == 322);
static_assert(WXK_NUMPAD_PAGEUP == 380 && WXK_NUMPAD_PAGEDOWN == 381 && WXK_NUMPAD_HOME == 375);
static_assert(WXK_NUMPAD_END == 382 && WXK_NUMPAD_MULTIPLY == 387 && WXK_NUMPAD_ADD == 388);
static_assert(WXK_NUMPAD_SUBTRACT == 390 && WXK_NUMPAD_DIVIDE == 392 && WXK_NUMPAD_ENTER == 370);
static_assert(WXK_PAGEUP == 366 && WXK_PAGEDOWN == 367 && WXK_HOME == 313 && WXK_END == 312);

// The layers follow the header's order (plain, Ctrl, Alt, Shift), with twelve commands per layer.
// The Shift layer holds only disable names and 0 for both catalogue entries, so its buttons get
// empty labels and tool tips.
const std::array<KeyBarLayerDef, kKeyBarLayers> kLayers = {{
    {{S(wxID_HELP), N("rename"), N("view"), N("edit"), N("file_copy"), N("file_renmov"), N("mkdir"),
      S(wxID_CLEAR), N("pulldown"), S(wxID_EXIT), N("view_fullscreen"), N("usermenu")},
     kMsgKeyBarLabels, kMsgKeyBarTips},
    {{N("left_toggle"), N("right_toggle"), S(wxID_VIEW_SORTNAME), S(wxID_VIEW_SORTTYPE), S(wxID_VIEW_SORTDATE),
      S(wxID_VIEW_SORTSIZE), N("sort_none"), N("disable0"), S(wxID_PREFERENCES), N("disable2"), N("disable3"),
      N("disable4")},
     kMsgKeyBarCtrlLabels, kMsgKeyBarCtrlTips},
    {{N("left_drive"), N("right_drive"), N("int_view"), N("int_edit"), N("file_compress"), N("disable4"),
      N("cmd_find"), N("cmd_history"), N("file_decompress"), N("cmd_tree"), S(wxID_ICONIZE_FRAME), N("disable4")},
     kMsgKeyBarAltLabels, kMsgKeyBarAltTips},
    {{N("disable0"), N("disable1"), N("disable2"), N("disable3"), N("disable4"), N("disable5"), N("disable6"),
      N("disable7"), N("disable8"), N("disable9"), N("disable10"), N("disable11")},
     0, 0},
}};

// Returns true for the four sort standards and for the four named toggles. Any other standard
// identifier returns false without a name check; only a reference with standard 0 falls through to
// the name test.
bool is_check_command(const CommandRef& c) {
    switch (c.standard) {
    case wxID_VIEW_SORTNAME:
    case wxID_VIEW_SORTTYPE:
    case wxID_VIEW_SORTDATE:
    case wxID_VIEW_SORTSIZE: return true;
    case 0: break;
    default: return false;
    }
    const wxString name = c.name;
    return name == "view_fullscreen" || name == "left_toggle" || name == "right_toggle" || name == "sort_none";
}

// Resolves the command while the table is built, so a name gets its identifier the first time a
// binding uses it.
void append(std::vector<AccelEntry>& out, CommandIds& ids, const Binding& b) {
    out.push_back({b.flags, b.key, ids.resolve(b.command)});
}

} // namespace

// Builds the table in this order: kHead, Ctrl+W, kSelection, Ctrl+1, the tool keys, then kTail.
// The entry numbers in the comments (15 for Ctrl+W, 21 for Ctrl+1) depend on this order.
std::vector<AccelEntry> build_accelerator_table(CommandIds& ids, bool close_instead_of_exit,
                                                std::optional<size_t> tool_count) {
    std::vector<AccelEntry> out;
    for (const Binding& b : kHead) append(out, ids, b);
    // Ctrl+W is added outside the tables because its command depends on close_instead_of_exit.
    out.push_back({C, 'W', close_instead_of_exit ? wxID_CLOSE : wxID_EXIT});
    // kSelection binds Space and Insert twice each. find_binding returns wxID_UNDERLINE for those
    // keys, while accelerator_text for selection_toggle still finds Space.
    for (const Binding& b : kSelection) append(out, ids, b);
    out.push_back({C, '1', ids.id("window_twinpane")});
    if (tool_count) {
        // Three bounds limit the tool keys: tool_count, eight keys (Ctrl+2 to Ctrl+9), and the
        // last index of the dlltool range. With tool_count 3 the loop adds Ctrl+2, Ctrl+3 and
        // Ctrl+4 for dlltool0, dlltool1 and dlltool2; with 12 it stops after i = 7 at Ctrl+9.
        for (size_t i = 0; i < *tool_count && i < 8 && static_cast<int>(i) <= kDllToolRange.last; ++i)
            out.push_back({C, '2' + static_cast<int>(i), ids.id(kDllToolRange.name(static_cast<int>(i)))});
    }
    // kTail binds Ctrl+Q twice, and find_binding stops at the first match, so the second entry is
    // only reached by accelerator_text, which searches by command.
    for (const Binding& b : kTail) append(out, ids, b);
    return out;
}

// Resolves each kStock entry until one matches the command and returns the first match in table
// order. When nothing earlier matches, the scan resolves "goto" as well, which gives that name an
// identifier.
std::optional<AccelEntry> stock_accelerator(CommandIds& ids, int command) {
    for (const Binding& b : kStock) {
        if (ids.resolve(b.command) == command) return AccelEntry{b.flags, b.key, command};
    }
    return std::nullopt;
}

// A linear scan that needs the exact flag combination: Ctrl+Shift+P does not match an entry for
// Ctrl+P.
std::optional<AccelEntry> find_binding(const std::vector<AccelEntry>& table, int flags, int key) {
    for (const AccelEntry& e : table) {
        if (e.flags == flags && e.key == key) return e;
    }
    return std::nullopt;
}

const std::array<KeyName, 26>& key_names() { return kKeyNames; }

// Builds the modifiers in the fixed order Ctrl, Alt, Shift, each followed by "+", then adds the
// key. For kAccelCtrl | kAccelAlt with WXK_F9 it gives the translated Ctrl and Alt texts, then F9
// from key - WXK_F1 + 1 = 9. A key that is neither a function key, a named key nor a printable
// character leaves only the modifier part, which may be empty.
wxString key_text(int flags, int key) {
    // Returns an empty string for a code that is not in the table, which lets the chain below try
    // its next case.
    auto name_of = [](int code) -> wxString {
        for (const KeyName& k : kKeyNames) {
            if (k.key == code) return translate_text(k.text);
        }
        return {};
    };
    wxString text;
    if (flags & kAccelCtrl) text += name_of(WXK_CONTROL) + "+";
    if (flags & kAccelAlt) text += name_of(WXK_ALT) + "+";
    if (flags & kAccelShift) text += name_of(WXK_SHIFT) + "+";
    if (key >= WXK_F1 && key <= WXK_F24) {
        text += wxString::Format(translate_text(wxTRANSLATE("{key}F%d")), key - WXK_F1 + 1);
    } else if (wxString named = name_of(key); !named.empty()) {
        text += named;
    } else if (key > ' ' && key < WXK_DELETE) {
        text += wxString(wxUniChar(key));
    }
    return text;
}

// The first matching entry in table order supplies the text, so for a command bound to several
// keys the earliest binding is shown.
wxString accelerator_text(const std::vector<AccelEntry>& table, int command) {
    for (const AccelEntry& e : table) {
        if (e.command == command) return key_text(e.flags, e.key);
    }
    return {};
}

// at() throws std::out_of_range for a layer outside 0..3 instead of reading past the array.
const KeyBarLayerDef& key_bar_layer(int layer) { return kLayers.at(static_cast<size_t>(layer)); }

// For each button, resolves the command, takes the label and tool tip by position from the layer's
// catalogue lists, and sets the check flag with is_check_command. A layer whose catalogue entries
// are 0 gets empty lists.
std::array<KeyBarButton, kKeyBarKeys> key_bar_buttons(int layer, CommandIds& ids, const std::vector<AccelEntry>& table) {
    const KeyBarLayerDef& def = key_bar_layer(layer);
    const wxString labels = def.label_list ? catalogue_text(def.label_list) : wxString();
    const wxString tips = def.tooltip_list ? catalogue_text(def.tooltip_list) : wxString();
    std::array<KeyBarButton, kKeyBarKeys> out;
    for (size_t i = 0; i < out.size(); ++i) {
        const CommandRef& c = def.commands[i];
        KeyBarButton& b = out[i];
        b.command = ids.resolve(c);
        b.label = list_element(labels, i);
        b.tooltip = list_element(tips, i);
        // Only standard commands and goto fall back to accelerator text; if the table has no
        // binding for the command, the tool tip stays empty.
        if (b.tooltip.empty() && (c.is_standard() || wxString(c.name) == "goto"))
            b.tooltip = accelerator_text(table, b.command);
        b.check = is_check_command(c);
    }
    return out;
}

bool reserve_range(CommandIds& ids, const IdRange& range) {
    // Asks for each name's identifier in range order. The first difference sets the step, and
    // every later difference must equal it and be +1 or -1. With a downward allocator giving 500,
    // 499, 498 the step is -1 throughout. If "fav1" already had 300, the first difference is -200,
    // which is not ±1.
    int first = ids.id(range.name(range.first)), previous = first, step = 0;
    bool consecutive = true;
    for (int n = range.first + 1; n <= range.last; ++n) {
        const int id = ids.id(range.name(n));
        if (step == 0) step = id - previous;
        if (id - previous != step || (step != 1 && step != -1)) consecutive = false;
        previous = id;
    }
    // A range of one name never enters the loop and counts as consecutive.
    if (!consecutive) {
        wxLogError("Error with %s range: already XRCID'd somewhere", range.format);
        return false;
    }
    return true;
}

std::optional<int> range_index(CommandIds& ids, const IdRange& range, int command) {
    const int first = ids.id(range.name(range.first)), last = ids.id(range.name(range.last));
    // Counts from the first name's identifier in the allocator's direction. With first = 500 and
    // last = 490 (eleven names counting down), command 497 gives 3, while command 489 gives 11,
    // which is not below count() and yields nothing.
    const int index = last >= first ? command - first : first - command;
    if (index < 0 || index >= range.count()) return std::nullopt;
    return index;
}

// Uses only the two end names, so the bounds cover the whole range only when reserve_range found
// it consecutive.
std::pair<int, int> range_bounds(CommandIds& ids, const IdRange& range) {
    const int first = ids.id(range.name(range.first)), last = ids.id(range.name(range.last));
    return {std::min(first, last), std::max(first, last)};
}

} // namespace tp::engine
