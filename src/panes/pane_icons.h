// CPaneIcons: the image list of a pane's lists (16 pixels) and the larger icons of its thumbnail
// view. Fixed entries first (folder, parent folder, file, each also dimmed); the desktop's themed
// icons are added once per icon name list, dimmed when they stand for hidden entries.
// User-interface thread only (the icon theme).
#pragma once

#include <wx/bitmap.h>
#include <wx/imaglist.h>

#include <map>
#include <string>
#include <vector>

namespace tp::panes {

class CPaneIcons {
  public:
    enum Fixed { kFolder = 0, kParent = 1, kFile = 2 };
    static constexpr int kSmall = 16;

    CPaneIcons();
    wxImageList* images() { return &images_; }
    // The index of a fixed icon (dimmed for hidden entries).
    int fixed(Fixed which, bool hidden) const { return hidden && which != kParent ? 3 + which : which; }
    // The index of the themed icon with these names (the first the theme has), added on first use;
    // the fixed file icon when the theme has none of them.
    int themed(const std::vector<std::string>& names, bool hidden);
    // The icon of an index at `size` pixels (thumbnails), cached.
    wxBitmap large(int index, int size);

  private:
    int add(const wxBitmap& bitmap, bool hidden);

    wxImageList images_;
    std::map<std::string, int> by_key_;
    std::vector<std::vector<std::string>> names_; // per index: the names it came from (empty: fixed)
    std::vector<bool> dimmed_;
    std::map<std::pair<int, int>, wxBitmap> large_;
};

// A copy of a bitmap at half its opacity.
wxBitmap dimmed_bitmap(const wxBitmap& bitmap);

} // namespace tp::panes
