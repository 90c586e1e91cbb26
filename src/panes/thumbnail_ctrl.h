// CTarvelThumbnailCtrl: the thumbnail view of a pane: a grid of boxes, each showing the item's
// image scaled down to fit the box (aspect kept) or, for files that are not images, the desktop's
// icon at 64 pixels, with the name below. Every image is decoded by the pane's icon worker; those
// inside containers are read first on idle time, one per idle event. The listing of this
// view has no parent entry (the pane reads it so). User-interface thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

#include <cstdint>
#include <deque>
#include <map>
#include <set>

#include "panes/panel_list_ctrl.h"

class CTarvelThumbnailCtrl : public wxWindow, public CPanelListCtrl {
  public:
    static constexpr int kBox = 96;  // the box an image must fit
    static constexpr int kIcon = 64; // icons of files that are not images

    CTarvelThumbnailCtrl(CPane* pane, wxWindow* parent, wxWindowID id);

    // A decoded thumbnail for item `item` of listing `generation` (an invalid image: not an
    // image, the icon stays).
    void SetThumbnail(uint64_t generation, int item, const wxImage& image);
    // Reads one pending image that the worker cannot reach (inside a container); false when none.
    bool LoadOnePending();
    // The row at a point, or -1.
    int HitTest(const wxPoint& pt) const;
    // The size of a row's thumbnail: wxDefaultSize while it is not known, 0 x 0 for an item
    // shown by its icon (not an image, or a folder).
    wxSize ThumbnailSize(int row) const;

    wxWindow* GetWindow() override { return this; }
    void RowsChanged() override;
    void RefreshRowOf(int row) override;
    void ShowRow(int row) override;
    int FirstShownRow() const override;
    int ShownRows() const override;
    wxRect RowRect(int row) const override { return CellRect(row); }
    void ApplySettings() override;

  private:
    wxSize Cell() const;
    int Columns() const;
    wxRect CellRect(int row) const;
    void UpdateScrollbar();
    void ScrollToLine(int line);
    void MoveCursor(int row, bool extend);
    void Request(int row);
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnKeyDown(wxKeyEvent&);
    void OnMouse(wxMouseEvent&);
    void OnScroll(wxScrollWinEvent&);
    void OnFocus(wxFocusEvent&);

    int top_line_ = 0;
    uint64_t generation_ = 0;
    std::map<int, wxBitmap> images_; // by item index; an invalid bitmap: not an image
    std::set<int> requested_;
    std::deque<int> pending_; // items inside containers, read on idle time
};
