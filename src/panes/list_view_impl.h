// CListViewImpl: the full list (report form: the column kinds of the pane's column set) and the
// brief list (list form: names only) of a pane. It draws the pane's document through the pane's
// view order with the colour scheme, icons, folder decorations and dividers of the options; the
// header sorts through the pane, shows the sort arrow and has the menu `popup_column`.
// User-interface thread only.
#pragma once

#include <vector>

#include "panes/panel_list_ctrl.h"
#include "panes/tarvel_list_view.h"

class CListViewImpl : public CTarvelListView, public CPanelListCtrl {
  public:
    CListViewImpl(CPane* pane, wxWindow* parent, wxWindowID id, Form form);

    // Report form: the column kinds shown (ColumnKind values) and their widths (empty: computed
    // from sample texts and the client width, again whenever the list changes size, until the
    // user sizes a column).
    void SetColumnKinds(const std::vector<int>& kinds, const std::vector<int>& widths);
    const std::vector<int>& GetColumnKinds() const { return kinds_; }
    // The widths the user set (empty while they are computed).
    std::vector<int> GetColumnWidths() const;
    // The kind of a visible column, or -1.
    int KindOf(int column) const;
    // The row and column of the last right click (copy_cell).
    int LastClickRow() const { return click_row_; }
    int LastClickColumn() const { return click_column_; }
    // The text of a cell as shown (copy_row, copy_cell).
    wxString CellTextOf(int row, int column) const { return CellText(row, column); }
    // Shows the sort arrow for the pane's sort word.
    void UpdateSortIndicator();

    wxWindow* GetWindow() override { return this; }
    void RowsChanged() override;
    void RefreshRowOf(int row) override { RefreshRow(row); }
    void ShowRow(int row) override { EnsureVisible(row); }
    int FirstShownRow() const override { return GetTopRow(); }
    int ShownRows() const override { return GetVisibleRows(); }
    wxRect RowRect(int row) const override { return GetRowRect(row); }
    void ApplySettings() override;

  protected:
    int RowCount() const override;
    wxString CellText(int row, int column) const override;
    int RowIcon(int row) const override;
    RowLook GetRowLook(int row) const override;
    wxColour EmptyBackground() const override;
    int Cursor() const override;
    void SetCursorRow(int row) override;
    void SetRowSelected(int row, bool on) override;
    void ToggleRowSelected(int row) override;
    bool IsRowSelected(int row) const override;
    void OnRowActivated(int row) override;
    void OnRowContext(int row, const wxPoint& pt, bool ctrl) override;
    void OnHeaderClick(int column) override;
    void OnHeaderContext(int column, const wxPoint& pt) override;
    void OnColumnsResized() override;
    void OnCursorMoved() override;
    int ListColumnWidth() const override;

  private:
    void OnKey(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnSize(wxSizeEvent& event);
    std::vector<int> DefaultWidths() const;
    void ApplyWidths(const std::vector<int>& widths);

    std::vector<int> kinds_;
    bool auto_widths_ = true;
    mutable int list_width_ = -1; // brief form: cached width of a column of names
    int click_row_ = -1, click_column_ = -1;
};
