// CConfigPanel: a page of the settings dialog, a panel of the resources with a "title" text that
// names the page. Load() fills the controls from the dialog's working state, Store() writes them
// back when the dialog is confirmed; neither touches the program's own options. A page that opens
// another page (Fonts, Colors, External tools) asks the dialog through SelectPage.
// User-interface thread only.
#pragma once

#include <wx/checklst.h>
#include <wx/panel.h>

#include <functional>

#include "settings/engine/setup_values.h"

class CConfigPanel : public wxPanel {
  public:
    virtual void Load(tp::engine::SetupState&) {}
    virtual void Store(tp::engine::SetupState&) {}
    // What is wrong with a typed value ("" when nothing is); the dialog then stays on the page.
    virtual wxString Check() { return {}; }

    // The page's name: its "title" text.
    wxString Title() const;
    // How the page selects another page by its resource name ("config_font", ...).
    void SetPageSelector(std::function<void(const wxString& page)> select) { select_ = std::move(select); }

  protected:
    void SelectPage(const wxString& page) const {
        if (select_) select_(page);
    }
    // Binds a button of the page to opening `page`.
    void BindPageButton(const char* button, const char* page);
    // A folder or file picker for a text field: `browse` fills `edit`.
    void BindFolderPicker(const char* browse, const char* edit);
    void BindFilePicker(const char* browse, const char* edit);

  private:
    std::function<void(const wxString&)> select_;
};

// A value that two pages show (the editor's kind, a tool's path): a page writes it only when its
// control changed it, so that the page where the user changed it wins.
template <class T> void store_changed(T& target, const T& loaded, const T& now) {
    if (!(now == loaded)) target = now;
}

// Check-list helpers: item `i` of the list `name` on `page`.
void set_checked(wxWindow* page, const char* name, unsigned item, bool checked);
bool is_checked(wxWindow* page, const char* name, unsigned item);
// wxChoice helpers: the selection of the choice `name` (clamped into its entries; 0 for none).
void set_choice(wxWindow* page, const char* name, int index);
int get_choice(wxWindow* page, const char* name);
// Text fields.
void set_text(wxWindow* page, const char* name, const wxString& text);
wxString get_text(wxWindow* page, const char* name);
