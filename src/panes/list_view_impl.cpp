/*
 * CListViewImpl connects the drawn list view to its pane. Rows, cells, cursor and selection are
 * read from and written to the pane's CDPDoc, and clicks, keys and focus are forwarded to the
 * pane's View* methods. Column kinds are stored in kinds_. Widths are either measured from sample
 * texts (auto_widths_) or kept as the user sized them. list_width_ caches the list-form column
 * width and is reset to -1 whenever rows, size or settings change.
 */
#include "panes/list_view_impl.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

#include "engine/app_context.h"
#include "panes/pane.h"
#include "panes/pane_icons.h"

using namespace tp::panes;

CListViewImpl::CListViewImpl(CPane* pane, wxWindow* parent, wxWindowID id, Form form)
    : CTarvelListView(parent, id, form), CPanelListCtrl(pane) {
    SetImages(pane->Icons().images());
    Bind(wxEVT_KEY_DOWN, &CListViewImpl::OnKey, this);
    Bind(wxEVT_SET_FOCUS, &CListViewImpl::OnFocus, this);
    Bind(wxEVT_SIZE, &CListViewImpl::OnSize, this);
}

void CListViewImpl::OnSize(wxSizeEvent& event) {
    // Auto widths are measured again on every resize, so the name column keeps taking the space
    // that is left. User-set widths stay.
    if (GetForm() == kReport && auto_widths_ && !kinds_.empty()) ApplyWidths(DefaultWidths());
    list_width_ = -1;
    event.Skip();
}

void CListViewImpl::OnKey(wxKeyEvent& event) {
    // Tab without modifiers moves to the other pane. The event is not skipped, so focus does not
    // move inside the window.
    if (event.GetKeyCode() == WXK_TAB && !event.HasAnyModifiers()) {
        GetPane()->SwitchToOpposite();
        return;
    }
    event.Skip();
}

void CListViewImpl::OnFocus(wxFocusEvent& event) {
    GetPane()->ViewFocused();
    event.Skip();
}

std::vector<int> CListViewImpl::DefaultWidths() const {
    // Sample texts from a made-up folder entry dated three days ago.
    PaneItem sample;
    // All these attributes are set so that the attribute column is measured at its widest text.
    sample.entry.attributes = tp::fs::kAttrDirectory | tp::fs::kAttrArchive | tp::fs::kAttrReadOnly |
                              tp::fs::kAttrHidden | tp::fs::kAttrSystem;
    sample.entry.ctime = sample.entry.mtime = static_cast<int64_t>(time(nullptr)) - 3 * 86400;
    sample.entry.name = "sample";
    CellOptions opt = GetPane()->CellOpts();
    opt.now = time(nullptr);
    wxClientDC dc(const_cast<CListViewImpl*>(this));
    dc.SetFont(GetBoldFont());
    std::vector<int> widths(kinds_.size(), 0);
    int others = 0;
    for (size_t i = 0; i < kinds_.size(); ++i) {
        const int kind = kinds_[i];
        wxString text;
        switch (kind) {
        case kColSize: {
            // The folder word, or a large file's size in the chosen format when that is wider.
            PaneItem file;
            file.entry = sample.entry;
            file.entry.attributes = tp::fs::kAttrArchive;
            // A twelve-digit size is compared with the folder word, and the wider text sets the
            // column.
            file.entry.size = 999'999'999'999;
            text = cell_text(sample, kColSize, opt);
            const wxString size = cell_text(file, kColSize, opt);
            if (dc.GetTextExtent(size).x > dc.GetTextExtent(text).x) text = size;
            break;
        }
        case kColCreated:
        case kColModified:
        case kColLinkTime:
            // All three time columns are measured with the modified-time text of the sample.
            text = cell_text(sample, kColModified, opt);
            break;
        case kColAttr:
            text = "RHSAP";
            break;
        case kColVersion:
            text = "10.0.19041.1";
            break;
        case kColType:
            text = "Plain text document";
            break;
        default:
            break;
        }
        if (kind != kColName) {
            // Each column fits its sample or its heading plus 20, whichever is wider, plus 6.
            widths[i] = std::max(dc.GetTextExtent(text).x, dc.GetTextExtent(column_heading(kind)).x + 20) + 6;
            others += widths[i];
        }
    }
    const int client = GetClientSize().x;
    // Example: with a client width of 800, other columns at 400 and a 16-pixel scrollbar, the name
    // column gets 800-400-16-4 = 380. It never drops below 175.
    const int name = std::max(175, client - others - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) - 4);
    for (size_t i = 0; i < kinds_.size(); ++i) {
        if (kinds_[i] == kColName) widths[i] = name;
    }
    return widths;
}

void CListViewImpl::SetColumnKinds(const std::vector<int>& kinds, const std::vector<int>& widths) {
    kinds_ = kinds;
    // A widths list that does not match the kinds in length means automatic widths.
    // GetColumnWidths returns an empty list in that case, so a stored empty list restores auto
    // mode.
    auto_widths_ = widths.size() != kinds.size();
    ApplyWidths(auto_widths_ ? DefaultWidths() : widths);
}

void CListViewImpl::ApplyWidths(const std::vector<int>& w) {
    std::vector<Column> columns;
    for (size_t i = 0; i < kinds_.size(); ++i) {
        Column c;
        c.title = column_heading(kinds_[i]);
        c.width = w[i];
        c.right_align = kinds_[i] == kColSize;
        columns.push_back(c);
    }
    SetColumns(columns);
    UpdateSortIndicator();
}

std::vector<int> CListViewImpl::GetColumnWidths() const {
    std::vector<int> w;
    if (auto_widths_) return w;
    for (const Column& c : GetColumns())
        w.push_back(c.width);
    return w;
}

int CListViewImpl::KindOf(int column) const {
    // The list form shows only names, so every column is the name column there.
    if (GetForm() == kList) return kColName;
    return column >= 0 && column < static_cast<int>(kinds_.size()) ? kinds_[column] : -1;
}

void CListViewImpl::UpdateSortIndicator() {
    const uint32_t flags = GetPane()->GetSortFlags();
    const int kind = sort_order_column(sort_order(flags));
    int column = -1;
    for (size_t i = 0; i < kinds_.size(); ++i) {
        // When the order has no column among kinds_, column stays -1.
        if (kinds_[i] == kind) column = static_cast<int>(i);
        // Name and extension orders share the Name column: its heading says which one holds.
        if (kinds_[i] == kColName) SetColumnTitle(static_cast<int>(i), sort_heading(kColName, flags));
    }
    SetSortIndicator(column, sort_ascending(flags));
}

void CListViewImpl::RowsChanged() {
    list_width_ = -1;
    UpdateSortIndicator();
    CTarvelListView::RowsChanged();
}

void CListViewImpl::ApplySettings() {
    const auto& o = tp::engine::context().options();
    wxFont font;
    if (!o.font_pane.empty()) font.SetNativeFontInfo(o.font_pane);
    SetListFont(font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    SetImages(o.EnableShowIcons ? GetPane()->Icons().images() : nullptr);
    SetDividers(o.ListDividers);
    SetShowFocusRect(o.EnableShowFocus);
    SetBackgroundColour(GetPane()->Colours().normal_back0);
    list_width_ = -1;
    Refresh();
}

int CListViewImpl::RowCount() const {
    return static_cast<int>(GetPane()->GetDoc().rows());
}

wxString CListViewImpl::CellText(int row, int column) const {
    CDPDoc& doc = GetPane()->GetDoc();
    if (row < 0 || row >= static_cast<int>(doc.rows())) return {};
    PaneItem& item = doc.at_row(row);
    const int kind = KindOf(column);
    // Type text and executable info are filled only when a visible column needs them, and only
    // once per item.
    if (kind == kColType && !item.type_known) GetPane()->FillTypeText(item);
    if ((kind == kColLinkTime || kind == kColVersion) && !item.pe_known) GetPane()->FillExecutableInfo(item);
    return cell_text(item, kind, GetPane()->CellOpts());
}

int CListViewImpl::RowIcon(int row) const {
    return GetPane()->RowIcon(row);
}

CTarvelListView::RowLook CListViewImpl::GetRowLook(int row) const {
    const PaneColours& c = GetPane()->Colours();
    const CDPDoc& doc = GetPane()->GetDoc();
    const PaneItem& item = doc.at_row(row);
    const bool cursor = row == doc.cursor();
    const bool odd = row % 2 != 0;
    RowLook look;
    if (item.selected) {
        look.text = c.selected_text;
        look.back = odd ? c.selected_back1 : c.selected_back0;
    } else {
        look.text = cursor ? c.focus_text : c.normal_text;
        look.back = odd ? c.normal_back1 : c.normal_back0;
    }
    // A valid focus background overrides the cursor row's background, even when that row is
    // selected.
    if (cursor && c.focus_back0.IsOk()) look.back = c.focus_back0;
    look.bold = item.is_folder() && tp::engine::context().options().EnableFolder_Bold;
    return look;
}

wxColour CListViewImpl::EmptyBackground() const {
    return GetPane()->Colours().normal_back0;
}

int CListViewImpl::Cursor() const {
    return GetPane()->GetDoc().cursor();
}

void CListViewImpl::SetCursorRow(int row) {
    GetPane()->GetDoc().set_cursor(row);
}

void CListViewImpl::SetRowSelected(int row, bool on) {
    GetPane()->GetDoc().set_row_selected(row, on);
}

void CListViewImpl::ToggleRowSelected(int row) {
    GetPane()->GetDoc().toggle_row(row);
}

bool CListViewImpl::IsRowSelected(int row) const {
    return GetPane()->GetDoc().at_row(row).selected;
}

void CListViewImpl::OnRowActivated(int) {
    GetPane()->ViewActivated();
}

void CListViewImpl::OnRowContext(int row, const wxPoint& pt, bool ctrl) {
    int column = -1;
    HitTest(pt, &column);
    // The clicked row and column are kept for the context menu's commands.
    click_row_ = row;
    click_column_ = column;
    GetPane()->ViewContextMenu(this, row, pt, ctrl);
}

void CListViewImpl::OnHeaderClick(int column) {
    const uint32_t order = column_sort_order(KindOf(column));
    // Clicks on columns without a sort order do nothing.
    if (order) GetPane()->ViewHeaderSort(KindOf(column));
}

void CListViewImpl::OnHeaderContext(int column, const wxPoint& pt) {
    GetPane()->ViewHeaderMenu(this, KindOf(column), pt);
}

void CListViewImpl::OnColumnsResized() {
    // After the user resizes, widths are no longer recomputed on size changes.
    auto_widths_ = false;
    GetPane()->ViewColumnsChanged();
}

void CListViewImpl::OnCursorMoved() {
    GetPane()->ViewCursorMoved();
}

int CListViewImpl::ListColumnWidth() const {
    if (list_width_ > 0) return list_width_;
    // The widest of the longest names decides; measuring every name of a large folder would cost
    // more than it tells.
    const CDPDoc& doc = GetPane()->GetDoc();
    std::vector<const PaneItem*> longest;
    for (const PaneItem& item : doc.items())
        longest.push_back(&item);
    // Only the 64 longest names by byte length are measured. Byte length only approximates drawn
    // width, so this is an estimate.
    const size_t keep = std::min<size_t>(longest.size(), 64);
    std::partial_sort(
        longest.begin(), longest.begin() + keep, longest.end(),
        [](const PaneItem* a, const PaneItem* b) { return a->name().size() > b->name().size(); });
    wxClientDC dc(const_cast<CListViewImpl*>(this));
    dc.SetFont(GetBoldFont());
    // 60 is the floor, used even for an empty folder.
    int widest = 60;
    for (size_t i = 0; i < keep; ++i)
        widest = std::max(widest, dc.GetTextExtent(item_label(*longest[i], GetPane()->CellOpts())).x);
    const int client = std::max(100, GetClientSize().x);
    // Example: the widest name at 200 gives 229. In a 150-wide window the result is capped at 150,
    // and the client width is never taken below 100.
    list_width_ = std::min(widest + 16 + 3 + 10, client);
    return list_width_;
}
