/*
 * Shows a pane's rows as a grid of cells, each a picture box with the label under it, scrolled
 * vertically one line of cells at a time, while the cursor and selection stay in the pane's
 * document. Painting asks for a thumbnail for each visible row not yet cached. Rows with a local
 * path go to the pane's thumbnail request with that path. The rest queue in pending_, and
 * LoadOnePending reads their bytes on this thread and sends them on for decoding. Results arrive
 * through SetThumbnail into images_, keyed by item index and tagged with the document generation,
 * so results for an older listing are dropped.
 */
#include "panes/thumbnail_ctrl.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

#include "engine/app_context.h"
#include "fs/fs_handles.h"
#include "panes/icon_worker.h"
#include "panes/pane.h"
#include "panes/pane_icons.h"
#include "panes/engine/sort_order.h"

using namespace tp::panes;

namespace {

// Padding around the picture box: a cell is the box plus kMargin on each side, then a line of
// label text plus 4 pixels.
constexpr int kMargin = 8;
// Images inside containers larger than this are not read for a thumbnail.
constexpr int64_t kMaxReadBytes = 64 << 20;
// Thumbnails kept at most; beyond it those out of view are dropped.
constexpr size_t kMaxCached = 1500;

} // namespace

// wxWANTS_CHARS lets Tab and the arrow keys reach OnKeyDown. With wxBG_STYLE_PAINT, OnPaint clears
// the background itself. All the scroll event kinds share OnScroll, which tells them apart.
CTarvelThumbnailCtrl::CTarvelThumbnailCtrl(CPane* pane, wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxWANTS_CHARS | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE),
      CPanelListCtrl(pane) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTarvelThumbnailCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CTarvelThumbnailCtrl::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &CTarvelThumbnailCtrl::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &CTarvelThumbnailCtrl::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CTarvelThumbnailCtrl::OnFocus, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_MOUSEWHEEL})
        Bind(type, &CTarvelThumbnailCtrl::OnMouse, this);
    for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                      wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                      wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &CTarvelThumbnailCtrl::OnScroll, this);
}

// Measures the font's character height through a fresh client DC on every call. Width is kBox +
// 16; height is kBox + 16 + char height + 4.
wxSize CTarvelThumbnailCtrl::Cell() const {
    wxClientDC dc(const_cast<CTarvelThumbnailCtrl*>(this));
    dc.SetFont(GetFont());
    return wxSize(kBox + 2 * kMargin, kBox + 2 * kMargin + dc.GetCharHeight() + 4);
}

// At least one column even when the window is narrower than a cell, so the divisions by the column
// count elsewhere never divide by zero.
int CTarvelThumbnailCtrl::Columns() const {
    return std::max(1, GetClientSize().x / Cell().x);
}

wxRect CTarvelThumbnailCtrl::CellRect(int row) const {
    const wxSize cell = Cell();
    const int cols = Columns();
    return wxRect((row % cols) * cell.x, (row / cols - top_line_) * cell.y, cell.x, cell.y);
}

// Points left of or above the client area, right of the last whole column, or below the last row
// give -1.
int CTarvelThumbnailCtrl::HitTest(const wxPoint& pt) const {
    const wxSize cell = Cell();
    const int cols = Columns();
    const int col = pt.x / cell.x;
    if (col >= cols || pt.x < 0 || pt.y < 0) return -1;
    const int row = (top_line_ + pt.y / cell.y) * cols + col;
    return row < static_cast<int>(GetPane()->GetDoc().rows()) ? row : -1;
}

// Three outcomes: wxDefaultSize when the row is out of range or nothing is cached yet; (0,0) when
// the item is cached as having no picture; otherwise the bitmap's size.
wxSize CTarvelThumbnailCtrl::ThumbnailSize(int row) const {
    const CDPDoc& doc = GetPane()->GetDoc();
    if (row < 0 || row >= static_cast<int>(doc.rows())) return wxDefaultSize;
    auto it = images_.find(static_cast<int>(doc.item_index(row)));
    if (it == images_.end()) return wxDefaultSize;
    return it->second.IsOk() ? it->second.GetSize() : wxSize(0, 0);
}

int CTarvelThumbnailCtrl::FirstShownRow() const {
    return top_line_ * Columns();
}

// Counts one extra line for a partly visible bottom line; the result can run past the last row, so
// OnPaint clamps it to the row count.
int CTarvelThumbnailCtrl::ShownRows() const {
    return Columns() * (GetClientSize().y / Cell().y + 1);
}

// Lines round up, and top_line_ is clamped so the last screen stays full. Example: 10 rows in 4
// columns give 3 lines; with 2 lines shown the top can be at most 1. With no rows the top is 0.
void CTarvelThumbnailCtrl::UpdateScrollbar() {
    const int rows = static_cast<int>(GetPane()->GetDoc().rows());
    const int cols = Columns();
    const int lines = (rows + cols - 1) / cols;
    const int shown = std::max(1, GetClientSize().y / Cell().y);
    top_line_ = std::clamp(top_line_, 0, std::max(0, lines - shown));
    SetScrollbar(wxVERTICAL, top_line_, shown, lines);
}

// Any line may be passed, since UpdateScrollbar clamps it; the window repaints only if the top
// actually moved.
void CTarvelThumbnailCtrl::ScrollToLine(int line) {
    const int before = top_line_;
    top_line_ = line;
    UpdateScrollbar();
    if (top_line_ != before) Refresh();
}

// The caches are keyed by item index, so they stay valid while the generation is unchanged; a new
// generation empties all three, and later results tagged with the old one are ignored in
// SetThumbnail.
void CTarvelThumbnailCtrl::RowsChanged() {
    const uint64_t gen = GetPane()->GetDoc().generation();
    if (gen != generation_) {
        generation_ = gen;
        images_.clear();
        requested_.clear();
        pending_.clear();
    }
    UpdateScrollbar();
    Refresh();
}

// A negative row (no cursor) or a cell outside the client area causes no repaint.
void CTarvelThumbnailCtrl::RefreshRowOf(int row) {
    if (row < 0) return;
    const wxRect r = CellRect(row);
    if (r.Intersects(wxRect(GetClientSize()))) RefreshRect(r);
}

void CTarvelThumbnailCtrl::ShowRow(int row) {
    if (row < 0) return;
    const int cols = Columns();
    const int line = row / cols;
    const int shown = std::max(1, GetClientSize().y / Cell().y);
    if (line < top_line_)
        ScrollToLine(line);
    else if (line >= top_line_ + shown)
        ScrollToLine(line - shown + 1);
}

// An empty option, or native info that doesn't yield a valid font, falls back to the default GUI
// font. The cell size depends on the font, so the scroll bar is recomputed.
void CTarvelThumbnailCtrl::ApplySettings() {
    const auto& o = tp::engine::context().options();
    wxFont font;
    if (!o.font_pane.empty()) font.SetNativeFontInfo(o.font_pane);
    SetFont(font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    UpdateScrollbar();
    Refresh();
}

// An invalid image is stored as an empty bitmap; the item stays marked requested, so painting
// shows its icon and doesn't ask again.
void CTarvelThumbnailCtrl::SetThumbnail(uint64_t generation, int item, const wxImage& image) {
    if (generation != generation_) return;
    images_[item] = image.IsOk() ? wxBitmap(image) : wxBitmap();
    RefreshRowOf(GetPane()->GetDoc().row_of_item(item));
}

// The item is marked requested before anything else, so each item is asked for at most once per
// generation unless evicted. Folders are cached as empty at once and show their icon. Items
// without a local path wait in pending_ for LoadOnePending.
void CTarvelThumbnailCtrl::Request(int row) {
    CDPDoc& doc = GetPane()->GetDoc();
    const int item = static_cast<int>(doc.item_index(row));
    if (requested_.count(item)) return;
    requested_.insert(item);
    const PaneItem& it = doc.at_row(row);
    if (it.is_folder()) {
        images_[item] = wxBitmap();
        return;
    }
    const std::string local = GetPane()->GetLocalPath(it);
    if (local.empty()) {
        pending_.push_back(item);
        return;
    }
    IconRequest r;
    r.kind = IconRequest::kThumbnail;
    r.generation = generation_;
    r.item = item;
    r.path = local;
    r.local = true;
    r.box = wxSize(kBox, kBox);
    GetPane()->RequestThumbnail(r);
}

// Returns false only when the queue is empty, and true after handling one entry, so callers can
// repeat it until there is no more work. An entry whose item index no longer exists is dropped.
bool CTarvelThumbnailCtrl::LoadOnePending() {
    if (pending_.empty()) return false;
    const int item = pending_.front();
    pending_.pop_front();
    CDPDoc& doc = GetPane()->GetDoc();
    if (item >= static_cast<int>(doc.items().size())) return true;
    const PaneItem& it = doc.items()[item];
    const std::string ext(name_extension(it.name()));
    // Only the reading happens here (the driver chain belongs to this thread); the worker decodes.
    IconRequest r;
    r.kind = IconRequest::kThumbnail;
    r.generation = generation_;
    r.item = item;
    r.box = wxSize(kBox, kBox);
    // The read is attempted only for a nonempty, not too large file whose extension, without its
    // first character, has a registered image handler.
    if (ext.size() > 1 && it.entry.size > 0 && it.entry.size <= kMaxReadBytes &&
        wxImage::FindHandler(wxString::FromUTF8(ext.substr(1)).Lower(), wxBITMAP_TYPE_ANY)) {
        tp::fs::CFSFile file(GetPane()->GetLocation().open_file(it.name(), tp::fs::kOpenRead));
        if (file.is_open()) {
            r.data.resize(static_cast<size_t>(it.entry.size));
            int64_t got = 0;
            // Reads until the full size arrives or read returns zero or less; a short read keeps
            // just the bytes received.
            while (got < it.entry.size) {
                const int64_t n = file.read(r.data.data() + got, r.data.size() - got);
                if (n <= 0) break;
                got += n;
            }
            r.data.resize(static_cast<size_t>(got));
        }
    }
    // Nothing read caches the item as having no picture.
    if (r.data.empty())
        SetThumbnail(generation_, item, wxImage());
    else
        GetPane()->RequestThumbnail(r);
    return true;
}

// An empty document does nothing. With extend, the rows from the old cursor up to but not
// including the target are selected. Example: old 3 and target 6 select 3, 4 and 5. The whole
// window repaints because such a run can span many cells.
void CTarvelThumbnailCtrl::MoveCursor(int row, bool extend) {
    CDPDoc& doc = GetPane()->GetDoc();
    const int n = static_cast<int>(doc.rows());
    if (n == 0) return;
    row = std::clamp(row, 0, n - 1);
    const int old = doc.cursor();
    if (extend && old >= 0) {
        const int step = row > old ? 1 : -1;
        for (int r = old; r != row; r += step)
            doc.set_row_selected(r, true);
        Refresh();
    }
    doc.set_cursor(row);
    RefreshRowOf(old);
    RefreshRowOf(row);
    ShowRow(row);
    GetPane()->ViewCursorMoved();
}

void CTarvelThumbnailCtrl::OnKeyDown(wxKeyEvent& event) {
    // Plain Tab switches to the other pane; any modifier set other than Shift alone is passed on.
    if (event.GetKeyCode() == WXK_TAB && !event.HasAnyModifiers()) {
        GetPane()->SwitchToOpposite();
        return;
    }
    if (event.HasAnyModifiers() && event.GetModifiers() != wxMOD_SHIFT) {
        event.Skip();
        return;
    }
    // A missing cursor (-1) counts as row 0. A page is the column count times the number of whole
    // lines shown; for example, 5 columns and 3 lines give 15. MoveCursor clamps any overshoot.
    const int cur = std::max(0, GetPane()->GetDoc().cursor());
    const int cols = Columns();
    const int page = cols * std::max(1, GetClientSize().y / Cell().y);
    const bool shift = event.ShiftDown();
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
        MoveCursor(cur - 1, shift);
        break;
    case WXK_RIGHT:
        MoveCursor(cur + 1, shift);
        break;
    case WXK_UP:
        MoveCursor(cur - cols, shift);
        break;
    case WXK_DOWN:
        MoveCursor(cur + cols, shift);
        break;
    case WXK_PAGEUP:
        MoveCursor(cur - page, shift);
        break;
    case WXK_PAGEDOWN:
        MoveCursor(cur + page, shift);
        break;
    case WXK_HOME:
        MoveCursor(0, shift);
        break;
    case WXK_END:
        MoveCursor(static_cast<int>(GetPane()->GetDoc().rows()) - 1, shift);
        break;
    default:
        event.Skip();
    }
}

void CTarvelThumbnailCtrl::OnMouse(wxMouseEvent& event) {
    if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
        // Positive rotation scrolls up. Example: a rotation of 240 with a delta of 120 moves the
        // top up 2 lines.
        ScrollToLine(top_line_ - event.GetWheelRotation() / std::max(1, event.GetWheelDelta()));
        return;
    }
    SetFocus();
    const int row = HitTest(event.GetPosition());
    CDPDoc& doc = GetPane()->GetDoc();
    if (event.GetEventType() == wxEVT_LEFT_DOWN) {
        // A click on empty space takes the focus but leaves the cursor alone. Ctrl toggles the row
        // first, then the cursor moves, extending the selection if Shift is held too.
        if (row < 0) return;
        if (event.ControlDown()) doc.toggle_row(row);
        MoveCursor(row, event.ShiftDown());
    } else if (event.GetEventType() == wxEVT_LEFT_DCLICK) {
        if (row >= 0) GetPane()->ViewActivated();
    } else if (event.GetEventType() == wxEVT_RIGHT_DOWN) {
        // The row may be -1 when the click is on empty space.
        GetPane()->ViewContextMenu(this, row, event.GetPosition(), event.ControlDown());
    }
}

void CTarvelThumbnailCtrl::OnScroll(wxScrollWinEvent& event) {
    const wxEventType t = event.GetEventType();
    const int shown = std::max(1, GetClientSize().y / Cell().y);
    int line = top_line_;
    // Bottom asks for a huge line, which ScrollToLine clamps to the last screen; thumb tracking
    // and release use the event's position.
    if (t == wxEVT_SCROLLWIN_TOP)
        line = 0;
    else if (t == wxEVT_SCROLLWIN_BOTTOM)
        line = 1 << 30;
    else if (t == wxEVT_SCROLLWIN_LINEUP)
        --line;
    else if (t == wxEVT_SCROLLWIN_LINEDOWN)
        ++line;
    else if (t == wxEVT_SCROLLWIN_PAGEUP)
        line -= shown;
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN)
        line += shown;
    else
        line = event.GetPosition();
    ScrollToLine(line);
}

// The column count follows the width, so the line count and the scroll range must be recomputed.
void CTarvelThumbnailCtrl::OnSize(wxSizeEvent& event) {
    UpdateScrollbar();
    Refresh();
    event.Skip();
}

void CTarvelThumbnailCtrl::OnFocus(wxFocusEvent& event) {
    // The cursor cell repaints on both gaining and losing focus, because its focus rectangle
    // depends on HasFocus.
    if (event.GetEventType() == wxEVT_SET_FOCUS) GetPane()->ViewFocused();
    RefreshRowOf(GetPane()->GetDoc().cursor());
    event.Skip();
}

void CTarvelThumbnailCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const PaneColours& colours = GetPane()->Colours();
    dc.SetBackground(wxBrush(colours.normal_back0));
    dc.Clear();
    dc.SetFont(GetFont());
    CDPDoc& doc = GetPane()->GetDoc();
    const int n = static_cast<int>(doc.rows());
    const int first = FirstShownRow();
    const int last = std::min(n, first + ShownRows());
    // Eviction runs before drawing and keeps only the items whose rows lie in [first, last).
    if (images_.size() > kMaxCached) {
        for (auto it = images_.begin(); it != images_.end();) {
            const int row = doc.row_of_item(it->first);
            if (row < first || row >= last) {
                requested_.erase(it->first);
                it = images_.erase(it);
            } else {
                ++it;
            }
        }
    }
    const bool show_focus = tp::engine::context().options().EnableShowFocus && HasFocus();
    for (int row = first; row < last; ++row) {
        const wxRect cell = CellRect(row);
        const PaneItem& item = doc.at_row(row);
        const bool cursor = row == doc.cursor();
        // Selection picks the background, but a valid focus colour overrides it for the cursor
        // row.
        wxColour back = item.selected ? colours.selected_back0 : colours.normal_back0;
        wxColour text =
            item.selected ? colours.selected_text : (cursor ? colours.focus_text : colours.normal_text);
        if (cursor && colours.focus_back0.IsOk()) back = colours.focus_back0;
        dc.SetBrush(wxBrush(back));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(wxRect(cell).Deflate(2));
        const int item_index = static_cast<int>(doc.item_index(row));
        auto found = images_.find(item_index);
        // While a request is outstanding, the row's large icon is drawn; the bitmap is centred
        // horizontally in the cell and vertically in the box.
        if (found == images_.end()) Request(row);
        wxBitmap bitmap = found != images_.end() && found->second.IsOk()
                              ? found->second
                              : GetPane()->Icons().large(GetPane()->RowIcon(row), kIcon);
        if (bitmap.IsOk()) {
            const int x = cell.x + (cell.width - bitmap.GetWidth()) / 2;
            const int y = cell.y + kMargin + (kBox - bitmap.GetHeight()) / 2;
            dc.DrawBitmap(bitmap, x, y, true);
        }
        dc.SetTextForeground(text);
        const wxString label = item_label(item, GetPane()->CellOpts());
        const wxRect text_rect(cell.x + 4, cell.y + kMargin + kBox + 2, cell.width - 8,
                               dc.GetCharHeight() + 2);
        {
            // A label wider than the cell starts at the left edge and is clipped; a narrower one
            // is centred.
            wxDCClipper clip(dc, text_rect);
            const int tw = dc.GetTextExtent(label).x;
            dc.DrawText(label, text_rect.x + std::max(0, (text_rect.width - tw) / 2), text_rect.y);
        }
        if (show_focus && cursor) wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(cell).Deflate(1));
    }
}
