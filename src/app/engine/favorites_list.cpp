/*
 * Keeps the favourite folders as pairs of folder and alias. In storage each is a "folder|alias"
 * string, or the bare folder when it has no alias. load and elements convert between the two
 * forms, and the remaining methods reorder, search, relabel and check the list in place.
 */
#include "app/engine/favorites_list.h"

#include <wx/arrstr.h>

#include <utility>

namespace tp::engine {

void CFavoriteList::load(const std::vector<wxString>& elements) {
    items_.clear();
    for (const wxString& element : elements) {
        const wxArrayString parts = wxSplit(element, '|', 0);
        if (parts.empty()) continue;
        // "/home|h" gives folder "/home" with alias "h". An element with more than one '|', such
        // as "a|b|c", keeps folder "a" and no alias.
        items_.push_back({parts[0], parts.size() == 2 ? parts[1] : wxString()});
    }
}

std::vector<wxString> CFavoriteList::elements() const {
    std::vector<wxString> out;
    for (const Favorite& f : items_) out.push_back(f.alias.empty() ? f.folder : f.folder + "|" + f.alias);
    return out;
}

void CFavoriteList::remove(size_t index) {
    if (index < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool CFavoriteList::move_up(size_t index) {
    // Moving the first item up, or using any index past the end, changes nothing and returns
    // false.
    if (index == 0 || index >= items_.size()) return false;
    std::swap(items_[index], items_[index - 1]);
    return true;
}

bool CFavoriteList::move_down(size_t index) {
    // The test rejects the last item as well as any index past the end.
    if (index + 1 >= items_.size()) return false;
    std::swap(items_[index], items_[index + 1]);
    return true;
}

std::optional<size_t> CFavoriteList::find_alias(const wxString& name) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        // Aliases are compared without regard to case, and the first match wins. Items without an
        // alias never match, even when the name is empty.
        if (!items_[i].alias.empty() && items_[i].alias.IsSameAs(name, false)) return i;
    }
    return std::nullopt;
}

void CFavoriteList::apply_separator(wxChar previous, wxChar separator) {
    if (previous == separator) return;
    // Every occurrence of the old separator is replaced in each folder. Aliases are not touched.
    for (Favorite& f : items_) f.folder.Replace(wxString(previous), wxString(separator));
}

wxString CFavoriteList::menu_label(const Favorite& favorite) {
    if (favorite.alias.empty()) return favorite.folder;
    return wxString::Format("%s (%s:)", favorite.folder, favorite.alias);
}

// Checks '|' in the folder or alias first, then ':' and '/' in the alias only, and returns the
// first offending character. An empty result means the favourite is valid.
wxString CFavoriteList::invalid_character(const Favorite& favorite) {
    if (favorite.folder.Contains("|") || favorite.alias.Contains("|")) return "|";
    for (const char* c : {":", "/"}) {
        if (favorite.alias.Contains(c)) return c;
    }
    return {};
}

} // namespace tp::engine
