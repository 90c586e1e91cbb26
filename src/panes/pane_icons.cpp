/*
 * Builds a list of small icons and keeps per-index facts about them. The first six entries are
 * fixed: three art-provider icons, then dimmed copies of the same three. Theme icons are added on
 * demand and cached by their names and hidden flag. names_ and dimmed_ run parallel to the image
 * list, so large() can reload an entry at another size and dim it again.
 */
#include "panes/pane_icons.h"

#include <wx/artprov.h>
#include <wx/image.h>

#include <gtk/gtk.h>

namespace tp::panes {

namespace {

// The first of the names the icon theme has, at `size` pixels, or an invalid bitmap.
wxBitmap theme_icon(const std::vector<std::string>& names, int size) {
    std::vector<const char*> list;
    for (const std::string& n : names)
        list.push_back(n.c_str());
    // gtk_icon_theme_choose_icon reads a null-terminated array, so the strings must outlive the
    // call.
    list.push_back(nullptr);
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (!theme) return {};
    GtkIconInfo* info = gtk_icon_theme_choose_icon(theme, list.data(), size, GTK_ICON_LOOKUP_FORCE_SIZE);
    if (!info) return {};
    GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr);
    g_object_unref(info);
    if (!pixbuf) return {};
    wxBitmap bitmap(pixbuf);
    return bitmap;
}

wxBitmap art(const wxArtID& id, int size) {
    wxBitmap b = wxArtProvider::GetBitmap(id, wxART_LIST, wxSize(size, size));
    // The art provider may hand back another size; this rescales it to exactly size by size.
    if (b.IsOk() && (b.GetWidth() != size || b.GetHeight() != size)) {
        wxImage img = b.ConvertToImage();
        img.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
        b = wxBitmap(img);
    }
    return b;
}

} // namespace

wxBitmap dimmed_bitmap(const wxBitmap& bitmap) {
    wxImage img = bitmap.ConvertToImage();
    // A bitmap without alpha starts fully opaque, so halving gives 127 everywhere.
    if (!img.HasAlpha()) img.InitAlpha();
    unsigned char* alpha = img.GetAlpha();
    for (int i = 0, n = img.GetWidth() * img.GetHeight(); i < n; ++i)
        alpha[i] = alpha[i] / 2;
    return wxBitmap(img);
}

CPaneIcons::CPaneIcons() : images_(kSmall, kSmall, true) {
    const wxArtID ids[] = {wxART_FOLDER, wxART_GO_DIR_UP, wxART_NORMAL_FILE};
    for (const wxArtID& id : ids)
        add(art(id, kSmall), false);
    // Indices 3 to 5 are the dimmed twins of 0 to 2; large() relies on this order.
    add(art(ids[0], kSmall), true);
    add(art(ids[1], kSmall), true);
    add(art(ids[2], kSmall), true);
}

int CPaneIcons::add(const wxBitmap& bitmap, bool hidden) {
    // An invalid bitmap becomes a blank square, so every call still gets an index.
    wxBitmap b = bitmap.IsOk() ? bitmap : wxBitmap(kSmall, kSmall);
    const int index = images_.Add(hidden ? dimmed_bitmap(b) : b);
    names_.resize(index + 1);
    dimmed_.resize(index + 1);
    dimmed_[index] = hidden;
    return index;
}

int CPaneIcons::themed(const std::vector<std::string>& names, bool hidden) {
    if (names.empty()) return fixed(kFile, hidden);
    // For example, hidden names "a" and "b" give the key "h,a,b".
    std::string key = hidden ? "h" : "n";
    for (const std::string& n : names)
        key += "," + n;
    auto it = by_key_.find(key);
    if (it != by_key_.end()) return it->second;
    const wxBitmap bitmap = theme_icon(names, kSmall);
    // A failed theme lookup is cached too, so the theme isn't asked again for those names.
    const int index = bitmap.IsOk() ? add(bitmap, hidden) : fixed(kFile, hidden);
    if (bitmap.IsOk()) names_[index] = names;
    by_key_.emplace(key, index);
    return index;
}

wxBitmap CPaneIcons::large(int index, int size) {
    auto key = std::make_pair(index, size);
    auto it = large_.find(key);
    if (it != large_.end()) return it->second;
    wxBitmap b;
    if (index >= 0 && index < static_cast<int>(names_.size()) && !names_[index].empty())
        b = theme_icon(names_[index], size);
    if (!b.IsOk()) {
        // Maps dimmed fixed entries to their undimmed base; theme-loaded indices reach this
        // fallback when the theme has no icon at this size.
        const int base = index >= 3 && index <= 5 ? index - 3 : index;
        const wxArtID id =
            base == kFolder ? wxART_FOLDER : (base == kParent ? wxART_GO_DIR_UP : wxART_NORMAL_FILE);
        b = art(id, size);
    }
    if (b.IsOk() && index >= 0 && index < static_cast<int>(dimmed_.size()) && dimmed_[index])
        b = dimmed_bitmap(b);
    // Invalid results are cached as well.
    return large_.emplace(key, b).first->second;
}

} // namespace tp::panes
