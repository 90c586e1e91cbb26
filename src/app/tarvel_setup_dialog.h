// CTarvelSetupDialog: the program's settings dialog (`wxID_PREFERENCES`). Its pages, in order:
// Settings, Display (Fonts, Colors under it), Viewers, Text editor, Advanced (External tools
// under it), Favorites, FTP (when the FTP part registered its page), User menu, Mount (likewise).
// It opens on a copy of the options, the start-up entry and the store in use; OK applies them:
//   1. the copy buffer goes to the file-system layer;
//   2. the Settings page's values (the separator stays '/': '\' is a name character here);
//   3. the start-up entry is written or removed (314 / 330 with its path);
//   4.-7. display, fonts, colours, viewers, editor, tools, drivers (and the ISO reader's Unicode
//      tree), folders, copy buffer and test switches are taken over;
//   8. a changed tray hot key is grabbed again (a refusal says why; the key is kept);
//   9. favourites, FTP, user menu and mounts are written back when their pages changed them;
//  10. the copy becomes the options; panes and bars repaint; when the plug-in settings changed,
//      panes inside plug-in archives leave for the folder of the archive and the plug-ins load
//      again;
//  11. the options are saved (316 with the reason on failure);
//  12. a different persistence choice switches the store (316 with the reason on failure).
// User-interface thread only.
#pragma once

#include <memory>

#include "settings/setup_dialog.h"

class CFavoritePanel;
class CUserPanel;
namespace tp::engine {
class wxUserMenuDoc;
}

class CTarvelSetupDialog : public CSetupDialog {
  public:
    explicit CTarvelSetupDialog(wxWindow* parent);
    ~CTarvelSetupDialog() override;

  protected:
    bool Apply() override;

  private:
    void OnEditStore(wxCommandEvent&);

    CFavoritePanel* favorites_ = nullptr;
    CUserPanel* user_ = nullptr;
    std::unique_ptr<tp::engine::wxUserMenuDoc> user_doc_;
};

// Grabs the options' tray hot key for the main window (at start-up and after the dialog); an
// error box says why when it cannot be grabbed.
void apply_tray_hotkey(wxWindow* parent);

// Shift+F9: exports every option into a file chosen with the save dialog (316 on failure).
void export_options(wxWindow* parent);
