#include "app/fs_hooks.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

#include "panes/password_dialog.h"
#include "engine/catalogue.h"
#include "engine/options.h"
#include "fs/containers/wcx_plugin.h"
#include "fs/fs.h"
#include "fs/ftp.h"

namespace tp::app {

namespace {

wxWindow* dialog_parent() {
    wxWindow* w = wxGetActiveWindow();
    if (!w && wxTheApp) w = wxTheApp->GetTopWindow();
    return w ? wxGetTopLevelParent(w) : nullptr;
}

// Reads happen on the user-interface thread; a read from any other thread gets no password
// rather than a dialog shown from the wrong thread.
int ask_zip_password(int, const std::string& entry_name, std::string* password, void* user) {
    if (!wxIsMainThread()) return 0;
    const auto* options = static_cast<const tp::engine::COptions*>(user);
    CPasswordDialog dialog(dialog_parent(), zip_password_title(entry_name));
    if (!dialog.GetPanel()) return 0;
    dialog.SetPassword(options->Password_zip);
    if (dialog.ShowModal() != wxID_OK) return 0;
    *password = dialog.GetPassword().utf8_string();
    return 1;
}

// Without an answer from the user the image is saved, as it is without the question.
int ask_dsk_save(const std::string& name, void*) {
    if (!wxIsMainThread()) return 1;
    return wxMessageBox(dsk_save_question(name), wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                        wxYES_NO | wxICON_QUESTION, dialog_parent()) == wxYES;
}

// A path's site with a named user and no password: the password is asked for (Cancel stops
// the connection). Anonymous logins and other threads go on with what the path gave.
int ask_ftp_login(tp::fs::FtpSite* site, void*) {
    if (!wxIsMainThread() || site->user == "anonymous" || !site->password.empty()) return 1;
    CPasswordDialog dialog(dialog_parent(), wxString::FromUTF8(site->user + "@" + site->host));
    if (!dialog.GetPanel()) return 1;
    if (dialog.ShowModal() != wxID_OK) return 0;
    site->password = dialog.GetPassword().utf8_string();
    return 1;
}

// A certificate the system's authorities do not vouch for: shown, accepted for this connection
// or refused.
int ask_ftp_trust(const tp::fs::FtpSite& site, const tp::fs::FtpCertificate& cert, void*) {
    if (!wxIsMainThread()) return tp::fs::kFtpTrustRefuse;
    wxString text = wxString::Format(
        "The certificate of %s:%d is not vouched for by the system's authorities.\n\n"
        "Subject: %s\nIssuer: %s\nValid: %s to %s\nSHA-256: %s",
        wxString::FromUTF8(site.host), site.port, wxString::FromUTF8(cert.subject), wxString::FromUTF8(cert.issuer),
        wxString::FromUTF8(cert.not_before), wxString::FromUTF8(cert.not_after), wxString::FromUTF8(cert.sha256));
    wxMessageDialog dialog(dialog_parent(), text, "FTP", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    dialog.SetYesNoLabels("Accept &once", "&Refuse");
    return dialog.ShowModal() == wxID_YES ? tp::fs::kFtpTrustOnce : tp::fs::kFtpTrustRefuse;
}

std::string loaded_plugin_folder;

} // namespace

wxString zip_password_title(const std::string& entry_name) {
    return entry_name.empty() ? tp::engine::catalogue_text(tp::engine::kMsgEnterPassword) : wxString::FromUTF8(entry_name);
}

wxString dsk_save_question(const std::string& image_name) {
    return wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgModifiedSaveChanges), wxString::FromUTF8(image_name));
}

void install_fs_hooks(tp::fs::FSRoot& root, const tp::engine::COptions& options) {
    root.callbacks.user = const_cast<tp::engine::COptions*>(&options);
    root.callbacks.password = ask_zip_password;
    root.callbacks.save_image = ask_dsk_save;
    root.callbacks.ftp_login = ask_ftp_login;
    root.callbacks.ftp_trust = ask_ftp_trust;
}

void remove_fs_hooks(tp::fs::FSRoot& root) {
    root.callbacks.password = nullptr;
    root.callbacks.save_image = nullptr;
    root.callbacks.ftp_login = nullptr;
    root.callbacks.ftp_trust = nullptr;
    root.callbacks.user = nullptr;
    tp::fs::wcx_unload_all();
    loaded_plugin_folder.clear();
}

void apply_plugin_options(tp::fs::FSRoot& root, const tp::engine::COptions& options) {
    root.callbacks.plugin_streaming = options.SevenZipStream;
    const std::string folder = options.PluginFolder.utf8_string();
    const bool wanted = tp::fs::registry().contains(tp::fs::kClassWcx) && !folder.empty();
    if (wanted && tp::fs::wcx_count() > 0 && folder == loaded_plugin_folder) return;
    if (tp::fs::wcx_count() > 0) tp::fs::wcx_unload_all();
    loaded_plugin_folder.clear();
    if (!wanted) return;
    tp::fs::wcx_load_folder(folder);
    loaded_plugin_folder = folder;
}

} // namespace tp::app
