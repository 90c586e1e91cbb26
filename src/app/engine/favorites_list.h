// CFavoriteList: the favourite folders, in menu order, each with an optional alias (a short name
// that the prompt accepts followed by a colon). Stored in the settings store as a list of
// elements "folder" or "folder|alias"; the order of the list is the order of the "fav%d"
// commands, so moving an entry renumbers them. User-interface thread only.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace tp::engine {

struct Favorite {
    wxString folder;
    wxString alias; // may be empty
    bool operator==(const Favorite&) const = default;
};

class CFavoriteList {
  public:
    // The size of the "fav%d" range: adding is offered below this many entries.
    static constexpr size_t kMaxEntries = 26;

    // Reads stored elements: the part before the first "|" is the folder; the alias is taken
    // only when the element splits into exactly two parts.
    void load(const std::vector<wxString>& elements);
    // The elements to store.
    std::vector<wxString> elements() const;

    const std::vector<Favorite>& items() const { return items_; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    bool can_add() const { return items_.size() < kMaxEntries; }

    void add(const Favorite& favorite) { items_.push_back(favorite); }
    void set(size_t index, const Favorite& favorite) { items_.at(index) = favorite; }
    void remove(size_t index);
    void clear() { items_.clear(); }
    // Swap an entry with its neighbour; false when there is none.
    bool move_up(size_t index);
    bool move_down(size_t index);

    // The first favourite whose alias equals `name` without regard to case.
    std::optional<size_t> find_alias(const wxString& name) const;

    // Rewrites every folder's `previous` separator characters as `separator` (the Slash setting
    // changed from one to the other).
    void apply_separator(wxChar previous, wxChar separator);

    // The menu label of an entry: the folder, or "%s (%s:)" with folder and alias.
    static wxString menu_label(const Favorite& favorite);

    // Whether a folder and alias can be stored as they stand: the storage form keeps "|" as its
    // separator, and an alias is a name without ":" or "/". Empty when they can, else the
    // offending character.
    static wxString invalid_character(const Favorite& favorite);

  private:
    std::vector<Favorite> items_;
};

} // namespace tp::engine
