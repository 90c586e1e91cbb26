/*
 * Builds the main icon toolbar from a fixed table in which each entry holds a command name, a
 * theme icon name, a toolkit fallback, a translatable tip and a check flag. The constructor fills
 * the bar at the theme's toolbar size. If the bar's best width is then more than nine tenths of
 * the display's client width, it fills the bar again at menu size. Fill clears the bar and turns
 * each command name into its id. It appends that command's keys from the accelerator table to the
 * tip, and takes the icon from the theme, the theme's symbolic variant or the toolkit's art, in
 * that order.
 */
#include "app/aui_toolbar_ex.h"

#include <wx/artprov.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <initializer_list>
#include <iterator>

#include "resources/xrc.h"

namespace {

// One slot of the bar. A null command makes the slot a separator, and its other fields are then
// ignored.
struct Entry {
    const char* command;  // nullptr: a separator
    const char* art;      // an icon of the desktop's theme or a resource bitmap
    const char* fallback; // the toolkit's art when the theme has no such icon
    const char* tip;
    bool check;
};

// Tool tips are marked for translation here and translated when the bar is built.
#define TIP(text) wxTRANSLATE(text)

// The bar shows the entries in this table's order. Adding or removing a row means changing
// kEntries too, or the static_assert below fails.
constexpr Entry kToolbarEntries[] = {
    {"mkfile_text", "document-new", "wxART_NEW", TIP("New text document"), false},
    {"wxID_OPEN", "document-open", "wxART_FILE_OPEN", TIP("Open"), false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"left_drive", "left_drive", "wxART_HARDDISK", TIP("Left drive"), false},
    {"left_tree", "left_tree", "wxART_LIST_VIEW", TIP("Left tree"), true},
    {"right_tree", "right_tree", "wxART_LIST_VIEW", TIP("Right tree"), true},
    {"right_drive", "right_drive", "wxART_HARDDISK", TIP("Right drive"), false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"selection_inv", "edit-select-all", "wxART_TICK_MARK", TIP("Invert selection"), false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"wxID_UP", "go-up", "wxART_GO_UP", TIP("Parent folder"), false},
    {"wxID_DOWN", "go-down", "wxART_GO_DOWN", TIP("Explore"), false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"wxID_BACKWARD", "go-previous", "wxART_GO_BACK", TIP("Back"), false},
    {"wxID_FORWARD", "go-next", "wxART_GO_FORWARD", TIP("Forward"), false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"wxID_HOME", "go-home", "wxART_GO_HOME", TIP("Root"), false},
    {"folder", "folder", "wxART_FOLDER", TIP("Special folders"), false},
    {"mkdir", "folder-new", "wxART_NEW_DIR", TIP("New folder"), false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"file_compress", "package-x-generic", "wxART_EXECUTABLE_FILE", TIP("Compress"), false},
    {"cmd_find", "edit-find", "wxART_FIND", TIP("Find"), false},
    {"ftp", "network-server", "wxART_HARDDISK", TIP("FTP"), true},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"disk_mount", "media-optical", "wxART_CDROM", TIP("Mount"), false},
    {"disk_eject", "media-eject", "wxART_REMOVABLE", TIP("Eject"), false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"wxID_COPY", "edit-copy", "wxART_COPY", TIP("Copy to clipboard"), false},
    {"wxID_PASTE", "edit-paste", "wxART_PASTE", TIP("Paste"), false},
    {"wxID_CLEAR", "edit-delete", "wxART_DELETE", TIP("Delete"), false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"listview", "view-list", "wxART_REPORT_VIEW", TIP("List view"), false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"view_fullscreen", "view-fullscreen", "wxART_FULL_SCREEN", TIP("Full screen"), true},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"wxID_PRINT", "document-print", "wxART_PRINT", TIP("Print"), false},
    {"wxID_PREVIEW", "document-print-preview", "wxART_FIND_AND_REPLACE", TIP("Print preview"), false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"explorer", "system-file-manager", "wxART_FOLDER_OPEN", TIP("File manager"), false},
    {"dir_cmd", "utilities-terminal", "wxART_EXECUTABLE_FILE", TIP("Terminal"), false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"wxID_PREFERENCES", "preferences-system", "wxART_EDIT", TIP("Options"), false},
    {"wxID_HELP", "help-browser", "wxART_HELP", TIP("Help"), false},
    {"runadmin", "dialog-password", "wxART_WARNING", TIP("Run as administrator"), false},
    {"wxID_EXIT", "application-exit", "wxART_QUIT", TIP("Exit"), false},
};
static_assert(std::size(kToolbarEntries) == wxAuiToolBarEx::kEntries);

// Returns the first bitmap that loads. For "go-up" it tries "go-up", then "go-up-symbolic", then
// "wxART_GO_UP". wxLogNull silences the log while names the theme lacks are looked up.
wxBitmap icon(const Entry& e, const wxSize& size) {
    // The theme's full-colour icon, its symbolic form, or the toolkit's own.
    wxLogNull quiet;
    for (const wxString& name : {wxString(e.art), wxString(e.art) + "-symbolic"}) {
        wxBitmap b = wxArtProvider::GetBitmap(name, wxART_TOOLBAR, size);
        if (b.IsOk()) return b;
    }
    return wxArtProvider::GetBitmap(e.fallback, wxART_TOOLBAR, size);
}

} // namespace

wxAuiToolBarEx::wxAuiToolBarEx(wxWindow* parent, const std::vector<tp::engine::AccelEntry>& table)
    : wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_OVERFLOW | wxAUI_TB_PLAIN_BACKGROUND) {
    SetName("toolbar");
    // The theme's toolbar size where the whole bar fits into the display's width, else the small
    // icons: a bar that overflows hides its last buttons behind its drop-down.
    int index = wxDisplay::GetFromWindow(parent);
    // When the parent window is on no display, GetFromWindow gives wxNOT_FOUND, and display 0
    // supplies the width.
    const int width = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea().width;
    Fill(table, wxArtProvider::GetSizeHint(wxART_TOOLBAR));
    // Example: with a 1366-pixel client area the limit is 1366 * 9 / 10 = 1229 in integer
    // division. A bar that is 1300 pixels wide at toolbar size is therefore rebuilt with menu-size
    // icons.
    if (GetBestSize().x > width * 9 / 10) Fill(table, wxArtProvider::GetSizeHint(wxART_MENU));
}

void wxAuiToolBarEx::Fill(const std::vector<tp::engine::AccelEntry>& table, const wxSize& size) {
    // Clearing first means that the second Fill in the constructor replaces the bar built by the
    // first instead of appending to it.
    ClearTools();
    SetToolBitmapSize(size);
    for (const Entry& e : kToolbarEntries) {
        if (!e.command) {
            AddSeparator();
            continue;
        }
        const int id = tp::app::command_id(e.command);
        // The table holds only the untranslated text. It is translated here, so the tip follows
        // the language that is active when the bar is built.
        wxString tip = wxGetTranslation(e.tip);
        const wxString keys = tp::engine::accelerator_text(table, id);
        // When the command has no key in the table, the tip stays as the translated text alone.
        // Otherwise the keys follow it in parentheses.
        if (!keys.empty()) tip += " (" + keys + ")";
        // Tools have no text label. The check flag makes the button a toggle that can show its
        // command's checked state.
        AddTool(id, wxString(), icon(e, size), tip, e.check ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    // Realize lays out the added tools, and the constructor's GetBestSize check depends on that
    // layout.
    Realize();
}
