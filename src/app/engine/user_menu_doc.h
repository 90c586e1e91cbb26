// wxUserMenuDoc: one user menu being shown or edited: a menu file "usermenu.xml", or the global
// menu of the settings store. It owns the XML form (wxUserMenuXml) and knows where it came from,
// whether it was changed and whether it may be written. User-interface thread only.
#pragma once

#include <wx/string.h>

#include "app/engine/user_menu_xml.h"
#include "engine/settings_store.h"

namespace tp::engine {

class wxUserMenuDoc {
  public:
    // Loads the menu of the file `path`, or the global menu of `store` when `path` is empty.
    // True when a menu was read. A file that does not exist starts an empty menu under its name
    // (false); a file that is not a user menu leaves an empty menu and the document read-only, so
    // that it is never overwritten (false). The toolkit's log stays quiet meanwhile.
    bool Load(const wxString& path, CSettingsStore& store);
    // Writes the menu back to its file (replacing it whole, or not at all), or to the store when
    // the document has no file. False when it is read-only or the file could not be written.
    bool Save(CSettingsStore& store);

    // The file, empty for the global menu.
    const wxString& GetFilename() const { return path_; }
    bool IsGlobal() const { return path_.empty(); }
    bool IsReadOnly() const { return read_only_; }
    bool IsModified() const { return modified_; }
    void Modify(bool modified) { modified_ = modified; }

    wxUserMenuXml& GetXml() { return xml_; }
    UserMenu GetMenu() const { return xml_.menu(); }
    // Replaces the root by `menu` (with version "1.0") and marks the document modified.
    void SetMenu(const UserMenu& menu);

  private:
    wxUserMenuXml xml_;
    wxString path_;
    bool read_only_ = false;
    bool modified_ = false;
};

// Whether a file name is "usermenu.xml" (the name of a nested menu; any case).
bool is_user_menu_file(const wxString& path);

} // namespace tp::engine
