// CSetupDialog: a dialog of settings pages in a tree-shaped book, with OK and Cancel. The pages
// edit the dialog's working state (a copy of the options and the settings that live outside
// them); OK lets every CConfigPanel store its controls into it and then calls Apply(), Cancel
// drops it. Pages are named by their resource names, so that a page's button can select another.
//
// Other parts of the program bring pages of their own (FTP sites, virtual disk mounts) through
// register_setup_page(): the page is in the dialog only while its maker is registered.
// User-interface thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/treebook.h>

#include <functional>
#include <map>
#include <vector>

#include "settings/engine/setup_values.h"

class CConfigPanel;

// A page another part of the program adds: `make` builds it on the book (null: no page);
// `apply` writes it back when the dialog is confirmed (it decides itself whether it changed).
struct SetupPageHook {
    std::function<wxWindow*(wxWindow* book, tp::engine::SetupState& state)> make;
    std::function<void(wxWindow* page, tp::engine::SetupState& state)> apply;
};
// Registers (or, with an empty hook, withdraws) the page of resource name `name`, such as
// "config_ftp" or "config_mount".
void register_setup_page(const wxString& name, SetupPageHook hook);
const SetupPageHook* setup_page_hook(const wxString& name);

class CSetupDialog : public wxDialog {
  public:
    CSetupDialog(wxWindow* parent, const wxString& title);

    tp::engine::SetupState& State() { return state_; }
    wxTreebook* Book() const { return book_; }

    // Loads the resource panel `resource` into `page` (the dialog owns it from here), fills it from
    // the state and adds it as a top page or, with `sub`, under the last top page. Null when the
    // resources lack it.
    CConfigPanel* AddConfigPage(CConfigPanel* page, const char* resource, bool sub = false);
    // Adds any window as a page named `resource`, titled by its "title" text (else `title`).
    void AddPage(wxWindow* page, const wxString& resource, const wxString& title, bool sub = false);
    // Adds the registered page `resource`, if any; returns it.
    wxWindow* AddHookPage(const wxString& resource);
    // Selects the page named `resource`; false when there is none.
    bool SelectPage(const wxString& resource);
    // The page named `resource`, or null.
    wxWindow* Page(const wxString& resource) const;
    // Pages in book order with their resource names.
    const std::vector<std::pair<wxString, wxWindow*>>& Pages() const { return pages_; }

    // Stores every page into the state and applies it (what OK does); false keeps the dialog open.
    bool Confirm();

  protected:
    // Takes the stored state over; false when the dialog should stay open.
    virtual bool Apply() = 0;

  private:
    tp::engine::SetupState state_;
    wxTreebook* book_ = nullptr;
    std::vector<std::pair<wxString, wxWindow*>> pages_;
};
