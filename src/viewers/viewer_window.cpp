/*
 * Gives every viewer its shared keys and its frame title. FrameTitle builds the title from the
 * viewer's document and long title, and UpdateTitle hands it to the host panel, which shows it on
 * the frame.
 */
#include "viewers/viewer_window.h"

#include <wx/filename.h>
#include <wx/frame.h>

#include "engine/catalogue.h"
#include "resources/xrc.h"
#include "viewers/document_ex.h"
#include "viewers/viewer_panel.h"

wxString wxViewerWindow::LongTitle() const {
    return wxString::Format("%s - %s", TypeName(), tp::engine::catalogue_text(tp::engine::kMsgInternal));
}

// Ctrl+W, F10 and Ctrl+F4 all map to close; Esc is added only when esc_closes is true, so a caller
// that passes false keeps Esc for the viewer itself.
void wxViewerWindow::CommonAccelerators(std::vector<wxAcceleratorEntry>& out, bool esc_closes) {
    out.emplace_back(wxACCEL_CTRL, 'W', wxID_CLOSE);
    out.emplace_back(wxACCEL_NORMAL, WXK_F10, wxID_CLOSE);
    out.emplace_back(wxACCEL_CTRL, WXK_F4, wxID_CLOSE);
    out.emplace_back(wxACCEL_ALT, WXK_F4, wxID_EXIT);
    out.emplace_back(wxACCEL_ALT, WXK_RETURN, wxID_PROPERTIES);
    out.emplace_back(wxACCEL_NORMAL, WXK_F11, tp::app::command_id("view_fullscreen"));
    if (esc_closes) out.emplace_back(wxACCEL_NORMAL, WXK_ESCAPE, wxID_CLOSE);
}

wxString wxViewerWindow::FrameTitle() const {
    // Document() is not const, so the cast lets this const method reach it.
    auto* self = const_cast<wxViewerWindow*>(this);
    wxDocumentEx* doc = self->Document();
    // A viewer without a document gets only its long title.
    if (!doc) return LongTitle();
    wxString name = doc->GetTitle();
    // An empty document title falls back to the last part of the file name, for example
    // "/tmp/a.txt" gives "a.txt".
    if (name.empty()) name = wxFileName(doc->GetFilename()).GetFullName();
    if (doc->IsModified()) name += "*";
    const bool ro = doc->IsReadOnly();
    return wxString::Format("%s - %s%s%s", name, LongTitle(), ro ? " - " : "",
                            ro ? tp::engine::catalogue_text(tp::engine::kMsgReadOnly) : wxString());
}

void wxViewerWindow::UpdateTitle() {
    // Nothing happens until SetHost has given the viewer a host.
    if (host_) host_->SetTitle(FrameTitle());
}
