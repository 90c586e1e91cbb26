/*
 * Loads and saves a wxUserMenuDoc. An empty path means the global menu of the settings store; any
 * other path is an XML file whose root must be named "usermenu". Load resets the path and both
 * flags first, and Save chooses the store or the file by the path that Load kept.
 */
#include "app/engine/user_menu_doc.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

namespace tp::engine {

bool wxUserMenuDoc::Load(const wxString& path, CSettingsStore& store) {
    path_ = path;
    read_only_ = false;
    modified_ = false;
    if (path.empty()) {
        xml_.set_menu(read_store_menu(store), false);
        return true;
    }
    // The menu is cleared first, so a missing or rejected file leaves an empty menu and not the
    // one loaded before.
    xml_.set_menu({});
    if (!wxFileExists(path)) return false;
    wxLogNull quiet;
    wxUserMenuXml loaded;
    if (!loaded.Load(path) || !loaded.GetRoot() || loaded.GetRoot()->GetName() != "usermenu") {
        read_only_ = true;
        return false;
    }
    xml_.SetRoot(loaded.DetachRoot());
    read_only_ = !wxFileName::IsFileWritable(path);
    return true;
}

bool wxUserMenuDoc::Save(CSettingsStore& store) {
    if (read_only_) return false;
    if (path_.empty()) {
        write_store_menu(store, xml_.menu(), xml_.has_numeric_selection());
        modified_ = false;
        return store.flush();
    }
    wxLogNull quiet;
    // The temporary-file stream writes beside the file, and only Commit replaces it, so a failed
    // write leaves the old file as it was.
    wxTempFileOutputStream out(path_);
    if (!out.IsOk() || !xml_.Save(out) || !out.Commit()) return false;
    modified_ = false;
    return true;
}

void wxUserMenuDoc::SetMenu(const UserMenu& menu) {
    xml_.set_menu(menu);
    modified_ = true;
}

bool is_user_menu_file(const wxString& path) { return wxFileName(path).GetFullName().IsSameAs("usermenu.xml", false); }

} // namespace tp::engine
