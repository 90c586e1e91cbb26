// CCompressPage: the compress page of the operation dialog (resource panel `panel_compress`):
// what is compressed, the target ("To:"), the format radio box and, under it, the option panel of
// the chosen format (panel_compress_*).
//
// The page keeps the dialog's OK button (wxID_OK of its top-level window) enabled exactly when the
// chosen type can take the selection and the target folder. When the dialog validates, the page
// checks the target (a folder is refused, an existing file needs the overwrite answer), lists the
// selection under a busy cursor, checks the format's size limits and, for "zip exe", asks the
// self-extractor settings (cancelling them cancels the dialog). After a successful validation
// job() describes the whole compress operation, ready for compress_run(); the page holds the
// references the job points at, so the job is run while the page exists.
//
// The options come from and go back to CompressMemory. User-interface thread only.
#pragma once

#include <wx/panel.h>

#include <string>
#include <vector>

#include "archive/engine/compress_memory.h"
#include "archive/engine/compress_operation.h"
#include "fs/fs.h"

class wxChoice;
class wxComboBox;
class wxRadioBox;
class wxTextCtrl;

namespace tp::archive {

// What the page works on. The drivers and the registry are not owned: they outlive the page.
struct CompressPageSetup {
    wxString operation;   // the operation's name, shown as "%s:"
    wxString source_text; // what is compressed: the single name, or the count
    fs::FSRoot* root = nullptr;
    const fs::FSRegistry* registry = nullptr;
    // The selection: entries of a folder of the source driver.
    fs::FSDriver* source = nullptr;
    std::string source_folder;
    std::vector<std::string> names;
    // The target folder (the other pane); relative targets are taken from there.
    fs::FSDriver* target_driver = nullptr;
    std::string target_folder;
    wxString password; // the zip password the page starts with (the setting Password_zip)
    wxString web_site; // the base of the ISO panel's download addresses
};

class CCompressPage : public wxPanel {
  public:
    CCompressPage(wxWindow* parent, const CompressPageSetup& setup, CompressMemory* memory);
    ~CCompressPage() override;

    int type() const;
    bool ok_enabled() const;
    // The "To:" text.
    wxString target_text() const;
    // Chooses a format as the radio box does.
    void choose(int type);

    // The target checks, listing, limits and (zip exe) the self-extractor settings.
    bool Validate() override;
    // Stores the options, type and target into the memory.
    bool TransferDataFromWindow() override;

    // After a successful Validate(): the operation to run and the selection's totals.
    const CompressJob& job() const { return job_; }
    const fs::FSTreeStats& stats() const { return stats_; }

  private:
    void build_panels();
    void show_panel(int type);
    void update_ok();
    void on_update_ok(wxUpdateUIEvent& e);
    std::string extension_of(int type) const;
    void read_options();
    void write_options();
    bool check_target();
    void on_format(wxCommandEvent& e);
    void on_plugin(wxCommandEvent& e);

    CompressPageSetup setup_;
    CompressMemory* memory_;
    CompressSelection selection_;
    bool target_local_ = false;
    wxPanel* panels_[kCompressTypeCount] = {};
    wxRadioBox* radio_ = nullptr;
    wxComboBox* target_ = nullptr;
    int shown_ = -1;

    fs::FSLocation target_location_; // the resolved target folder, while a job may point into it
    fs::FSTreeList list_;
    fs::FSTreeStats stats_;
    CompressJob job_;
};

} // namespace tp::archive
