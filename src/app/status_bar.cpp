/*
 * Runs a four-field status bar that shows the menu help, the working folder when wanted, a
 * description of the clipboard, and a clock. A 200 ms timer refreshes the clock and the folder.
 * GTK's owner-change signal starts an asynchronous targets request; its answer, followed for text
 * by a second request, reaches ShowClipboard through a Watch shared with the pending requests. The
 * destructor clears Watch::bar, so answers that arrive later do nothing. Clicks on the clipboard
 * and clock fields open resource menus whose entries, bound on the frame, show, save, clear or
 * convert the clipboard or copy the time or date to it.
 */
#include "app/status_bar.h"

#include <wx/clipbrd.h>
#include <wx/datetime.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <gtk/gtk.h>

#include "app/pane_host.h"
#include "app/tarvel_frame.h"
#include "app/tarvel_module.h"
#include "resources/xrc.h"
#include "viewers/viewer_open.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"

using tp::app::command_id;

// The link between the desktop's clipboard and this bar: the clipboard's signal and the answers
// to our requests arrive through it, and find the bar gone once it is destroyed.
struct CStatusBar::Watch {
    // Set by the constructor and cleared by the destructor; every callback checks it before use.
    CStatusBar* bar = nullptr;
    // Kept with `handler` so that the destructor can disconnect the signal.
    GtkClipboard* clipboard = nullptr;
    gulong handler = 0;
    // Filled by on_targets and read again when the text answer arrives.
    std::vector<tp::engine::ClipboardFormat> formats;
};

namespace {

// W is CStatusBar::Watch; each request carries its own reference to it.
template <class W> void on_targets(GtkClipboard* clipboard, GdkAtom* atoms, gint count, gpointer data) {
    // Each request owns one heap copy of the shared_ptr. Copying it and then deleting the heap
    // copy releases that request's reference, while `watch` keeps the Watch alive for the rest of
    // this call.
    auto* keep = static_cast<std::shared_ptr<W>*>(data);
    std::shared_ptr<W> watch = *keep;
    delete keep;
    // The bar was destroyed after this request was sent.
    if (!watch->bar) return;
    watch->formats.clear();
    bool text = false;
    for (gint i = 0; i < count; ++i) {
        gchar* name = gdk_atom_name(atoms[i]);
        const wxString target = wxString::FromUTF8(name);
        g_free(name);
        // The clipboard protocol's own targets are left out of the description.
        if (tp::engine::is_clipboard_protocol_target(target)) continue;
        const int standard = tp::engine::standard_format_of_mime(target);
        // A target whose standard number is 1 or 13 makes the text be requested next.
        text = text || standard == 1 || standard == 13;
        // A format of the toolkit is named from the table, any other by its MIME type.
        watch->formats.push_back({standard, standard ? wxString() : target});
    }
    // With text, the description waits for a second asynchronous request, which gets its own heap
    // reference and reads `formats` from the shared Watch.
    if (text) {
        gtk_clipboard_request_text(
            clipboard,
            [](GtkClipboard*, const gchar* t, gpointer d) {
                auto* k = static_cast<std::shared_ptr<W>*>(d);
                std::shared_ptr<W> w = *k;
                delete k;
                if (!w->bar) return;
                // A null text, when the owner gave none, is shown as no text.
                if (t)
                    w->bar->ShowClipboard(w->formats, wxString::FromUTF8(t));
                else
                    w->bar->ShowClipboard(w->formats, std::nullopt);
            },
            new std::shared_ptr<W>(watch));
        return;
    }
    // Without text, the description is shown at once from the formats alone.
    watch->bar->ShowClipboard(watch->formats, std::nullopt);
}

} // namespace

CStatusBar::CStatusBar(wxFrame* frame, wxWindowID id, bool show_folder)
    // Without the toolkit's tips for cut texts: the fields carry tips of their own, which the
    // toolkit refuses to mix with its own.
    : wxStatusBar(frame, id, wxSTB_DEFAULT_STYLE & ~wxSTB_SHOW_TIPS), frame_(frame), show_folder_(show_folder), timer_(this) {
    // Four fields; SetWidths sizes the clock field from its text.
    SetFieldsCount(4);
    SetWidths();
    Bind(wxEVT_TIMER, &CStatusBar::OnTimer, this, timer_.GetId());
    Bind(wxEVT_LEFT_DOWN, &CStatusBar::OnClick, this);
    Bind(wxEVT_MOTION, &CStatusBar::OnMotion, this);
    // The clipboard commands are bound on the frame, which carries out the popup menu's entries;
    // the destructor unbinds each of them with the same ids.
    frame_->Bind(wxEVT_MENU, &CStatusBar::OnSaveAs, this, wxID_SAVEAS);
    frame_->Bind(wxEVT_MENU, &CStatusBar::OnShowClipboard, this, command_id("clipboard_show"));
    frame_->Bind(wxEVT_MENU, &CStatusBar::OnClear, this, command_id("clipboard_clear"));
    frame_->Bind(wxEVT_MENU, &CStatusBar::OnPlainText, this, command_id("clipboard_plaintext"));
    frame_->Bind(wxEVT_MENU, &CStatusBar::OnTime, this, command_id("clipboard_time"));
    frame_->Bind(wxEVT_MENU, &CStatusBar::OnTime, this, command_id("clipboard_date"));

    watch_ = std::make_shared<Watch>();
    watch_->bar = this;
    watch_->clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // GTK is given the raw Watch pointer, which stays valid because watch_ holds it until the
    // destructor has disconnected this handler.
    watch_->handler = g_signal_connect(watch_->clipboard, "owner-change",
                                       G_CALLBACK(+[](GtkClipboard*, GdkEvent*, gpointer data) {
                                           static_cast<Watch*>(data)->bar->RequestClipboard();
                                       }),
                                       watch_.get());
    // Forced, so the clock field is written at once. The clipboard is then described, and the
    // timer keeps both clock and folder current every 200 ms.
    Tick(true);
    RequestClipboard();
    timer_.Start(200);
}

CStatusBar::~CStatusBar() {
    // The timer is stopped, the signal disconnected and `bar` cleared before the frame bindings
    // go, so no tick, signal or late answer reaches a bar that is being destroyed.
    timer_.Stop();
    g_signal_handler_disconnect(watch_->clipboard, watch_->handler);
    watch_->bar = nullptr; // answers still under way find no bar
    frame_->Unbind(wxEVT_MENU, &CStatusBar::OnSaveAs, this, wxID_SAVEAS);
    frame_->Unbind(wxEVT_MENU, &CStatusBar::OnShowClipboard, this, command_id("clipboard_show"));
    frame_->Unbind(wxEVT_MENU, &CStatusBar::OnClear, this, command_id("clipboard_clear"));
    frame_->Unbind(wxEVT_MENU, &CStatusBar::OnPlainText, this, command_id("clipboard_plaintext"));
    frame_->Unbind(wxEVT_MENU, &CStatusBar::OnTime, this, command_id("clipboard_time"));
    frame_->Unbind(wxEVT_MENU, &CStatusBar::OnTime, this, command_id("clipboard_date"));
}

void CStatusBar::RequestClipboard() {
    // The heap reference is released by on_targets when the answer comes.
    gtk_clipboard_request_targets(watch_->clipboard, &on_targets<Watch>, new std::shared_ptr<Watch>(watch_));
}

void CStatusBar::ShowClipboard(const std::vector<tp::engine::ClipboardFormat>& formats,
                               const std::optional<wxString>& text) {
    SetStatusText(tp::engine::clipboard_description(formats, text), kClipboard);
}

wxString CStatusBar::ClockText() {
    // UTC only when options are loaded and EnableTime_UTC is set; otherwise local time.
    const bool utc = has_module() && module().has_options() && module().options().EnableTime_UTC;
    // Hours and minutes only, e.g. "09:05", so the text changes once a minute.
    return wxDateTime::Now().Format("%H:%M", utc ? wxDateTime::UTC : wxDateTime::Local);
}

void CStatusBar::SetWidths() {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    // The clock field gets twice the width of its text: 40 pixels of "12:34" give 80. The -1
    // fields share the rest, and the second field has width 0 when the folder is not shown.
    const int clock = dc.GetTextExtent(ClockText()).x;
    const int widths[4] = {-1, show_folder_ ? -1 : 0, -1, 2 * clock};
    SetStatusWidths(4, widths);
}

void CStatusBar::Tick(bool force) {
    const wxString clock = ClockText();
    // The clock is rewritten only when forced or when the minute's text changes. The folder, when
    // shown, is set on every tick from wxGetCwd(), the process's working folder.
    if (force || clock != clock_) {
        clock_ = clock;
        SetStatusText(clock_, kClock);
    }
    if (show_folder_) SetStatusText(wxGetCwd(), kFolder);
}

void CStatusBar::OnTimer(wxTimerEvent&) {
    Tick();
}

int CStatusBar::FieldAt(const wxPoint& pt) const {
    for (int i = 0; i < GetFieldsCount(); ++i) {
        wxRect r;
        // A field whose rectangle cannot be got is skipped; -1 means the point lies in no field.
        if (GetFieldRect(i, r) && r.Contains(pt)) return i;
    }
    return -1;
}

void CStatusBar::OnClick(wxMouseEvent& event) {
    const int field = FieldAt(event.GetPosition());
    // Only the clipboard and clock fields have menus; clicks on other fields go on unhandled.
    const char* name = field == kClipboard ? "popup_clipboard" : field == kClock ? "popup_clock" : nullptr;
    if (!name) {
        event.Skip();
        return;
    }
    std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu(name));
    // The frame carries out the entries (through the command route).
    if (menu) frame_->PopupMenu(menu.get(), frame_->ScreenToClient(ClientToScreen(event.GetPosition())));
}

void CStatusBar::OnMotion(wxMouseEvent& event) {
    event.Skip();
    const int field = FieldAt(event.GetPosition());
    // The tip changes only when the pointer enters another field, except over the clock, where it
    // is rebuilt on every move so the date stays current.
    if (field == tip_field_ && field != kClock) return;
    tip_field_ = field;
    switch (field) {
    case kMenuHelp:
        SetToolTip(tp::engine::catalogue_text(tp::engine::kMsgMenuHelp));
        break;
    case kClipboard:
        SetToolTip(tp::engine::catalogue_text(tp::engine::kMsgClipboardContents));
        break;
    case kClock:
        SetToolTip(wxDateTime::Now().FormatDate());
        break;
    default:
        UnsetToolTip();
    }
}

void CStatusBar::OnShowClipboard(wxCommandEvent&) {
    wxTextDataObject text;
    bool has_text = false;
    {
        wxClipboardLocker lock;
        // `!!lock` is true only when the clipboard was opened. Text counts only when Unicode text
        // is offered and was read.
        if (!!lock) has_text = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(text);
    }
    // `panel` is null when the frame is not a CTarvelFrame.
    auto* frame = dynamic_cast<CTarvelFrame*>(frame_);
    CViewerPanel* panel = frame ? frame->ActiveViewerPanel() : nullptr;
    // Shown read-only under the name "clp"; Save As still writes it out.
    if (!has_text || !tp::viewers::show_text_in_panel(panel, text.GetText(), "clp", wxGetHomeDir(), false))
        wxMessageBox(tp::engine::library_text(tp::engine::kLibMsgFailed), tp::engine::kAppName, wxOK | wxICON_ERROR, frame_);
}

void CStatusBar::OnSaveAs(wxCommandEvent&) {
    // The contents are taken first: the clipboard is not held while the user picks a file.
    wxTextDataObject text;
    wxBitmapDataObject bitmap;
    bool has_text = false, has_bitmap = false;
    {
        wxClipboardLocker lock;
        if (!!lock) {
            has_text = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(text);
            // The picture is read only when there is no text, so text wins when the clipboard
            // holds both.
            has_bitmap = !has_text && wxTheClipboard->IsSupported(wxDF_BITMAP) && wxTheClipboard->GetData(bitmap);
        }
    }
    if (!has_text && !has_bitmap) {
        wxMessageBox(_("The clipboard holds neither text nor a picture to save."), tp::engine::kAppName,
                     wxOK | wxICON_INFORMATION, frame_);
        return;
    }
    // Offered in the active pane's folder when that is on the disk.
    CPaneHost* host = CPaneHost::Active();
    // Otherwise the folder is empty and the dialog picks its own.
    const wxString folder = host && host->HostPaneOnDisk(true) ? host->HostPaneFolder(true) : wxString();
    const wxString title = _("Save Clipboard As");
    // The default name and filter follow what was read: clipboard.txt for text, clipboard.png for
    // a picture.
    const wxString file = has_text ? wxFileSelector(title, folder, "clipboard.txt", "txt", "*.txt",
                                                    wxFD_SAVE | wxFD_OVERWRITE_PROMPT, frame_)
                                   : wxFileSelector(title, folder, "clipboard.png", "png", "*.png",
                                                    wxFD_SAVE | wxFD_OVERWRITE_PROMPT, frame_);
    // An empty name means the dialog was cancelled.
    if (file.empty()) return;
    bool written;
    if (has_text) {
        wxFile out;
        // The file is created with overwriting allowed, and the text is written as UTF-8; a
        // failure at any step gives the bad-path message.
        written = out.Create(file, true) && out.Write(text.GetText(), wxConvUTF8) && out.Close();
    } else {
        written = bitmap.GetBitmap().SaveFile(file, wxBITMAP_TYPE_PNG);
    }
    if (!written)
        wxMessageBox(wxString::Format(tp::engine::library_text(tp::engine::kLibMsgBadPath), file), tp::engine::kAppName, wxOK | wxICON_ERROR,
                     frame_);
}

void CStatusBar::OnClear(wxCommandEvent&) {
    // Owning the clipboard with no formats at all empties it for every program.
    wxClipboardLocker lock;
    if (!!lock) wxTheClipboard->SetData(new wxDataObjectComposite);
}

void CStatusBar::OnPlainText(wxCommandEvent&) {
    // Asks first, because the conversion leaves plain text as the only format.
    if (wxMessageBox(tp::engine::catalogue_text(tp::engine::kMsgConvertClipboardToPlainText), tp::engine::kAppName, wxYES_NO | wxICON_QUESTION,
                     frame_) != wxYES)
        return;
    wxClipboardLocker lock;
    wxTextDataObject text;
    // The text is read while the lock is held; when the read fails, the clipboard is left as it
    // was.
    if (!!lock && wxTheClipboard->GetData(text))
        wxTheClipboard->SetData(new wxTextDataObject(text.GetText()));
}

void CStatusBar::OnTime(wxCommandEvent& event) {
    const wxDateTime now = wxDateTime::Now();
    // "clipboard_time" copies the time, and the other id bound here, "clipboard_date", copies the
    // date, both in the toolkit's default formats.
    const wxString text = event.GetId() == command_id("clipboard_time") ? now.FormatTime() : now.FormatDate();
    wxClipboardLocker lock;
    if (!!lock) wxTheClipboard->SetData(new wxTextDataObject(text));
}
