/*
 * Connects panes to the toolkit's document/view framework and prints a pane's full list. The
 * registered template is found or made once per manager, and each pane gets a document and view
 * made by that template. The printout's OnPreparePrinting sets the line height and page count that
 * HasPage, GetPageInfo and OnPrintPage then read, so it must run first. Every page is drawn in the
 * same fitted logical size, so its rows line up with that count.
 */
#include "panes/pane_doc_template.h"

#include <wx/dc.h>
#include <wx/print.h>

#include <algorithm>

#include "panes/list_view_impl.h"
#include "panes/pane.h"

wxIMPLEMENT_DYNAMIC_CLASS(PaneDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(PaneView, wxView);

namespace {

// A printout of a pane's full list: a heading line, then the rows with their cell texts in
// the list's columns (widths scaled to the page).
class CListPrintout : public wxPrintout {
  public:
    explicit CListPrintout(CPane* pane) : wxPrintout(pane->GetPath()), pane_(pane) {}

    void OnPreparePrinting() override {
        wxDC* dc = GetDC();
        if (!dc) return;
        // OnPrintPage fits the same logical size, so the line height measured here matches the one
        // used when drawing.
        FitThisSizeToPageMargins(wxSize(1000, 1414), wxPageSetupDialogData());
        const wxRect page = GetLogicalPageMarginsRect(wxPageSetupDialogData());
        dc->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_SWISS)));
        line_ = dc->GetCharHeight() + 2;
        // Three lines per page go to the heading: the path, a blank line, and the column titles.
        // For example, a 1300-unit page with 14-unit lines gives 92 - 3 = 89 rows.
        per_page_ = std::max(1, page.height / line_ - 3);
        // Rounds up, so 200 rows at 89 per page gives 3 pages, and an empty list still prints one
        // page.
        pages_ = std::max<int>(1, (static_cast<int>(pane_->GetDoc().rows()) + per_page_ - 1) / per_page_);
    }
    bool HasPage(int page) override { return page >= 1 && page <= pages_; }
    void GetPageInfo(int* min, int* max, int* from, int* to) override {
        *min = *from = 1;
        *max = *to = pages_;
    }
    bool OnPrintPage(int page) override {
        wxDC* dc = GetDC();
        CListViewImpl* list = pane_->GetFullList();
        if (!dc || !list) return false;
        FitThisSizeToPageMargins(wxSize(1000, 1414), wxPageSetupDialogData());
        const wxRect area = GetLogicalPageMarginsRect(wxPageSetupDialogData());
        dc->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_SWISS)));
        const auto& columns = list->GetColumns();
        int total = 0;
        for (const auto& c : columns)
            total += c.width;
        // Stretches or shrinks the columns to fill the page width; with no column widths the scale
        // stays at 1.
        const double scale = total > 0 ? static_cast<double>(area.width) / total : 1.0;
        int y = area.y;
        dc->DrawText(pane_->GetPath(), area.x, y);
        y += 2 * line_;
        auto draw_row = [&](auto text_of) {
            int x = area.x;
            for (size_t c = 0; c < columns.size(); ++c) {
                const int w = static_cast<int>(columns[c].width * scale);
                // The clip stops 4 units short of the next column so long texts don't run into it;
                // very narrow columns clip to nothing.
                wxDCClipper clip(*dc, wxRect(x, y, std::max(0, w - 4), line_));
                dc->DrawText(text_of(static_cast<int>(c)), x, y);
                x += w;
            }
            y += line_;
        };
        draw_row([&](int c) { return columns[c].title; });
        // Pages count from 1; the last page is cut off at the row count.
        const int first = (page - 1) * per_page_;
        const int last = std::min<int>(first + per_page_, static_cast<int>(pane_->GetDoc().rows()));
        for (int row = first; row < last; ++row)
            draw_row([&](int c) { return list->CellTextOf(row, c); });
        return true;
    }

  private:
    CPane* pane_;
    int line_ = 12, per_page_ = 1, pages_ = 1;
};

} // namespace

wxPrintout* PaneView::OnCreatePrintout() {
    // Without a pane the view offers no printout.
    return pane_ ? new CListPrintout(pane_) : nullptr;
}

PaneDocTemplate::PaneDocTemplate(wxDocManager* manager)
    : wxDocTemplate(manager, "Pane Files", "*.pane", wxEmptyString, "pane", "Pane", "pane view",
                    CLASSINFO(PaneDoc), CLASSINFO(PaneView), wxTEMPLATE_INVISIBLE) {}

PaneDocTemplate* PaneDocTemplate::Get(wxDocManager* manager) {
    if (!manager) return nullptr;
    // Reuses a template already registered with this manager, so repeated calls never add a second
    // one.
    for (wxDocTemplate* t : manager->GetTemplatesVector()) {
        if (auto* pane = dynamic_cast<PaneDocTemplate*>(t)) return pane;
    }
    // The manager keeps the template (wxDocTemplate adds itself to it).
    return new PaneDocTemplate(manager);
}

PaneView* PaneDocTemplate::CreatePaneView(CPane* pane) {
    auto* doc = new PaneDoc(pane);
    // The document is tied to this template, but the template never creates it, so it doesn't join
    // the manager's document list.
    doc->SetDocumentTemplate(this);
    doc->SetTitle(pane->GetGroup());
    auto* view = new PaneView(pane);
    view->SetDocument(doc);
    return view;
}
