// CPanelListCtrl: what every view of a pane (full list, brief list, thumbnails) offers the pane,
// and its link back to the pane. The views hold no rows: they draw the pane's document.
// User-interface thread only.
#pragma once

#include <wx/datetime.h>
#include <wx/window.h>

class CPane;

class CPanelListCtrl {
  public:
    explicit CPanelListCtrl(CPane* pane) : pane_(pane) {}
    virtual ~CPanelListCtrl() = default;

    CPane* GetPane() const { return pane_; }
    virtual wxWindow* GetWindow() = 0;
    // The rows changed in number or order (a read, a sort): redraw everything.
    virtual void RowsChanged() = 0;
    virtual void RefreshRowOf(int row) = 0;
    virtual void ShowRow(int row) = 0;
    // The rows on screen: first and count.
    virtual int FirstShownRow() const = 0;
    virtual int ShownRows() const = 0;
    // Where a row stands in the view's client area (it may lie outside it).
    virtual wxRect RowRect(int row) const = 0;
    // Options, colours and fonts changed.
    virtual void ApplySettings() = 0;

    // The time the view was last filled (the pane stamps it after each read).
    void Stamp() { filled_ = wxDateTime::UNow(); }
    const wxDateTime& FilledAt() const { return filled_; }

  private:
    CPane* pane_;
    wxDateTime filled_;
};
