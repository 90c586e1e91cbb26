// CTarvelListView: a virtual, owner-drawn list with buffered painting, in two forms: report (rows
// with columns under a header) and list (names only, flowing down columns that scroll
// horizontally). It holds no rows of its own: a subclass answers the row count, texts, icons and
// colours, and keeps the cursor and the selection. This class draws, scrolls, and turns keys and
// mouse actions into calls of its virtual operations.
//
// Keys it takes: Up, Down, Page Up, Page Down, Home, End and (list form) Left and Right, alone or
// with Shift (Shift selects the rows passed over). Every other key is left to the accelerators and
// the character handlers. Mouse: a click moves the cursor, Ctrl+click toggles a row, Shift+click
// selects up to the row, a double click activates; the header sorts, resizes and has a menu.
// User-interface thread only.
#pragma once

#include <wx/font.h>
#include <wx/imaglist.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <functional>
#include <vector>

class CTarvelListView : public wxWindow {
  public:
    enum Form { kReport, kList };

    struct Column {
        wxString title;
        int width = 80;
        bool right_align = false;
    };
    struct RowLook {
        wxColour text, back;
        bool bold = false;
    };

    CTarvelListView(wxWindow* parent, wxWindowID id, Form form);
    ~CTarvelListView() override;

    Form GetForm() const { return form_; }

    // Report form: the columns, left to right.
    void SetColumns(const std::vector<Column>& columns);
    const std::vector<Column>& GetColumns() const { return columns_; }
    // The column that shows the sort arrow (-1: none).
    void SetSortIndicator(int column, bool ascending);
    // The column that shows the sort arrow (-1: none) and its direction.
    int GetSortColumn() const { return sort_column_; }
    bool IsSortAscending() const { return sort_ascending_; }
    // Gives a column another heading (as the order in force changes); redraws the header.
    void SetColumnTitle(int column, const wxString& title);

    void SetListFont(const wxFont& font);
    const wxFont& GetListFont() const { return font_; }
    const wxFont& GetBoldFont() const { return bold_; }
    // The image list for row icons (not owned); null shows no icons.
    void SetImages(wxImageList* images) { images_ = images; }
    void SetDividers(bool on) { dividers_ = on; }
    void SetShowFocusRect(bool on) { focus_rect_ = on; }

    // Call after the rows changed in number or order: scroll bars are recomputed and all repainted.
    void RowsChanged();
    void RefreshRow(int row);
    // Scrolls so that the row is visible.
    void EnsureVisible(int row);
    // The first row shown and the number of rows that fit.
    int GetTopRow() const;
    int GetVisibleRows() const;
    int GetRowHeight() const { return row_height_; }
    // The row at a point of the client area, or -1; `column` receives the report column.
    int HitTest(const wxPoint& pt, int* column = nullptr) const;
    // The rectangle of a row (report: the whole width; list: its cell).
    wxRect GetRowRect(int row) const;

    // In-place editing of a row's label: `done` is called with the text on Enter (false from it
    // keeps the editor open), never on Escape or focus loss. The text from `select_from` to
    // `select_to` starts selected (all of it by default).
    void EditLabel(int row, const wxString& text, std::function<bool(const wxString&)> done,
                   long select_from = -1, long select_to = -1);
    bool IsEditing() const { return editor_ != nullptr; }

  protected:
    // The rows.
    virtual int RowCount() const = 0;
    virtual wxString CellText(int row, int column) const = 0;
    virtual int RowIcon(int /*row*/) const { return -1; }
    virtual RowLook GetRowLook(int row) const = 0;
    // The background between and below the rows.
    virtual wxColour EmptyBackground() const { return GetBackgroundColour(); }
    // Cursor and selection.
    virtual int Cursor() const = 0;
    virtual void SetCursorRow(int row) = 0;
    virtual void SetRowSelected(int row, bool on) = 0;
    virtual void ToggleRowSelected(int row) = 0;
    virtual bool IsRowSelected(int row) const = 0;
    // Something the user did.
    virtual void OnRowActivated(int /*row*/) {}
    virtual void OnRowContext(int /*row*/, const wxPoint& /*pt*/, bool /*ctrl*/) {}
    virtual void OnHeaderClick(int /*column*/) {}
    virtual void OnHeaderContext(int /*column*/, const wxPoint& /*pt*/) {}
    virtual void OnColumnsResized() {}
    virtual void OnCursorMoved() {}
    // List form: the width of one column of names.
    virtual int ListColumnWidth() const { return 150; }

    // Moves the cursor to `row` (clamped), scrolling it into view; with `extend` the rows passed
    // over from the old cursor are selected.
    void MoveCursor(int row, bool extend);
    int RowsPerColumn() const;
    int HeaderHeight() const { return form_ == kReport ? header_height_ : 0; }

  private:
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnKeyDown(wxKeyEvent&);
    void OnMouse(wxMouseEvent&);
    void OnScroll(wxScrollWinEvent&);
    void OnFocus(wxFocusEvent&);
    void SetMetrics(const wxFont& font);
    void UpdateScrollbars();
    void ScrollToTop(int row);
    void ScrollHorz(int pos);
    void DrawHeader(wxDC& dc);
    void DrawReportRow(wxDC& dc, int row, int y);
    void DrawListCell(wxDC& dc, int row, const wxRect& cell);
    int TotalColumnWidth() const;
    int ColumnsVisible() const;
    int HeaderColumnAt(int x, bool* on_border) const;
    void EndEdit(bool accept);

    Form form_;
    std::vector<Column> columns_;
    int sort_column_ = -1;
    bool sort_ascending_ = true;
    wxFont font_, bold_;
    wxImageList* images_ = nullptr;
    bool dividers_ = false;
    bool focus_rect_ = false;
    int row_height_ = 18;
    int header_height_ = 22;
    int top_row_ = 0;      // report: first row shown
    int first_column_ = 0; // list: first column of names shown
    int scroll_x_ = 0;     // report: horizontal offset in pixels
    int resizing_ = -1;    // header column being resized
    int resize_start_x_ = 0, resize_start_w_ = 0;
    wxTextCtrl* editor_ = nullptr;
    int edit_row_ = -1;
    std::function<bool(const wxString&)> edit_done_;
};
