// CAppContext: what the panes, the file operations, the settings dialogs and the archive commands
// need of the running application, without reaching the application itself: the options record,
// the settings store, the file-system root, the key table, the program's folders and the work
// folders of the drives.
// The application module owns one and makes it the process's context when it becomes the module
// (it fills the parts in as its start-up stages create them); a test that builds a pane or a
// dialog without the module sets a context of its own. The context owns none of the parts it
// points to: they outlive it or are withdrawn (set to null) before they go.
// User-interface thread only.
#pragma once

#include <wx/string.h>

#include <map>
#include <vector>

#include "engine/command_table.h"
#include "engine/options.h"
#include "engine/settings_store.h"
#include "fs/fs.h"

namespace tp::engine {

class CAppContext {
  public:
    explicit CAppContext(fs::FSRoot& root) : root_(&root) {}
    CAppContext(const CAppContext&) = delete;
    CAppContext& operator=(const CAppContext&) = delete;

    // The options record; options() only while has_options().
    COptions& options() { return *options_; }
    bool has_options() const { return options_ != nullptr; }
    void set_options(COptions* options) { options_ = options; }

    // The settings store, or null while there is none.
    CSettingsStore* store() { return store_; }
    void set_store(CSettingsStore* store) { store_ = store; }

    // The file-system library's context (host driver, scratch folder, copy buffer).
    fs::FSRoot& fs_root() { return *root_; }

    // The program's key table (empty until the keys are read).
    const std::vector<AccelEntry>& accelerators() const { return accelerators_ ? *accelerators_ : no_keys_; }
    void set_accelerators(const std::vector<AccelEntry>* table) { accelerators_ = table; }

    // The program's temporary folder and the folder of its data ("" until known).
    const wxString& temp_folder() const { return temp_folder_; }
    void set_temp_folder(const wxString& folder) { temp_folder_ = folder; }
    const wxString& data_folder() const { return data_folder_; }
    void set_data_folder(const wxString& folder) { data_folder_ = folder; }

    // Work folders: the last folder visited on each drive (mount point), kept in the option
    // WorkDir as "drive|folder" elements. read_work_dirs() takes them from the options,
    // forget_work_dirs() drops them.
    void read_work_dirs();
    void forget_work_dirs() { work_dirs_.clear(); }
    // Remembers `folder` as the work folder of `drive` and writes the option.
    void set_work_dir(const wxString& drive, const wxString& folder);
    // The work folder of `drive` when one is stored and still exists, else "".
    wxString work_dir(const wxString& drive) const;

  private:
    fs::FSRoot* root_;
    COptions* options_ = nullptr;
    CSettingsStore* store_ = nullptr;
    const std::vector<AccelEntry>* accelerators_ = nullptr;
    std::vector<AccelEntry> no_keys_;
    wxString temp_folder_, data_folder_;
    std::map<wxString, wxString> work_dirs_;
};

// The process's context; context() only while has_context().
CAppContext& context();
bool has_context();
// Makes `context` the process's context (null: none). The owner withdraws it before it goes.
void set_context(CAppContext* context);

} // namespace tp::engine
