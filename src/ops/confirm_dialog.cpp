/*
 * Builds and runs the modal confirmation dialog: a resource panel with lists or a text, a check
 * box and a row of answer buttons. Each button ends the modal loop with its own id. ask_overwrite
 * and ask_delete construct the dialog, then fill or trim the panel, and run() maps the returned id
 * back to an Answer. The extra button ids come from the id_* functions, which both the buttons and
 * run() use, so the two sides agree.
 */
#include "ops/confirm_dialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "resources/xrc.h"
#include "engine/catalogue.h"

using tp::ops::Answer;

namespace {

// Replaces the list's columns with name, size and time and adds one row for the entry; a missing
// list is skipped. The name is the text after the last '/', so "/a/b.txt" shows "b.txt" and a path
// with no '/' shows whole.
void fill_list(wxListCtrl* list, const std::string& path, const tp::fs::FSEntry& e) {
    if (!list) return;
    list->ClearAll();
    list->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, 240);
    list->AppendColumn(wxString(), wxLIST_FORMAT_RIGHT, 90);
    list->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, 130);
    long row = list->InsertItem(0, wxString::FromUTF8(path.substr(path.find_last_of('/') + 1)));
    list->SetItem(row, 1, wxString::Format("%lld", static_cast<long long>(e.size)));
    // A time of 0 or less counts as unknown and shows "-"; any other time is shown in the locale's
    // date and time format.
    wxString when = e.mtime > 0 ? wxDateTime(static_cast<time_t>(e.mtime)).Format("%x %X") : wxString("-");
    list->SetItem(row, 2, when);
}

} // namespace

int CConfirmDialog::id_no_to_all() {
    return tp::app::command_id("confirm_no_to_all");
}
int CConfirmDialog::id_yes_to_older() {
    return tp::app::command_id("confirm_yes_to_older");
}
int CConfirmDialog::id_yes_to_all() {
    return tp::app::command_id("confirm_yes_to_all");
}

// `overwrite` decides whether the check box is hidden and whether Yes to older is added; the title
// is the application's display name when an app object exists.
CConfirmDialog::CConfirmDialog(wxWindow* parent, bool overwrite)
    : wxDialog(parent, wxID_ANY, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    panel_ = wxXmlResource::Get()->LoadPanel(this, "panel_confirm_progress");
    if (wxPanel* panel = panel_) {
        top->Add(panel, 1, wxEXPAND | wxALL, 4);
        check_ = tp::app::find_control<wxCheckBox>(panel, "check");
        if (check_) {
            check_->SetLabel(tp::engine::library_text(tp::engine::kLibMsgAlwaysShowDialog, true));
            check_->SetValue(true);
            check_->Show(!overwrite);
        }
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Each button ends the modal loop with its own id, which run() then translates.
    auto add = [&](int id, const wxString& label) {
        auto* b = new wxButton(this, id, label);
        buttons->Add(b, 0, wxALL, 3);
        b->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); });
        return b;
    };
    wxButton* yes = add(wxID_YES, _("&Yes"));
    yes->SetDefault();
    // The keys start on the answers (Tab and the arrows walk them), not in the lists above.
    yes->SetFocus();
    add(wxID_NO, _("&No"));
    add(id_no_to_all(), _("N&o to all"));
    if (overwrite) add(id_yes_to_older(), _("Yes to &older"));
    add(id_yes_to_all(), _("Yes to &all"));
    add(wxID_CANCEL, _("&Cancel"));
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 4);
    SetSizerAndFit(top);
    // Escape and closing give wxID_CANCEL, so they answer Cancel.
    SetEscapeId(wxID_CANCEL);
    SetAffirmativeId(wxID_YES);
    CentreOnParent();
}

// Any id not matched below, wxID_CANCEL included, answers Cancel.
Answer CConfirmDialog::run() {
    int id = ShowModal();
    if (id == wxID_YES) return Answer::Yes;
    if (id == wxID_NO) return Answer::No;
    if (id == id_no_to_all()) return Answer::NoToAll;
    if (id == id_yes_to_older()) return Answer::YesToOlder;
    if (id == id_yes_to_all()) return Answer::YesToAll;
    return Answer::Cancel;
}

Answer CConfirmDialog::ask_overwrite(wxWindow* parent, const tp::ops::OverwriteQuestion& q) {
    CConfirmDialog d(parent, true);
    fill_list(tp::app::find_control<wxListCtrl>(&d, "list0"), q.target_path, q.target);
    fill_list(tp::app::find_control<wxListCtrl>(&d, "list1"), q.source_path, q.source);
    return d.run();
}

Answer CConfirmDialog::ask_delete(wxWindow* parent, const wxString& text, bool* always_show) {
    CConfirmDialog d(parent, false);
    if (auto* t0 = tp::app::find_control<wxStaticText>(&d, "text0")) t0->SetLabel(text);
    // Delete questions show only text0 and the check box; the second text and both lists are
    // hidden.
    for (const char* name : {"list0", "text1", "list1"})
        if (wxWindow* w = d.FindWindow(tp::app::command_id(name))) w->Hide();
    // The panel's minimum size still counts the hidden lists: take it again from what shows.
    if (d.panel_ && d.panel_->GetSizer()) d.panel_->GetSizer()->SetSizeHints(d.panel_);
    d.GetSizer()->SetSizeHints(&d);
    Answer a = d.run();
    // always_show is written only when the caller passes it and the panel had the check box.
    if (always_show && d.check_) *always_show = d.check_->GetValue();
    return a;
}
