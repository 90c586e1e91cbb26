// The path history of the drive dialog: the paths typed there, most recent first, kept in the
// settings store under "Settings/UncHistory" in the "MRUList" form.
#pragma once

#include <wx/string.h>

#include <vector>

namespace tp::engine {

class CSettingsStore;

class CPathHistory {
  public:
    static constexpr size_t kMaxEntries = 25;
    static constexpr const char* kKey = "/Settings/UncHistory";

    const std::vector<wxString>& entries() const { return entries_; }

    // Puts `path` first (removing an equal older entry). Empty paths and bare roots ("/", "D:",
    // "D:\") are not kept; the list is cut to kMaxEntries from its end.
    void add(const wxString& path);

    // True for the texts add() never keeps.
    static bool is_bare_root(const wxString& path);

    void load(CSettingsStore& store);
    void save(CSettingsStore& store) const;

  private:
    std::vector<wxString> entries_;
};

} // namespace tp::engine
