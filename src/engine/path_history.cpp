#include "engine/path_history.h"

#include <algorithm>

#include "engine/settings_store.h"

namespace tp::engine {

bool CPathHistory::is_bare_root(const wxString& path) {
    if (path.empty() || path == "/") return true;
    return path.size() <= 3 && path.size() >= 2 && path[1] == ':';
}

void CPathHistory::add(const wxString& path) {
    if (is_bare_root(path)) return;
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
}

void CPathHistory::load(CSettingsStore& store) {
    std::vector<wxString> stored;
    store.read_list(kKey, stored);
    entries_.clear();
    // Added from the oldest so that the rules of add() hold for what the store held too.
    for (auto it = stored.rbegin(); it != stored.rend(); ++it)
        add(*it);
}

void CPathHistory::save(CSettingsStore& store) const {
    store.write_list(kKey, entries_);
}

} // namespace tp::engine
