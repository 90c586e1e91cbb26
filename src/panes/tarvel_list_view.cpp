/*
 * A list window that draws itself, in two forms. kReport shows a header with rows below it; it
 * scrolls vertically by rows and horizontally by pixels across the summed column widths. kList
 * flows rows down into equal-width columns and scrolls sideways by whole columns. Row count, text,
 * looks, icons, cursor and selection come through calls such as RowCount, CellText, GetRowLook and
 * Cursor. The view itself keeps only the scroll state (top_row_, scroll_x_, first_column_), the
 * column layout and the font metrics. An in-place rename editor exists while editor_ is set;
 * scrolling, row changes and clicks end it.
 */
#include "panes/tarvel_list_view.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

#include "panes/typing_keys.h"

namespace {

// Icon cell size; rows lower than 14 pixels draw no icon, though the text still leaves the icon's
// room.
constexpr int kIconSize = 16;
constexpr int kTextPad = 2;
// In the header, a point within 4 pixels of a column's right edge grabs that border for resizing.
constexpr int kBorderGrip = 4;

} // namespace

// Only the report form gets a vertical scroll bar; the list form scrolls only sideways.
// wxWANTS_CHARS lets arrow keys reach OnKeyDown.
CTarvelListView::CTarvelListView(wxWindow* parent, wxWindowID id, Form form)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE |
                   (form == kReport ? wxVSCROLL | wxHSCROLL : wxHSCROLL)),
      form_(form) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Row and header heights are set here, before any paint or layout divides by them.
    SetMetrics(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    Bind(wxEVT_PAINT, &CTarvelListView::OnPaint, this);
    Bind(wxEVT_SIZE, &CTarvelListView::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &CTarvelListView::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &CTarvelListView::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CTarvelListView::OnFocus, this);
    // All these mouse events share one handler, which sorts them by type.
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_MOTION,
                      wxEVT_MOUSEWHEEL, wxEVT_LEAVE_WINDOW})
        Bind(type, &CTarvelListView::OnMouse, this);
    // Every scroll bar action goes to OnScroll, which moves the view by its own units instead of
    // scrolling the window.
    Bind(wxEVT_SCROLLWIN_TOP, &CTarvelListView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &CTarvelListView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CTarvelListView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CTarvelListView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CTarvelListView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CTarvelListView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CTarvelListView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CTarvelListView::OnScroll, this);
}

CTarvelListView::~CTarvelListView() = default;

void CTarvelListView::SetColumns(const std::vector<Column>& columns) {
    columns_ = columns;
    // New columns restart horizontal scrolling at the left edge.
    scroll_x_ = 0;
    UpdateScrollbars();
    Refresh();
}

void CTarvelListView::SetSortIndicator(int column, bool ascending) {
    if (column == sort_column_ && ascending == sort_ascending_) return;
    sort_column_ = column;
    sort_ascending_ = ascending;
    // Only the header strip is repainted, and only the report form has one.
    if (form_ == kReport) RefreshRect(wxRect(0, 0, GetClientSize().x, header_height_));
}

void CTarvelListView::SetColumnTitle(int column, const wxString& title) {
    if (column < 0 || column >= static_cast<int>(columns_.size()) || columns_[column].title == title) return;
    columns_[column].title = title;
    if (form_ == kReport) RefreshRect(wxRect(0, 0, GetClientSize().x, header_height_));
}

void CTarvelListView::SetMetrics(const wxFont& font) {
    font_ = font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // Metrics are measured with the bold font, so bold rows fit too.
    bold_ = font_.Bold();
    wxClientDC dc(this);
    dc.SetFont(bold_);
    const int text_h = dc.GetCharHeight();
    // Rows are text height plus 3 (at least 8); the header is text height plus 8. A 15-pixel bold
    // line gives 18-pixel rows and a 23-pixel header.
    row_height_ = std::max(text_h + 3, 8);
    header_height_ = text_h + 8;
}

void CTarvelListView::SetListFont(const wxFont& font) {
    SetMetrics(font);
    UpdateScrollbars();
    Refresh();
}

void CTarvelListView::RowsChanged() {
    const int n = RowCount();
    // Clamps the scroll position after the row count changes. For example, 25 rows at 10 per list
    // column need 3 columns, so first_column_ can be at most 2.
    if (form_ == kReport)
        top_row_ = std::clamp(top_row_, 0, std::max(0, n - GetVisibleRows()));
    else
        first_column_ =
            std::clamp(first_column_, 0, std::max(0, (n + RowsPerColumn() - 1) / RowsPerColumn() - 1));
    // A running edit is cancelled, since its row may now hold another item.
    if (editor_) EndEdit(false);
    UpdateScrollbars();
    Refresh();
}

void CTarvelListView::RefreshRow(int row) {
    if (row < 0) return;
    const wxRect r = GetRowRect(row);
    // Only rows that overlap the client area are repainted.
    if (r.Intersects(wxRect(GetClientSize()))) RefreshRect(r);
}

int CTarvelListView::RowsPerColumn() const {
    // List columns fill the whole height, with at least one row even in a tiny window.
    return std::max(1, GetClientSize().y / row_height_);
}

int CTarvelListView::GetVisibleRows() const {
    // In the list form, the count covers the whole columns that fit.
    if (form_ == kList) return RowsPerColumn() * ColumnsVisible();
    // In the report, the rows below the header, at least 1.
    return std::max(1, (GetClientSize().y - header_height_) / row_height_);
}

int CTarvelListView::GetTopRow() const {
    // In the list form, the top row is the first row of the first shown column.
    return form_ == kReport ? top_row_ : first_column_ * RowsPerColumn();
}

int CTarvelListView::ColumnsVisible() const {
    // The whole list columns that fit, at least 1; a zero column width is guarded against.
    return std::max(1, GetClientSize().x / std::max(1, ListColumnWidth()));
}

int CTarvelListView::TotalColumnWidth() const {
    int w = 0;
    for (const Column& c : columns_)
        w += c.width;
    return w;
}

void CTarvelListView::EnsureVisible(int row) {
    if (row < 0) return;
    if (form_ == kReport) {
        const int visible = GetVisibleRows();
        // Scrolls just enough: a row above the top becomes the top, and a row below becomes the
        // bottom row. With 10 visible rows and top 5, row 20 sets the top to 11.
        if (row < top_row_)
            ScrollToTop(row);
        else if (row >= top_row_ + visible)
            ScrollToTop(row - visible + 1);
        return;
    }
    const int per = RowsPerColumn();
    const int column = row / per;
    const int shown = ColumnsVisible();
    // A column that is only partly visible at the right counts as not visible.
    const bool partial = (first_column_ + shown) * ListColumnWidth() > GetClientSize().x;
    const int fully = std::max(1, shown - (partial ? 1 : 0));
    // Scrolls by whole columns, so the row's column becomes the first column or the last fully
    // shown one.
    if (column < first_column_)
        ScrollHorz(column);
    else if (column >= first_column_ + fully)
        ScrollHorz(column - fully + 1);
}

wxRect CTarvelListView::GetRowRect(int row) const {
    if (form_ == kReport)
        return wxRect(0, header_height_ + (row - top_row_) * row_height_, GetClientSize().x, row_height_);
    const int per = RowsPerColumn();
    const int w = ListColumnWidth();
    // With 10 rows per column and first_column_ 2, row 34 is in column 3; it is drawn in the
    // second shown column at y = 4 row heights.
    return wxRect((row / per - first_column_) * w, (row % per) * row_height_, w, row_height_);
}

int CTarvelListView::HitTest(const wxPoint& pt, int* column) const {
    if (column) *column = -1;
    const int n = RowCount();
    if (form_ == kReport) {
        // A point on the header hits no row.
        if (pt.y < header_height_) return -1;
        const int row = top_row_ + (pt.y - header_height_) / row_height_;
        if (row < 0 || row >= n) return -1;
        if (column) {
            int x = -scroll_x_;
            for (size_t i = 0; i < columns_.size(); ++i) {
                // Columns are measured from -scroll_x_. A point right of the last column leaves
                // *column at -1 while still returning the row.
                if (pt.x >= x && pt.x < x + columns_[i].width) *column = static_cast<int>(i);
                x += columns_[i].width;
            }
        }
        return row;
    }
    const int per = RowsPerColumn();
    // A point below the last whole row of a list column hits nothing.
    if (pt.y < 0 || pt.y >= per * row_height_) return -1;
    const int row = (first_column_ + pt.x / std::max(1, ListColumnWidth())) * per + pt.y / row_height_;
    if (column) *column = 0;
    return row >= 0 && row < n ? row : -1;
}

void CTarvelListView::UpdateScrollbars() {
    const int n = RowCount();
    if (form_ == kReport) {
        const int visible = GetVisibleRows();
        // The vertical bar counts rows, with the visible rows as its thumb; the horizontal bar
        // counts pixels of the summed column widths.
        top_row_ = std::clamp(top_row_, 0, std::max(0, n - visible));
        SetScrollbar(wxVERTICAL, top_row_, visible, n);
        const int total = TotalColumnWidth();
        const int width = GetClientSize().x;
        scroll_x_ = std::clamp(scroll_x_, 0, std::max(0, total - width));
        SetScrollbar(wxHORIZONTAL, scroll_x_, width, total);
    } else {
        const int per = RowsPerColumn();
        const int columns = (n + per - 1) / per;
        const int shown = std::max(1, GetClientSize().x / std::max(1, ListColumnWidth()));
        first_column_ = std::clamp(first_column_, 0, std::max(0, columns - shown));
        // In the list form the horizontal bar counts list columns, with the whole columns that fit
        // as its thumb.
        SetScrollbar(wxHORIZONTAL, first_column_, shown, columns);
    }
}

void CTarvelListView::ScrollToTop(int row) {
    // Clamped so the last page stays full; an unchanged top skips the repaint.
    const int top = std::clamp(row, 0, std::max(0, RowCount() - GetVisibleRows()));
    if (top == top_row_) return;
    top_row_ = top;
    // The editor stays where it was placed, so scrolling cancels it.
    if (editor_) EndEdit(false);
    SetScrollPos(wxVERTICAL, top_row_);
    Refresh();
}

void CTarvelListView::ScrollHorz(int pos) {
    if (form_ == kReport) {
        const int x = std::clamp(pos, 0, std::max(0, TotalColumnWidth() - GetClientSize().x));
        if (x == scroll_x_) return;
        scroll_x_ = x;
        SetScrollPos(wxHORIZONTAL, scroll_x_);
    } else {
        const int per = RowsPerColumn();
        const int columns = (RowCount() + per - 1) / per;
        // May scroll until only the last column is left on screen, further than UpdateScrollbars
        // allows; the next UpdateScrollbars pulls the position back.
        const int first = std::clamp(pos, 0, std::max(0, columns - 1));
        if (first == first_column_) return;
        first_column_ = first;
        SetScrollPos(wxHORIZONTAL, first_column_);
    }
    if (editor_) EndEdit(false);
    Refresh();
}

void CTarvelListView::MoveCursor(int row, bool extend) {
    const int n = RowCount();
    if (n == 0) return;
    // Clamped into the rows; an empty list does nothing.
    row = std::clamp(row, 0, n - 1);
    const int old = Cursor();
    // Extending selects every row from the old cursor up to, but not including, the new row before
    // the cursor moves.
    if (extend && old >= 0 && row != old) {
        const int step = row > old ? 1 : -1;
        for (int r = old; r != row; r += step) {
            SetRowSelected(r, true);
            RefreshRow(r);
        }
    }
    // The old row is repainted too, so its cursor look goes away; OnCursorMoved runs last, after
    // scrolling.
    SetCursorRow(row);
    RefreshRow(old);
    RefreshRow(row);
    EnsureVisible(row);
    OnCursorMoved();
}

void CTarvelListView::OnKeyDown(wxKeyEvent& event) {
    // Keys with Ctrl, Alt or Meta pass on unhandled; Shift alone is handled and extends the
    // selection.
    if (event.HasAnyModifiers() && event.GetModifiers() != wxMOD_SHIFT) {
        event.Skip();
        return;
    }
    const bool shift = event.ShiftDown();
    // With no cursor, moves start from row 0.
    const int cur = std::max(0, Cursor());
    // A report page is one less than the visible rows, keeping one row in sight across pages; a
    // list page is one column of rows.
    const int page = form_ == kReport ? std::max(1, GetVisibleRows() - 1) : RowsPerColumn();
    switch (event.GetKeyCode()) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
        MoveCursor(cur - 1, shift);
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        MoveCursor(cur + 1, shift);
        break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        // In the report, Page Up first goes to the top visible row and only from there a page
        // further.
        MoveCursor(form_ == kReport && cur != top_row_ ? top_row_ : cur - page, shift);
        break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: {
        // Page Down likewise first goes to the bottom visible row, or to the last row if that
        // comes sooner, then a page further.
        const int bottom = top_row_ + GetVisibleRows() - 1;
        MoveCursor(form_ == kReport && cur != bottom ? std::min(bottom, RowCount() - 1) : cur + page, shift);
        break;
    }
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        MoveCursor(0, shift);
        break;
    case WXK_END:
    case WXK_NUMPAD_END:
        MoveCursor(RowCount() - 1, shift);
        break;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        // Left and Right step a whole column in the list form and scroll 20 pixels in the report.
        if (form_ == kList)
            MoveCursor(cur - RowsPerColumn(), shift);
        else
            ScrollHorz(scroll_x_ - 20);
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        if (form_ == kList)
            MoveCursor(std::min(cur + RowsPerColumn(), RowCount() - 1), shift);
        else
            ScrollHorz(scroll_x_ + 20);
        break;
    default:
        event.Skip();
    }
}

int CTarvelListView::HeaderColumnAt(int x, bool* on_border) const {
    *on_border = false;
    int left = -scroll_x_;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const int right = left + columns_[i].width;
        // The border test comes first, so a point within 4 pixels of a right edge counts as a
        // border even when it lies inside the next column.
        if (std::abs(x - right) <= kBorderGrip) {
            *on_border = true;
            return static_cast<int>(i);
        }
        if (x >= left && x < right) return static_cast<int>(i);
        left = right;
    }
    return -1;
}

void CTarvelListView::OnMouse(wxMouseEvent& event) {
    const wxPoint pt = event.GetPosition();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOUSEWHEEL) {
        // Counts whole wheel notches. The report scrolls 3 rows per notch vertically or 20 pixels
        // sideways; the list form moves one column per notch. Positive rotation scrolls up or
        // left.
        const int lines = event.GetWheelRotation() / std::max(1, event.GetWheelDelta());
        if (form_ == kReport && event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL)
            ScrollToTop(top_row_ - lines * 3);
        else if (form_ == kReport)
            ScrollHorz(scroll_x_ + lines * 20);
        else
            ScrollHorz(first_column_ - lines);
        return;
    }
    // The header of the report form: sorting, its menu, and resizing columns.
    if (form_ == kReport && (resizing_ >= 0 || (pt.y < header_height_ && type != wxEVT_LEAVE_WINDOW))) {
        bool border = false;
        const int column = HeaderColumnAt(pt.x, &border);
        if (type == wxEVT_MOTION) {
            if (resizing_ >= 0 && event.LeftIsDown()) {
                // The width follows the drag from where it began and never goes below 20 pixels: a
                // 100-pixel column dragged 30 pixels left becomes 70.
                columns_[resizing_].width = std::max(20, resize_start_w_ + pt.x - resize_start_x_);
                UpdateScrollbars();
                Refresh();
            } else {
                // Shows the resize pointer over a border and restores the default pointer
                // elsewhere.
                SetCursor(border ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
            }
        } else if (type == wxEVT_LEFT_DOWN) {
            SetFocus();
            if (border && column >= 0) {
                resizing_ = column;
                resize_start_x_ = pt.x;
                resize_start_w_ = columns_[column].width;
                // Capturing the mouse keeps motion and release events coming when the pointer
                // leaves the window.
                CaptureMouse();
            }
        } else if (type == wxEVT_LEFT_UP) {
            if (resizing_ >= 0) {
                resizing_ = -1;
                if (HasCapture()) ReleaseMouse();
                // OnColumnsResized is called once, when the drag ends; a release off a border
                // instead reports a header click, for example to sort.
                OnColumnsResized();
            } else if (column >= 0 && !border) {
                OnHeaderClick(column);
            }
        } else if (type == wxEVT_RIGHT_DOWN && column >= 0) {
            OnHeaderContext(column, pt);
        }
        return;
    }
    // Outside the header, motion and leaving only reset a pointer left by hovering over a border.
    if (type == wxEVT_MOTION || type == wxEVT_LEAVE_WINDOW) {
        SetCursor(wxNullCursor);
        event.Skip();
        return;
    }
    if (type == wxEVT_LEFT_UP) return;
    // A click in the row area commits an open edit first.
    if (editor_) EndEdit(true);
    SetFocus();
    const int row = HitTest(pt);
    if (type == wxEVT_LEFT_DOWN) {
        if (row < 0) return;
        // Ctrl toggles the clicked row, and Shift selects every row from the cursor to the click,
        // both ends included. A plain click clears nothing. In each case the cursor then moves to
        // the row without extending.
        if (event.ControlDown()) {
            ToggleRowSelected(row);
            RefreshRow(row);
        } else if (event.ShiftDown()) {
            const int from = std::max(0, Cursor());
            for (int r = std::min(from, row); r <= std::max(from, row); ++r)
                SetRowSelected(r, true);
            Refresh();
        }
        MoveCursor(row, false);
    } else if (type == wxEVT_LEFT_DCLICK) {
        if (row >= 0) OnRowActivated(row);
    } else if (type == wxEVT_RIGHT_DOWN) {
        // A right click on no row passes -1, together with the Ctrl state.
        OnRowContext(row, pt, event.ControlDown());
    }
}

void CTarvelListView::OnScroll(wxScrollWinEvent& event) {
    const wxEventType t = event.GetEventType();
    const bool vertical = event.GetOrientation() == wxVERTICAL;
    // Steps are in rows for the vertical bar, 20 pixels per line for the report's horizontal bar,
    // and columns for the list's horizontal bar.
    const int pos = vertical ? top_row_ : (form_ == kReport ? scroll_x_ : first_column_);
    const int line = vertical ? 1 : (form_ == kReport ? 20 : 1);
    const int page = vertical ? GetVisibleRows() : (form_ == kReport ? GetClientSize().x : ColumnsVisible());
    int next = pos;
    // Bottom asks for 1 << 30, which ScrollToTop and ScrollHorz clamp to the end.
    if (t == wxEVT_SCROLLWIN_TOP)
        next = 0;
    else if (t == wxEVT_SCROLLWIN_BOTTOM)
        next = 1 << 30;
    else if (t == wxEVT_SCROLLWIN_LINEUP)
        next = pos - line;
    else if (t == wxEVT_SCROLLWIN_LINEDOWN)
        next = pos + line;
    else if (t == wxEVT_SCROLLWIN_PAGEUP)
        next = pos - page;
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN)
        next = pos + page;
    else
        next = event.GetPosition();
    // Thumb tracking and release take the bar's own position, which is in the same units.
    if (vertical)
        ScrollToTop(next);
    else
        ScrollHorz(next);
}

void CTarvelListView::OnSize(wxSizeEvent& event) {
    UpdateScrollbars();
    Refresh();
    event.Skip();
}

void CTarvelListView::OnFocus(wxFocusEvent& event) {
    // Only the cursor's row is repainted, because the focus rectangle depends on having focus.
    RefreshRow(Cursor());
    event.Skip();
}

void CTarvelListView::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(EmptyBackground()));
    dc.Clear();
    dc.SetFont(font_);
    const int n = RowCount();
    if (form_ == kReport) {
        // One extra row is drawn, so a partly shown row at the bottom is filled.
        const int visible = GetVisibleRows() + 1;
        for (int i = 0; i < visible && top_row_ + i < n; ++i)
            DrawReportRow(dc, top_row_ + i, header_height_ + i * row_height_);
        if (dividers_) {
            dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
            int x = -scroll_x_;
            for (const Column& c : columns_) {
                x += c.width;
                // Each divider is on the last pixel of its column and runs from below the header
                // down.
                dc.DrawLine(x - 1, header_height_, x - 1, size.y);
            }
        }
        // The header is drawn after the rows and dividers.
        DrawHeader(dc);
    } else {
        const int per = RowsPerColumn();
        const int w = ListColumnWidth();
        // One extra column is drawn for the partly shown one at the right.
        const int shown = ColumnsVisible() + 1;
        for (int c = 0; c < shown; ++c) {
            for (int r = 0; r < per; ++r) {
                const int row = (first_column_ + c) * per + r;
                // Drawing stops at the last row, so columns after it draw nothing.
                if (row >= n) break;
                DrawListCell(dc, row, wxRect(c * w, r * row_height_, w, row_height_));
            }
            if (dividers_ && c > 0) {
                dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
                dc.DrawLine(c * w - 1, 0, c * w - 1, per * row_height_);
            }
        }
    }
}

void CTarvelListView::DrawHeader(wxDC& dc) {
    wxRendererNative& renderer = wxRendererNative::Get();
    const wxSize size = GetClientSize();
    int x = -scroll_x_;
    dc.SetFont(font_);
    for (size_t i = 0; i < columns_.size(); ++i) {
        const wxRect r(x, 0, columns_[i].width, header_height_);
        wxHeaderButtonParams params;
        params.m_labelText = columns_[i].title;
        params.m_labelFont = font_;
        params.m_labelAlignment = columns_[i].right_align ? wxALIGN_RIGHT : wxALIGN_LEFT;
        wxHeaderSortIconType sort = wxHDR_SORT_ICON_NONE;
        if (static_cast<int>(i) == sort_column_)
            sort = sort_ascending_ ? wxHDR_SORT_ICON_UP : wxHDR_SORT_ICON_DOWN;
        renderer.DrawHeaderButton(this, dc, r, 0, sort, &params);
        x += columns_[i].width;
    }
    // The space right of the last column gets an empty header button, so the strip is filled.
    if (x < size.x) renderer.DrawHeaderButton(this, dc, wxRect(x, 0, size.x - x, header_height_), 0);
}

void CTarvelListView::DrawReportRow(wxDC& dc, int row, int y) {
    const wxSize size = GetClientSize();
    const RowLook look = GetRowLook(row);
    dc.SetBrush(wxBrush(look.back));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, y, size.x, row_height_);
    dc.SetFont(look.bold ? bold_ : font_);
    dc.SetTextForeground(look.text);
    const int text_y = y + (row_height_ - dc.GetCharHeight()) / 2;
    int x = -scroll_x_;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const int w = columns_[i].width;
        // Columns lying wholly outside the window are skipped.
        if (x + w > 0 && x < size.x) {
            int text_x = x + kTextPad;
            if (i == 0 && images_) {
                const int icon = RowIcon(row);
                // Only the first column gets the icon, and only when the row is at least 14 pixels
                // high.
                if (icon >= 0 && row_height_ >= kIconSize - 2)
                    images_->Draw(icon, dc, text_x, y + (row_height_ - kIconSize) / 2,
                                  wxIMAGELIST_DRAW_TRANSPARENT);
                text_x += kIconSize + 3;
            }
            const wxString text = CellText(row, static_cast<int>(i));
            // Text is clipped 6 pixels before the column's right edge. Right-aligned text ends
            // there but never starts left of text_x.
            const int clip_w = std::max(0, x + w - 6 - text_x);
            if (!text.empty() && clip_w > 0) {
                wxDCClipper clip(dc, wxRect(text_x, y, clip_w, row_height_));
                if (columns_[i].right_align) {
                    const int tw = dc.GetTextExtent(text).x;
                    dc.DrawText(text, std::max(text_x, x + w - 6 - tw), text_y);
                } else {
                    dc.DrawText(text, text_x, text_y);
                }
            }
        }
        x += w;
    }
    // The focus rectangle spans the row's full width and is drawn only for the cursor row, while
    // focused, with focus_rect_ on.
    if (focus_rect_ && row == Cursor() && HasFocus()) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(1, y, size.x - 2, row_height_));
    }
}

void CTarvelListView::DrawListCell(wxDC& dc, int row, const wxRect& cell) {
    const RowLook look = GetRowLook(row);
    dc.SetBrush(wxBrush(look.back));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(cell);
    int text_x = cell.x + kTextPad;
    if (images_) {
        const int icon = RowIcon(row);
        if (icon >= 0 && row_height_ >= kIconSize - 2)
            images_->Draw(icon, dc, text_x, cell.y + (row_height_ - kIconSize) / 2,
                          wxIMAGELIST_DRAW_TRANSPARENT);
        text_x += kIconSize + 3;
    }
    dc.SetFont(look.bold ? bold_ : font_);
    dc.SetTextForeground(look.text);
    const wxString text = CellText(row, 0);
    // Keeps 4 pixels free at the cell's right edge.
    const int clip_w = std::max(0, cell.GetRight() - 4 - text_x);
    if (clip_w > 0) {
        wxDCClipper clip(dc, wxRect(text_x, cell.y, clip_w, row_height_));
        dc.DrawText(text, text_x, cell.y + (row_height_ - dc.GetCharHeight()) / 2);
    }
    if (focus_rect_ && row == Cursor() && HasFocus()) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        wxRendererNative::Get().DrawFocusRect(this, dc,
                                              wxRect(cell.x + 1, cell.y, cell.width - 2, cell.height));
    }
}

void CTarvelListView::EditLabel(int row, const wxString& text, std::function<bool(const wxString&)> done,
                                long select_from, long select_to) {
    // Only one editor exists at a time; a running one is cancelled first.
    if (editor_) EndEdit(false);
    if (row < 0 || row >= RowCount()) return;
    EnsureVisible(row);
    wxRect r = GetRowRect(row);
    // In the report the editor covers the first column, moved with the scroll, at least 80 pixels
    // wide; elsewhere it covers the cell minus the icon.
    if (form_ == kReport && !columns_.empty()) {
        r.x = -scroll_x_ + (images_ ? kIconSize + 3 : 0);
        r.width = std::max(80, columns_[0].width - (images_ ? kIconSize + 3 : 0));
    } else if (images_) {
        r.x += kIconSize + 3;
        r.width -= kIconSize + 3;
    }
    edit_row_ = row;
    edit_done_ = std::move(done);
    editor_ = new wxTextCtrl(this, wxID_ANY, text, r.GetPosition(), wxSize(r.width, -1), wxTE_PROCESS_ENTER);
    editor_->SetFont(font_);
    // Delete, Backspace, Space and Ctrl+A are the frame's file commands too: in the editor they
    // edit the name.
    tp::panes::keep_typing_keys(editor_, true);
    editor_->SetFocus();
    if (select_from >= 0)
        editor_->SetSelection(select_from, select_to);
    else
        editor_->SelectAll();
    // Enter and Escape are keys of the frame's accelerator table too, which the toolkit tries
    // before the text box: the editor takes them first, as the key comes in.
    editor_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // The edit ends through CallAfter, so the editor is never destroyed inside its own key
        // event.
        if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER)
            CallAfter([this] { EndEdit(true); });
        else if (e.GetKeyCode() == WXK_ESCAPE)
            CallAfter([this] { EndEdit(false); });
        else
            e.Skip();
    });
    editor_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        // A lost focus cancels the edit later, unless focus has come back to the editor by then.
        CallAfter([this] {
            if (editor_ && !editor_->HasFocus()) EndEdit(false);
        });
        e.Skip();
    });
}

void CTarvelListView::EndEdit(bool accept) {
    if (!editor_) return;
    wxTextCtrl* editor = editor_;
    // When done rejects the text, the editor stays open with that text for another try.
    if (accept && edit_done_ && !edit_done_(editor->GetValue())) return;
    // editor_ is cleared before Destroy, so queued key and focus callbacks find no editor.
    editor_ = nullptr;
    edit_done_ = nullptr;
    editor->Destroy();
    // Focus returns to the list, and the edited row is redrawn with its new text.
    SetFocus();
    RefreshRow(edit_row_);
}
