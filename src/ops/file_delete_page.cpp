/*
 * Builds the delete page over panel_delete and keeps the chosen method for later dialogs of the
 * run. The radio box's item indexes are the DeleteMethod values, so the code casts directly
 * between them.
 */
#include "ops/file_delete_page.h"

#include <wx/radiobox.h>

#include "engine/catalogue.h"

using tp::ops::DeleteMethod;

DeleteMethod& CFileDeletePage::Remembered() {
    static DeleteMethod method = DeleteMethod::Trash;
    return method;
}

CFileDeletePage::CFileDeletePage(wxWindow* parent, const std::vector<std::string>& names, bool local_disk)
    : CFileSelectionPanel(parent, "panel_delete", tp::engine::catalogue_text(tp::engine::kMsgDelete), SourceText(names)) {
    radio_ = Find<wxRadioBox>("method");
    if (!radio_) return;
    // The trash item is disabled on non-local disks before preselected_method picks the starting
    // item.
    radio_->Enable(static_cast<unsigned>(DeleteMethod::Trash), local_disk);
    radio_->SetSelection(static_cast<int>(tp::ops::preselected_method(Remembered(), local_disk)));
    radio_->SetFocus();
}

DeleteMethod CFileDeletePage::GetMethod() const {
    // Without the radio box the remembered method comes back unchanged.
    return radio_ ? static_cast<DeleteMethod>(radio_->GetSelection()) : Remembered();
}

bool CFileDeletePage::TransferDataFromWindow() {
    Remembered() = GetMethod();
    return true;
}
