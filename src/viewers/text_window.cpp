/*
 * TextWindow is a wxTextCtrl that shows a TextDoc and carries the text viewer's menu bar, toolbar,
 * key bar and status bar. The constructor moves the document's text into the control, binds every
 * command and loads the find and replace strings from the settings store. The destructor writes
 * those strings back. Text() caches the control's value in text_ until a change clears
 * text_valid_, and the find and replace paths search that cache with find_text and replace_all.
 * The read-only flag lives in the document and is copied into the control's editability whenever
 * it changes.
 */
#include "viewers/text_window.h"

#include <wx/aui/auibar.h>
#include <wx/datetime.h>
#include <wx/fontdlg.h>
#include <wx/html/htmprint.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <gtk/gtk.h>

#include <iterator>

#include "engine/app_context.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "panes/pane_colours.h"
#include "resources/accelerators.h"
#include "resources/xrc.h"
#include "viewers/engine/text_search.h"
#include "viewers/engine/viewer_kind.h"
#include "viewers/text_status_bar.h"
#include "viewers/viewer_open.h"
#include "viewers/viewer_panel.h"

using tp::app::command_id;

namespace {

// The find dialog's texts, kept from one text viewer to the next and across runs.
constexpr const char* kFindKey = "/Settings/Find";
constexpr const char* kReplaceKey = "/Settings/Replace";

// The options, while the program's context has them.
tp::engine::COptions* options() {
    // Null when there is no program context or it has no options; every caller checks this.
    return tp::engine::has_context() && tp::engine::context().has_options() ? &tp::engine::context().options() : nullptr;
}

tp::engine::CSettingsStore* store() { return tp::engine::has_context() ? tp::engine::context().store() : nullptr; }

long text_style() {
    // Without options the control does not wrap and scrolls horizontally.
    const bool wrap = options() && options()->Editor_WordWrap;
    return wxTE_MULTILINE | wxTE_NOHIDESEL | wxBORDER_STATIC | (wrap ? wxTE_WORDWRAP : wxTE_DONTWRAP | wxHSCROLL);
}

wxString plain_label(int id) {
    // A label such as "&Replace..." becomes "Replace".
    wxString label = wxStripMenuCodes(tp::engine::stock_label(id));
    label.Replace("...", "");
    return label;
}

tp::viewers::FindOptions find_options(const wxFindReplaceData& data) {
    const int flags = data.GetFlags();
    // Field order of FindOptions: down, match_case, whole_word.
    return {(flags & wxFR_DOWN) != 0, (flags & wxFR_MATCHCASE) != 0, (flags & wxFR_WHOLEWORD) != 0};
}

} // namespace

TextWindow::TextWindow(wxWindow* parent, std::unique_ptr<TextDoc> doc, bool read_only)
    : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, text_style()),
      doc_(std::move(doc)), find_data_(wxFR_DOWN) {
    doc_->SetWindow(this);
    // TakeText moves the text out of the document, so the control holds the only copy from here
    // on.
    ChangeValue(doc_->TakeText());
    SetInsertionPoint(0);
    // Set after loading: the document's override keeps a text with a 0 byte read-only even when
    // `read_only` is false.
    doc_->SetReadOnly(read_only);
    SetEditable(!doc_->IsReadOnly());
    ApplyLook();
    // Without a settings store, the find and replace strings start empty.
    if (tp::engine::CSettingsStore* settings = store()) {
        wxString find, replace;
        settings->read(kFindKey, find);
        settings->read(kReplaceKey, replace);
        find_data_.SetFindString(find);
        find_data_.SetReplaceString(replace);
    }

    Bind(wxEVT_TEXT, &TextWindow::OnText, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        // The new document replaces this window: not while its handler runs.
        if (CViewerPanel* panel = Host()) panel->CallAfter([panel] { tp::viewers::open_with_dialog(panel); });
    }, wxID_OPEN);
    Bind(wxEVT_MENU, &TextWindow::OnSave, this, wxID_SAVE);
    Bind(wxEVT_MENU, &TextWindow::OnSaveAs, this, wxID_SAVEAS);
    Bind(wxEVT_MENU, &TextWindow::OnRevert, this, wxID_REVERT);
    Bind(wxEVT_MENU, &TextWindow::OnPrint, this, wxID_PRINT);
    Bind(wxEVT_MENU, &TextWindow::OnPrint, this, wxID_PREVIEW);
    Bind(wxEVT_MENU, &TextWindow::OnPrint, this, wxID_PRINT_SETUP);
    Bind(wxEVT_MENU, &TextWindow::OnReadOnly, this, command_id("readonly"));
    Bind(wxEVT_UPDATE_UI, &TextWindow::OnUpdateReadOnly, this, command_id("readonly"));
    // These commands change the text; OnUpdateWritable disables them while the document is
    // read-only.
    const int writing[] = {wxID_SAVE,  wxID_REVERT, wxID_CUT,     wxID_PASTE,           wxID_CLEAR,
                           wxID_UNDO, wxID_REDO,   wxID_REPLACE, command_id("datetime")};
    for (int id : writing)
        Bind(wxEVT_UPDATE_UI, &TextWindow::OnUpdateWritable, this, id);
    Bind(wxEVT_MENU, &TextWindow::OnClear, this, wxID_CLEAR);
    Bind(wxEVT_MENU, &TextWindow::OnDateTime, this, command_id("datetime"));
    Bind(wxEVT_MENU, &TextWindow::OnFont, this, command_id("font"));
    Bind(wxEVT_MENU, &TextWindow::OnGoto, this, command_id("goto"));
    Bind(wxEVT_MENU, &TextWindow::OnFind, this, wxID_FIND);
    Bind(wxEVT_MENU, &TextWindow::OnFind, this, wxID_REPLACE);
    Bind(wxEVT_MENU, &TextWindow::OnFindNext, this, command_id("find_next"));
    Bind(wxEVT_MENU, &TextWindow::OnFindNext, this, command_id("find_prev"));
    Bind(wxEVT_FIND, &TextWindow::OnFindDialog, this);
    Bind(wxEVT_FIND_NEXT, &TextWindow::OnFindDialog, this);
    Bind(wxEVT_FIND_REPLACE, &TextWindow::OnFindDialog, this);
    Bind(wxEVT_FIND_REPLACE_ALL, &TextWindow::OnFindDialog, this);
    Bind(wxEVT_FIND_CLOSE, &TextWindow::OnFindDialog, this);
    // Placeholders of the key bar, and the hex viewer until there is one.
    for (const char* name : {"disable0", "disable1", "disable2", "disable3", "disable4", "disable5"})
        Bind(wxEVT_UPDATE_UI, &TextWindow::OnDisabled, this, command_id(name));
    // The same file in the hex viewer, once the program has one.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        // Enabled only when a hex opener exists and the document can reopen its file.
        e.Enable(tp::viewers::has_opener(tp::viewers::ViewerKind::Hex) && doc_->Reopener() != nullptr);
    }, command_id("hexview"));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        CViewerPanel* panel = Host();
        // CloseQuery lets the user save or discard changes; cancelling it keeps the text window.
        if (!panel || !doc_->Reopener() || !doc_->CloseQuery(this)) return;
        tp::viewers::OpenRequest request;
        request.path = doc_->GetFilename();
        request.local_path = doc_->LocalPath();
        request.title = doc_->GetTitle();
        // The hex viewer gets the same read-only state.
        request.access = doc_->IsReadOnly() ? tp::viewers::Access::ReadOnly : tp::viewers::Access::Writable;
        request.reopen = doc_->Reopener();
        // Saved or discarded above: the text window goes without asking again.
        doc_->Modify(false);
        // The request owns a move-only stream, but CallAfter copies its functor, so the request is
        // kept behind a shared_ptr the lambda can copy.
        auto pending = std::make_shared<tp::viewers::OpenRequest>(std::move(request));
        // Deferred because opening the hex viewer replaces this window, which must not be
        // destroyed while its own handler runs.
        panel->CallAfter([panel, pending] {
            tp::viewers::open_kind_in_panel(panel, tp::viewers::ViewerKind::Hex, std::move(*pending));
        });
    }, command_id("hexview"));
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        // Skipped so that other idle handlers still run.
        e.Skip();
        UpdateStatus();
    });
}

TextWindow::~TextWindow() {
    // The modeless find dialog is destroyed before its parent window goes.
    if (find_dialog_) find_dialog_->Destroy();
    if (tp::engine::CSettingsStore* settings = store()) {
        settings->write(kFindKey, find_data_.GetFindString());
        settings->write(kReplaceKey, find_data_.GetReplaceString());
    }
    // Detached so that WriteTo and Reload find no window and return false.
    doc_->SetWindow(nullptr);
}

wxString TextWindow::TypeName() const { return tp::viewers::kind_type_name(tp::viewers::ViewerKind::Text); }

void TextWindow::ApplyLook() {
    if (!options()) return;
    const tp::engine::COptions& o = *options();
    wxFont font;
    // The stored font is applied only when its description parses.
    if (!o.font_editor.empty() && font.SetNativeFontInfo(o.font_editor)) SetFont(font);
    // 1 is the desktop's colours; Classic and Custom are the editor's colour pair.
    if (o.editor.DefaultColor != 1) {
        SetForegroundColour(tp::panes::stored_colour(o.editor.colours.text));
        SetBackgroundColour(tp::panes::stored_colour(o.editor.colours.back0));
    }
}

void TextWindow::ShowText(const wxString& text) {
    ChangeValue(text);
    // ChangeValue sends no wxEVT_TEXT, so OnText would not clear the cache; it is cleared here.
    text_valid_ = false;
    // A reload may have found a 0 byte, so editability is read from the document again.
    SetEditable(!doc_->IsReadOnly());
    UpdateTitle();
}

void TextWindow::SetReadOnlyState(bool read_only) {
    doc_->SetReadOnly(read_only);
    SetEditable(!doc_->IsReadOnly());
    UpdateTitle();
}

std::wstring_view TextWindow::Text() {
    if (!text_valid_) {
        text_ = GetValue();
        text_valid_ = true;
    }
    // The view points into text_ and stays valid only until the cache is refilled.
    return {text_.wc_str(), text_.length()};
}

bool TextWindow::Activate() {
    SetFocus();
    // The toolkit puts the caret at the end when the control first takes the focus.
    SetSelection(0, 0);
    ShowPosition(0);
    return true;
}

wxMenuBar* TextWindow::CreateMenuBar() {
    wxMenuBar* bar = wxXmlResource::Get()->LoadMenuBar("editor");
    if (!bar) bar = new wxMenuBar;
    std::vector<wxAcceleratorEntry> keys;
    // The common keys come first, then this window's own; the merged table only labels the menu
    // items with their keys.
    CommonAccelerators(keys, false);
    FillAccelerators(keys);
    std::vector<tp::engine::AccelEntry> table;
    for (const wxAcceleratorEntry& k : keys) {
        int flags = 0;
        // wx accelerator flags are translated into the engine's flags one by one.
        if (k.GetFlags() & wxACCEL_ALT) flags |= tp::engine::kAccelAlt;
        if (k.GetFlags() & wxACCEL_CTRL) flags |= tp::engine::kAccelCtrl;
        if (k.GetFlags() & wxACCEL_SHIFT) flags |= tp::engine::kAccelShift;
        table.push_back({flags, k.GetKeyCode(), k.GetCommand()});
    }
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        tp::app::show_keys_in_menu(bar->GetMenu(i), table);
    return bar;
}

wxWindow* TextWindow::CreateToolBar(wxWindow* parent) {
    wxToolBar* bar = wxXmlResource::Get()->LoadToolBar(parent, "view_toolbar");
    // The toolbar is built even when disabled, and then only hidden.
    if (bar && options() && !options()->Viewers_EnableToolBar) bar->Hide();
    return bar;
}

wxWindow* TextWindow::CreateKeyBar(wxWindow* parent) {
    auto* bar = new wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_PLAIN_BACKGROUND);
    // Twelve slots, labelled "1 " to "12 " with the matching element of the catalogue list: index
    // 3, wxID_REPLACE, shows "4 " and the fourth label.
    const int commands[] = {wxID_HELP,
                            command_id("disable0"),
                            command_id("disable1"),
                            wxID_REPLACE,
                            wxID_PRINT,
                            wxID_PREVIEW,
                            wxID_FIND,
                            command_id("goto"),
                            command_id("disable4"),
                            wxID_CLOSE,
                            command_id("view_fullscreen"),
                            command_id("disable5")};
    const wxString labels = tp::engine::catalogue_text(tp::engine::kMsgTextKeyBarLabels);
    for (size_t i = 0; i < std::size(commands); ++i)
        bar->AddTool(commands[i], wxString::Format("%zu %s", i + 1, tp::engine::list_element(labels, i)), wxNullBitmap);
    bar->Realize();
    return bar;
}

wxWindow* TextWindow::CreateStatusBar(wxWindow* parent) {
    status_ = new CTextStatusBar(parent);
    return status_;
}

void TextWindow::FillAccelerators(std::vector<wxAcceleratorEntry>& out) {
    const int find_next = command_id("find_next"), find_prev = command_id("find_prev"), go = command_id("goto");
    // F3 is find_next; Shift+F3 and Shift+F7 are find_prev; F8 and Ctrl+G both go to a line.
    const wxAcceleratorEntry keys[] = {
        {wxACCEL_CTRL, 'O', wxID_OPEN},         {wxACCEL_CTRL, 'C', wxID_COPY},
        {wxACCEL_CTRL, 'V', wxID_PASTE},        {wxACCEL_CTRL, 'X', wxID_CUT},
        {wxACCEL_CTRL, 'F', wxID_FIND},         {wxACCEL_CTRL, 'H', wxID_REPLACE},
        {wxACCEL_CTRL, 'P', wxID_PRINT},        {wxACCEL_CTRL | wxACCEL_SHIFT, 'P', wxID_PREVIEW},
        {wxACCEL_CTRL, 'A', wxID_SELECTALL},    {wxACCEL_CTRL, 'Z', wxID_UNDO},
        {wxACCEL_CTRL, 'Y', wxID_REDO},         {wxACCEL_NORMAL, WXK_F1, wxID_HELP},
        {wxACCEL_CTRL, 'S', wxID_SAVE},         {wxACCEL_CTRL | wxACCEL_SHIFT, 'S', wxID_SAVEAS},
        {wxACCEL_ALT, WXK_BACK, wxID_UNDO},     {wxACCEL_NORMAL, WXK_DELETE, wxID_CLEAR},
        {wxACCEL_NORMAL, WXK_F4, wxID_REPLACE}, {wxACCEL_NORMAL, WXK_F5, wxID_PRINT},
        {wxACCEL_NORMAL, WXK_F6, wxID_PREVIEW}, {wxACCEL_NORMAL, WXK_F7, wxID_FIND},
        {wxACCEL_NORMAL, WXK_F3, find_next},    {wxACCEL_SHIFT, WXK_F3, find_prev},
        {wxACCEL_SHIFT, WXK_F7, find_prev},     {wxACCEL_NORMAL, WXK_F8, go},
        {wxACCEL_CTRL, 'G', go},
    };
    out.insert(out.end(), std::begin(keys), std::end(keys));
}

void TextWindow::UpdateStatus() {
    if (!status_) return;
    const long caret = GetInsertionPoint();
    long x = 0, y = 0;
    // PositionToXY gives a column and line from 0; the status bar shows both from 1.
    PositionToXY(caret, &x, &y);
    bool overwrite = false;
    // The multi-line control is a scrolled window around the text view.
    GtkWidget* scrolled = GetHandle();
    GtkWidget* view = scrolled && GTK_IS_BIN(scrolled) ? gtk_bin_get_child(GTK_BIN(scrolled)) : nullptr;
    // Overwrite mode is read from the GTK text view inside the control. When the widget is not a
    // bin holding a text view, OVR stays off.
    if (view && GTK_IS_TEXT_VIEW(view)) overwrite = gtk_text_view_get_overwrite(GTK_TEXT_VIEW(view));
    status_->ShowState(y + 1, x + 1, doc_->IsReadOnly(), overwrite, wxGetKeyState(WXK_CAPITAL));
}

void TextWindow::OnText(wxCommandEvent& event) {
    // Skipped so that other handlers see the change too.
    event.Skip();
    text_valid_ = false;
    // Modify and the title update happen only on the first change, not on every keystroke.
    if (!doc_->IsModified()) {
        doc_->Modify(true);
        UpdateTitle();
    }
}

void TextWindow::OnSave(wxCommandEvent&) {
    // Ctrl+S can still reach here while read-only; it does nothing then.
    if (doc_->IsReadOnly()) return;
    doc_->SaveEx(this);
    UpdateTitle();
}

void TextWindow::OnSaveAs(wxCommandEvent&) {
    // Save As is not among the writing commands, so it stays available for a read-only text.
    doc_->SaveAsEx(this);
    UpdateTitle();
}

void TextWindow::OnRevert(wxCommandEvent&) {
    doc_->RevertQuery(this);
    UpdateTitle();
}

void TextWindow::OnPrint(wxCommandEvent& event) {
    // A single printing object is created by the first window that prints and kept for all later
    // ones, parented to that window's top-level window.
    static wxHtmlEasyPrinting* printing = nullptr;
    if (!printing) printing = new wxHtmlEasyPrinting(tp::engine::kAppName, wxGetTopLevelParent(this));
    if (event.GetId() == wxID_PRINT_SETUP) {
        printing->PageSetup();
        return;
    }
    // "&" is escaped first so the entities added for "<" and ">" are not escaped again: "a<b"
    // becomes "a&lt;b".
    wxString body = GetValue();
    body.Replace("&", "&amp;");
    body.Replace("<", "&lt;");
    body.Replace(">", "&gt;");
    const wxString html = "<html><body><pre>" + body + "</pre></body></html>";
    if (event.GetId() == wxID_PREVIEW) printing->PreviewText(html);
    else printing->PrintText(html);
}

void TextWindow::OnReadOnly(wxCommandEvent&) { SetReadOnlyState(!doc_->IsReadOnly()); }

void TextWindow::OnUpdateReadOnly(wxUpdateUIEvent& event) {
    event.Check(doc_->IsReadOnly());
    // A text that held a 0 byte cannot be written back as it was.
    event.Enable(!doc_->HasNul());
}

void TextWindow::OnUpdateWritable(wxUpdateUIEvent& event) {
    if (doc_->IsReadOnly()) {
        event.Enable(false);
        return;
    }
    const int id = event.GetId();
    // Save is enabled when modified, or when there is no local path. Revert needs both a change
    // and a local path to read back.
    if (id == wxID_SAVE) event.Enable(doc_->IsModified() || doc_->LocalPath().empty());
    else if (id == wxID_REVERT) event.Enable(doc_->IsModified() && !doc_->LocalPath().empty());
    else if (id == wxID_CUT || id == wxID_CLEAR) event.Enable(true);
    else if (id == wxID_PASTE) event.Enable(CanPaste());
    else if (id == wxID_UNDO) event.Enable(CanUndo());
    else if (id == wxID_REDO) event.Enable(CanRedo());
    else event.Enable(true);
}

void TextWindow::OnClear(wxCommandEvent&) {
    if (doc_->IsReadOnly()) return;
    // The Delete key: the selection, or the character after the caret.
    long from = 0, to = 0;
    GetSelection(&from, &to);
    // With no selection the character after the caret goes; at the end of the text, to passes
    // GetLastPosition and nothing is removed.
    if (from == to) to = from + 1;
    if (to <= GetLastPosition()) Remove(from, to);
}

void TextWindow::OnDateTime(wxCommandEvent&) {
    // Inserted at the caret in wxDateTime's default format.
    if (!doc_->IsReadOnly()) WriteText(wxDateTime::Now().Format());
}

void TextWindow::OnFont(wxCommandEvent&) {
    wxFontData data;
    data.SetInitialFont(GetFont());
    data.SetColour(GetForegroundColour());
    data.EnableEffects(true);
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) return;
    const wxFontData& chosen = dialog.GetFontData();
    SetFont(chosen.GetChosenFont());
    SetForegroundColour(chosen.GetColour());
    // The chosen font is kept in the options as a native description; the colour applies to this
    // window only.
    if (options()) options()->font_editor = chosen.GetChosenFont().GetNativeFontInfoDesc();
    Refresh();
}

void TextWindow::GoToLine(long line) {
    // `line` counts from 1. A line past the end gives a negative position and is ignored.
    const long position = XYToPosition(0, line - 1);
    if (position < 0) return;
    SetSelection(position, position);
    ShowPosition(position);
}

void TextWindow::OnGoto(wxCommandEvent&) {
    long x = 0, y = 0;
    PositionToXY(GetInsertionPoint(), &x, &y);
    // At least 1 so that the dialog's range stays valid on an empty text. The default is the
    // caret's line, capped at the line count.
    const long lines = std::max(1, GetNumberOfLines());
    const long line = wxGetNumberFromUser(_("Enter line number") + ":", wxEmptyString,
                                          tp::engine::catalogue_text(tp::engine::kMsgGotoTitle),
                                          std::min(y + 1, lines), 1, lines, this);
    // wxGetNumberFromUser returns -1 on cancel, so nothing moves then.
    if (line > 0) GoToLine(line);
}

void TextWindow::OnFind(wxCommandEvent& event) {
    const bool replace = event.GetId() == wxID_REPLACE;
    // The replace dialog is refused for a read-only document.
    if (replace && doc_->IsReadOnly()) return;
    // An open dialog is destroyed and rebuilt, so switching between the find and the replace
    // dialog works.
    if (find_dialog_) find_dialog_->Destroy();
    long from = 0, to = 0;
    GetSelection(&from, &to);
    // A single-line selection shorter than 256 characters becomes the find string.
    if (from != to && to - from < 256) {
        const wxString selected = GetRange(from, to);
        if (!selected.Contains("\n")) find_data_.SetFindString(selected);
    }
    find_dialog_ = new wxFindReplaceDialog(this, &find_data_, plain_label(replace ? wxID_REPLACE : wxID_FIND),
                                           replace ? wxFR_REPLACEDIALOG : 0);
    find_dialog_->Show();
}

void TextWindow::OnFindNext(wxCommandEvent& event) {
    if (find_data_.GetFindString().empty()) {
        // With no pattern yet, F3 opens the find dialog instead.
        wxCommandEvent find(wxEVT_MENU, wxID_FIND);
        OnFind(find);
        return;
    }
    FindNext(event.GetId() == command_id("find_prev"));
}

void TextWindow::NoMoreOccurrences() {
    wxMessageBox(wxString::Format(tp::engine::library_text(tp::engine::kLibMsgNoMoreOccurrences), find_data_.GetFindString()),
                 plain_label(wxID_FIND), wxOK | wxICON_INFORMATION, find_dialog_ ? static_cast<wxWindow*>(find_dialog_) : this);
}

bool TextWindow::FindNext(bool previous) {
    tp::viewers::FindOptions options = find_options(find_data_);
    // Find previous ignores the dialog's flags: it searches upwards, without case or whole-word
    // matching.
    if (previous) options = {false, false, false};
    long from = 0, to = 0;
    GetSelection(&from, &to);
    // find_text searches from the selection's end going down, or from its start going up, and
    // wraps once.
    const auto hit = tp::viewers::find_text(Text(), find_data_.GetFindString().ToStdWstring(),
                                            {static_cast<size_t>(from), static_cast<size_t>(to)}, options);
    if (!hit) {
        NoMoreOccurrences();
        return false;
    }
    SetSelection(static_cast<long>(hit->hit.from), static_cast<long>(hit->hit.to));
    ShowPosition(static_cast<long>(hit->hit.from));
    return true;
}

bool TextWindow::ReplaceOne() {
    if (doc_->IsReadOnly()) return false;
    long from = 0, to = 0;
    GetSelection(&from, &to);
    // From the selection's start: a selected hit is the one replaced.
    const tp::viewers::FindOptions options = find_options(find_data_);
    // A zero-width start at the selection's start (down) or end (up) makes an already selected hit
    // be found and replaced. Example: pattern selected at 10 to 15, searching down: start 10, so
    // hit 10 to 15 is replaced.
    const size_t start = static_cast<size_t>(options.down ? from : to);
    const auto hit = tp::viewers::find_text(Text(), find_data_.GetFindString().ToStdWstring(), {start, start}, options);
    if (!hit) {
        NoMoreOccurrences();
        return false;
    }
    const wxString replacement = find_data_.GetReplaceString();
    Replace(static_cast<long>(hit->hit.from), static_cast<long>(hit->hit.to), replacement);
    // The replacement is left selected: a hit at 10 replaced by "abc" selects 10 to 13.
    SetSelection(static_cast<long>(hit->hit.from), static_cast<long>(hit->hit.from + replacement.length()));
    return true;
}

size_t TextWindow::ReplaceEvery() {
    if (doc_->IsReadOnly()) return 0;
    // The caret is kept and later capped at the new end, since the text may shrink.
    const long caret = GetInsertionPoint();
    const tp::viewers::ReplaceAllResult r = tp::viewers::replace_all(
        Text(), find_data_.GetFindString().ToStdWstring(), find_data_.GetReplaceString().ToStdWstring(), find_options(find_data_));
    // With no occurrence, neither the text nor the modified flag changes.
    if (r.count > 0) {
        // ChangeValue posts no wxEVT_TEXT, so the cache and the modified flag are handled here.
        ChangeValue(wxString(r.text));
        text_valid_ = false;
        doc_->Modify(true);
        UpdateTitle();
        SetInsertionPoint(std::min(caret, GetLastPosition()));
    }
    return r.count;
}

void TextWindow::OnFindDialog(wxFindDialogEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_FIND_CLOSE) {
        // Destroyed and cleared so that OnFind and the destructor do not touch it again.
        if (find_dialog_) find_dialog_->Destroy();
        find_dialog_ = nullptr;
        SetFocus();
        return;
    }
    if (type == wxEVT_FIND || type == wxEVT_FIND_NEXT) {
        // Find and Find Next both search in the dialog's direction from the current selection.
        FindNext();
    } else if (type == wxEVT_FIND_REPLACE) {
        ReplaceOne();
    } else if (type == wxEVT_FIND_REPLACE_ALL) {
        const size_t count = ReplaceEvery();
        // The count is shown even when it is zero.
        wxMessageBox(wxString::Format(_("%d occurences have been replaced"), static_cast<int>(count)),
                     plain_label(wxID_REPLACE), wxOK | wxICON_INFORMATION, find_dialog_);
    }
}

// The key bar's placeholder slots stay disabled at all times.
void TextWindow::OnDisabled(wxUpdateUIEvent& event) { event.Enable(false); }
