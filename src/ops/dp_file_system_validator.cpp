/*
 * Checks a target path field when its dialog validates. The field's text is trimmed, expanded into
 * an absolute path and handed to set_target_from_text, which fills the record. A failure shows an
 * error and keeps the dialog open. With confirm_overwrite, an existing target that is not a
 * directory needs a Yes first.
 */
#include "ops/dp_file_system_validator.h"

#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "fs/path_rules.h"

CDPFileSystemValidator::CDPFileSystemValidator(tp::fs::FSRoot* root, tp::ops::OperationRecord* record,
                                               std::string base, bool confirm_overwrite)
    : root_(root), record_(record), base_(std::move(base)), confirm_overwrite_(confirm_overwrite) {}

// Empty text and text that starts with a separator come back unchanged; "~" and "~/x" take the
// home folder in place of the tilde; anything else is joined to base, so base "/data" and "out"
// give "/data/out".
std::string CDPFileSystemValidator::Expand(const std::string& base, const std::string& text) {
    if (text.empty() || tp::fs::is_separator(text.front())) return text;
    if (text == "~" || text.rfind("~/", 0) == 0) return wxGetHomeDir().utf8_string() + text.substr(1);
    return tp::fs::join_path(base, text, '/');
}

bool CDPFileSystemValidator::Validate(wxWindow* parent) {
    wxWindow* w = GetWindow();
    wxString text;
    if (auto* combo = wxDynamicCast(w, wxComboBox))
        text = combo->GetValue();
    else if (auto* edit = wxDynamicCast(w, wxTextCtrl))
        text = edit->GetValue();
    text.Trim(true).Trim(false);
    const std::string path = Expand(base_, text.utf8_string());
    if (path.empty() || tp::ops::set_target_from_text(record_, root_, path) != 0) {
        wxMessageBox(wxString::Format(tp::engine::library_text(tp::engine::kLibMsgBadPath), text), tp::engine::kAppName,
                     wxOK | wxICON_ERROR, parent);
        return false;
    }
    if (confirm_overwrite_) {
        tp::fs::FSEntry e;
        if (record_->target.stat(record_->target_name, &e) == 0 && !e.is_directory() &&
            wxMessageBox(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgFileExistsOverwrite), text), tp::engine::kAppName,
                         wxYES_NO | wxICON_EXCLAMATION, parent) != wxYES)
            return false;
    }
    return true;
}
