/*
 * Builds the settings dialog as a tree book of pages and keeps a registry of page makers keyed by
 * name. A page comes either from a resource panel loaded into a CConfigPanel, which reads the
 * shared state_ when loaded, or from a registered hook that makes a window from the book and
 * state_. Each page is recorded under its resource name so it can be found and selected. OK runs
 * Confirm, which checks the config pages in order and stops at the first problem. Only when all
 * pass does it store each page into state_ and call Apply.
 */
#include "settings/setup_dialog.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "resources/xrc.h"
#include "settings/config_panel.h"

namespace {

std::map<wxString, SetupPageHook>& hooks() {
    // A function-local static is constructed on first use, so a registration made during another
    // file's static initialisation still finds the map.
    static std::map<wxString, SetupPageHook> registered;
    return registered;
}

void deselect_check_lists(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        // Recurses, so check lists nested in inner panels are cleared too.
        if (auto* list = dynamic_cast<wxCheckListBox*>(child)) list->DeselectAll();
        deselect_check_lists(child);
    }
}

wxString title_of(wxWindow* page, const wxString& fallback) {
    auto* title = tp::app::find_control<wxStaticText>(page, "title");
    // A missing or empty "title" label keeps the fallback, e.g. the resource name for hook pages.
    return title && !title->GetLabel().empty() ? title->GetLabel() : fallback;
}

} // namespace

void register_setup_page(const wxString& name, SetupPageHook hook) {
    // A hook without make removes the name; registering a name again replaces its hook.
    if (hook.make) hooks()[name] = std::move(hook);
    else hooks().erase(name);
}

const SetupPageHook* setup_page_hook(const wxString& name) {
    auto it = hooks().find(name);
    // The pointer refers into the registry, and removing the name invalidates it.
    return it == hooks().end() ? nullptr : &it->second;
}

CSetupDialog::CSetupDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    book_ = new wxTreebook(this, wxID_ANY);
    sizer->Add(book_, 1, wxEXPAND | wxALL, FromDIP(8));
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    SetSizer(sizer);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (Confirm()) EndModal(wxID_OK);
        },
        wxID_OK);
}

CConfigPanel* CSetupDialog::AddConfigPage(CConfigPanel* page, const char* resource, bool sub) {
    // A failed load leaves the page unattached, so it is deleted here and the caller gets null. On
    // success the book holds the page.
    if (!wxXmlResource::Get()->LoadPanel(page, book_, resource)) {
        delete page;
        return nullptr;
    }
    page->SetPageSelector([this](const wxString& name) { SelectPage(name); });
    page->Load(state_);
    // A check list whose first item was checked holds a selection on GTK, and a page showing a
    // selected list takes the keyboard from the tree: the pages open with nothing selected.
    deselect_check_lists(page);
    AddPage(page, resource, page->Title(), sub);
    return page;
}

void CSetupDialog::AddPage(wxWindow* page, const wxString& resource, const wxString& title, bool sub) {
    const wxString name = title_of(page, title);
    // A sub page needs a page before it, so in an empty book it becomes a top-level page.
    if (sub && book_->GetPageCount() > 0) book_->AddSubPage(page, name);
    else book_->AddPage(page, name);
    pages_.emplace_back(resource, page);
}

wxWindow* CSetupDialog::AddHookPage(const wxString& resource) {
    const SetupPageHook* hook = setup_page_hook(resource);
    wxWindow* page = hook ? hook->make(book_, state_) : nullptr;
    // Hook pages are always top level, and their resource name is the fallback title.
    if (page) AddPage(page, resource, resource);
    return page;
}

bool CSetupDialog::SelectPage(const wxString& resource) {
    wxWindow* page = Page(resource);
    if (!page) return false;
    const int index = book_->FindPage(page);
    // The page may no longer be in the book, so the index is checked before selecting.
    if (index == wxNOT_FOUND) return false;
    book_->SetSelection(static_cast<size_t>(index));
    return true;
}

wxWindow* CSetupDialog::Page(const wxString& resource) const {
    for (const auto& [name, page] : pages_)
        if (name == resource) return page;
    return nullptr;
}

bool CSetupDialog::Confirm() {
    for (const auto& [name, page] : pages_) {
        auto* config = dynamic_cast<CConfigPanel*>(page);
        // Pages that are not CConfigPanel, such as hook pages, are neither checked nor stored.
        const wxString problem = config ? config->Check() : wxString();
        if (problem.empty()) continue;
        SelectPage(name);
        wxMessageBox(problem, GetTitle(), wxOK | wxICON_ERROR, this);
        return false;
    }
    for (const auto& [name, page] : pages_)
        if (auto* config = dynamic_cast<CConfigPanel*>(page)) config->Store(state_);
    // Storing starts only after every check passed, so a refused OK leaves state_ untouched.
    // Apply's result decides whether the dialog closes.
    return Apply();
}
