/*
 * Gives viewer documents their close, revert and save questions on top of wxDocument. CloseQuery
 * and SaveAsEx both end in SaveEx, which writes through the subclass's WriteTo to local_path_.
 * SaveAsEx sets local_path_ before calling SaveEx, so SaveEx never turns back into Save As within
 * that save. On failure, SaveAsEx restores the previous path.
 */
#include "viewers/document_ex.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <cerrno>
#include <cstring>

#include "engine/app_info.h"
#include "engine/catalogue.h"

bool wxDocumentEx::CloseQuery(wxWindow* parent) {
    if (!IsModified()) return true;
    const wxString question = wxString::Format(_("Do you want to save changes to %s?"), GetUserReadableName());
    switch (wxMessageBox(question, tp::engine::kAppName, wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCENTRE, parent)) {
    case wxYES: return SaveEx(parent);
    // Clearing the modified flag lets the close go ahead, and no later check asks the question
    // again.
    case wxNO: Modify(false); return true;
    default: return false;
    }
}

bool wxDocumentEx::RevertQuery(wxWindow* parent) {
    if (wxMessageBox(_("Discard changes and reload the last saved version?"), tp::engine::kAppName,
                     wxYES_NO | wxCANCEL | wxICON_QUESTION, parent) != wxYES)
        return false;
    // A failed reload leaves the modified flag and the views as they were.
    if (!Reload()) return false;
    Modify(false);
    UpdateAllViews();
    return true;
}

bool wxDocumentEx::SaveEx(wxWindow* parent) {
    if (local_path_.empty()) return SaveAsEx(parent);
    if (!WriteTo(local_path_)) {
        // errno is read at once, before building or showing the message can change it.
        const wxString reason = wxString::FromUTF8(std::strerror(errno));
        wxMessageBox(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgFailedToSaveFile), local_path_) + "\n\n" + reason,
                     tp::engine::kAppName, wxOK | wxICON_ERROR, parent);
        return false;
    }
    Modify(false);
    return true;
}

wxString wxDocumentEx::Filter() const {
    return wxString::Format("%s (*.*)|*", tp::engine::library_text(tp::engine::kLibMsgAllFilesFilter));
}

bool wxDocumentEx::SaveAsEx(wxWindow* parent) {
    // An existing file offers its own folder and name; without one, Save As starts from the save
    // folder and the document title.
    wxString folder = local_path_.empty() ? save_folder_ : wxFileName(local_path_).GetPath();
    wxString name = local_path_.empty() ? GetTitle() : wxFileName(local_path_).GetFullName();
    wxFileDialog dialog(parent, wxFileSelectorPromptStr, folder, name, Filter(), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return false;
    wxFileName chosen(dialog.GetPath());
    if (!chosen.HasExt() && !DefaultExtension().empty()) chosen.SetExt(DefaultExtension());
    const wxString previous = local_path_;
    local_path_ = chosen.GetFullPath();
    if (!SaveEx(parent)) {
        // Restoring the old path keeps a failed Save As from sending later saves to the new name.
        local_path_ = previous;
        return false;
    }
    SetFilename(local_path_, true);
    SetTitle(chosen.GetFullName());
    return true;
}
