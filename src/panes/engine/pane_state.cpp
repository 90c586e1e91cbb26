/*
 * Reads and writes a pane's settings group, using comma-separated integer lines for column kinds
 * and widths. load keeps only the values it can use and leaves the member defaults in place for
 * the rest. save writes what load can read back. Both build their keys below "/group/".
 */
#include "panes/engine/pane_state.h"

#include <wx/tokenzr.h>

#include <algorithm>

namespace tp::panes {

std::vector<int> parse_int_list(const wxString& text) {
    std::vector<int> out;
    // wxTOKEN_STRTOK skips empty tokens, so "1,,2" gives {1, 2}, while "1,x,3" gives {1}.
    wxStringTokenizer tok(text, ",", wxTOKEN_STRTOK);
    while (tok.HasMoreTokens()) {
        long v = 0;
        if (!tok.GetNextToken().Trim().Trim(false).ToLong(&v)) break;
        out.push_back(static_cast<int>(v));
    }
    return out;
}

wxString join_int_list(const std::vector<int>& values) {
    wxString out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + wxString::Format("%d", values[i]);
    return out;
}

void PaneState::load(engine::CSettingsStore& store, const wxString& group) {
    const wxString g = "/" + group + "/";
    wxString text;
    if (store.config().Read(g + "dir", &text) && !text.empty()) {
        // The text is split at the last '|', so a '|' inside the path stays in dir.
        const int bar = text.Find('|', true);
        dir = bar == wxNOT_FOUND ? text : text.Left(bar);
        focus = bar == wxNOT_FOUND ? wxString() : text.Mid(bar + 1);
        has_dir = !dir.empty();
    }
    wxString cols;
    store.read(g + "Columns", cols);
    std::vector<int> kinds = parse_int_list(cols);
    std::vector<int> valid;
    // Out-of-range kinds and repeats are dropped. Name is put first when it is missing, and an
    // empty result keeps the default columns.
    for (int k : kinds) {
        if (k >= 0 && k < kColumnKinds && std::find(valid.begin(), valid.end(), k) == valid.end())
            valid.push_back(k);
    }
    if (!valid.empty()) {
        if (std::find(valid.begin(), valid.end(), kColName) == valid.end())
            valid.insert(valid.begin(), kColName);
        columns = valid;
    }
    wxString w;
    store.read(g + "ColumnWidth", w);
    widths = parse_int_list(w);
    // Widths must pair one to one with the columns now in force and lie in 1..10000. Otherwise all
    // of them are dropped and computed from the texts.
    if (widths.size() != columns.size() ||
        std::any_of(widths.begin(), widths.end(), [](int v) { return v <= 0 || v > 10000; }))
        widths.clear();
    int s = static_cast<int>(sort);
    store.read(g + "sort", s);
    sort = valid_sort_flags(static_cast<uint32_t>(s));
    store.read(g + "view", view);
    if (view != kViewBrief && view != kViewThumbs) view = kViewFull;
    store.read(g + "Tree", tree);
}

void PaneState::save(engine::CSettingsStore& store, const wxString& group, bool with_dir) const {
    const wxString g = "/" + group + "/";
    if (with_dir && !dir.empty()) store.write(g + "dir", dir + "|" + focus);
    store.write(g + "Columns", join_int_list(columns));
    if (!widths.empty()) store.write(g + "ColumnWidth", join_int_list(widths));
    store.write(g + "sort", static_cast<int>(sort));
    // The quick view is written as the full list.
    store.write(g + "view", view == kViewQuick ? kViewFull : view);
    store.write(g + "Tree", tree);
}

} // namespace tp::panes
