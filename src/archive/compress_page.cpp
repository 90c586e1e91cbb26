/*
 * Builds the compress page: a format radio box, a target combo box with remembered targets, and
 * one option panel per format, all loaded from resources. The constructor lists the top of the
 * selection, fills the panels from the options in memory_, picks the first format and derives the
 * target name from it; switching format or plug-in rewrites the target's extension. OK is enabled
 * through an update-UI handler on the top-level dialog, which the destructor unbinds. Validate
 * checks the target and size limits and fills job_, list_ and stats_ for the operation.
 * TransferDataFromWindow then stores the options, format and target name back into memory_.
 */
#include "archive/compress_page.h"

#include <wx/app.h>
#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "panes/password_dialog.h"
#include "resources/xrc.h"
#include "archive/zip_exe_dialog.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "fs/containers/wcx_plugin.h"
#include "fs/driver_calls.h"
#include "fs/host.h"
#include "fs/path_rules.h"

namespace tp::archive {

namespace {

using app::find_control;
using engine::catalogue_text;
using engine::library_text;
using namespace engine::messages;
using engine::list_element;

void error_box(wxWindow* parent, const wxString& text) {
    wxMessageBox(text, engine::kAppName, wxOK | wxICON_ERROR, parent);
}

wxString not_a_file_name() {
    return list_element(catalogue_text(kMsgPathProblems), 4); // "Please select a file name, not a path"
}

// Hides the "Options" group of a panel: its box and what it holds.
void hide_group(wxWindow* panel) {
    for (const char* name : {"static", "static_comments", "edit", "browse"})
        if (wxWindow* w = panel->FindWindow(app::command_id(name))) w->Hide();
}

wxString text_files_filter() {
    // The filter pairs text files (*.txt) with all files (*).
    return catalogue_text(kMsgTextFilesFilter) + " (*.txt)|*.txt|" + library_text(kLibMsgAllFilesFilter) + "|*";
}

} // namespace

CCompressPage::CCompressPage(wxWindow* parent, const CompressPageSetup& setup, CompressMemory* memory)
    : setup_(setup), memory_(memory) {
    wxXmlResource::Get()->LoadPanel(this, parent, "panel_compress");
    fs::FSTreeList top;
    // Only the top level is listed here (recursive false), to choose the first format. The full
    // tree is listed in Validate.
    if (setup_.source &&
        fs::list_selection(setup_.source, setup_.source_folder, setup_.names, false, &top) == 0)
        selection_ = compress_selection(top);
    // Only a host driver counts as local, and compress_ok_enabled takes this into account.
    target_local_ = setup_.target_driver && fs::is_host(setup_.target_driver);

    // The label is a format string that takes the operation's name.
    if (auto* label = find_control<wxStaticText>(this, "static"))
        label->SetLabel(wxString::Format(label->GetLabel(), setup_.operation));
    if (auto* what = find_control<wxTextCtrl>(this, "edit")) what->ChangeValue(setup_.source_text);
    radio_ = find_control<wxRadioBox>(this, "radio");
    target_ = find_control<wxComboBox>(this, "combobox");
    for (const std::string& t : memory_->targets)
        target_->Append(wxString::FromUTF8(t));
    // The panels must exist before read_options fills them.
    build_panels();
    read_options();

    const int type = compress_initial_type(memory_->type, selection_);
    radio_->SetSelection(type);
    show_panel(type);
    // The target: the remembered name, else the selected entry's, in the target folder.
    std::string name = memory_->target_name;
    // Example: with no remembered name and the single entry "photos" selected, the base is
    // "photos"; with several entries it is "archive". compress_target_name then adds the format's
    // extension.
    if (name.empty()) name = setup_.names.size() == 1 ? setup_.names[0] : std::string("archive");
    const std::string folder =
        setup_.target_driver ? fs::full_path(setup_.target_driver, setup_.target_folder, '/') : std::string();
    target_->SetValue(
        wxString::FromUTF8(compress_target_name(fs::join_path(folder, name, '/'), extension_of(type))));

    radio_->Bind(wxEVT_RADIOBOX, &CCompressPage::on_format, this);
    find_control<wxButton>(this, "browse")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxFileDialog dlg(this, library_text(kLibMsgSelectFile), wxEmptyString, target_->GetValue(), library_text(kLibMsgAllFilesFilter) + "|*",
                         wxFD_SAVE);
        dlg.SetPath(target_->GetValue());
        if (dlg.ShowModal() == wxID_OK) target_->SetValue(dlg.GetPath());
    });
    find_control<wxButton>(this, "button")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { target_->Popup(); });
    // OK follows the rules of the chosen type, wherever the dialog puts its button.
    wxGetTopLevelParent(parent)->Bind(wxEVT_UPDATE_UI, &CCompressPage::on_update_ok, this, wxID_OK);
}

CCompressPage::~CCompressPage() {
    // The handler is unbound so that the dialog's update-UI events do not reach a destroyed page.
    if (wxWindow* top = wxGetTopLevelParent(GetParent()))
        top->Unbind(wxEVT_UPDATE_UI, &CCompressPage::on_update_ok, this, wxID_OK);
    // Releases the location that check_target kept, if any.
    fs::location_release(&target_location_);
}

void CCompressPage::build_panels() {
    wxPanel* holder = find_control<wxPanel>(this, "options");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wxSize largest;
    // Every format gets a panel in the holder's sizer, and the largest best size is recorded.
    for (int t = 0; t < kCompressTypeCount; ++t) {
        panels_[t] = wxXmlResource::Get()->LoadPanel(holder, compress_type_info(t).panel);
        sizer->Add(panels_[t], 1, wxEXPAND);
        largest.IncTo(panels_[t]->GetBestSize());
    }
    holder->SetSizer(sizer);

    // zip: the comments row stays bound but hidden; the check box unmasks the password.
    wxPanel* zip = panels_[kCompressZip];
    for (const char* name : {"static", "edit1", "browse"})
        zip->FindWindow(app::command_id(name))->Hide();
    auto* password = find_control<wxTextCtrl>(zip, "edit0");
    // The lambda captures the text control, so the check box can show or hide its password at any
    // time.
    find_control<wxCheckBox>(zip, "password_check")->Bind(wxEVT_CHECKBOX, [password](wxCommandEvent& e) {
        app::show_password(password, e.IsChecked());
    });
    hide_group(panels_[kCompressZipExe]);
    hide_group(panels_[kCompressIsoZip]);

    wxPanel* iso = panels_[kCompressIso];
    find_control<wxButton>(iso, "browse")->Bind(wxEVT_BUTTON, [this, iso](wxCommandEvent&) {
        wxFileDialog dlg(this, library_text(kLibMsgSelectFile), wxEmptyString, wxEmptyString, text_files_filter(),
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dlg.ShowModal() != wxID_OK) return;
        wxFFile f(dlg.GetPath(), "rb");
        // At most kCompressCommentsMax bytes are read, so a longer file is cut short. A file that
        // does not open gives empty comments.
        char buf[kCompressCommentsMax];
        const size_t n = f.IsOpened() ? f.Read(buf, sizeof buf) : 0;
        find_control<wxTextCtrl>(iso, "edit2")->ChangeValue(wxString::FromUTF8(buf, n));
    });
    for (const auto& [button, link] :
         {std::pair{"download0", "/links/1/isoburn"}, {"download1", "/links/1/isomount"}}) {
        auto* download = find_control<wxButton>(iso, button);
        // The pages are on the configured web site: without one there is nothing to open.
        download->Enable(!setup_.web_site.empty());
        download->Bind(wxEVT_BUTTON, [this, link](wxCommandEvent&) {
            // The address is the site followed by the link's path.
            wxLaunchDefaultBrowser(setup_.web_site + link);
        });
    }
    // The mount command goes as a menu event to the main window, and the page stays open.
    find_control<wxButton>(iso, "mount")->Bind(wxEVT_BUTTON, [](wxCommandEvent&) {
        if (wxWindow* main = wxTheApp->GetTopWindow())
            wxPostEvent(main, wxCommandEvent(wxEVT_MENU, app::command_id("disk_mount")));
    });

    wxPanel* wcx = panels_[kCompressPlugin];
    auto* plugins = find_control<wxChoice>(wcx, "combo");
    // The choice's index matches the plug-in index, which extension_of and the preferences button
    // rely on.
    for (size_t i = 0; i < fs::wcx_count(); ++i)
        plugins->Append(wxString::FromUTF8(fs::wcx_file_name(fs::wcx_plugin(i))));
    find_control<wxTextCtrl>(wcx, "edit")->SetEditable(false);
    plugins->Bind(wxEVT_CHOICE, &CCompressPage::on_plugin, this);
    find_control<wxButton>(wcx, "preferences")->Bind(wxEVT_BUTTON, [this, plugins](wxCommandEvent&) {
        // The button is enabled by on_plugin only while a plug-in is selected.
        if (fs::WcxPlugin* p = fs::wcx_plugin(static_cast<size_t>(plugins->GetSelection())))
            fs::wcx_configure(p, GetHandle());
    });

    // All panels start hidden, and show_panel shows exactly one.
    for (wxPanel* p : panels_)
        p->Hide();
    // Sized once for the largest panel, so that the page does not jump between formats.
    holder->SetMinSize(largest);
}

void CCompressPage::show_panel(int type) {
    // shown_ is -1 until the first show, so nothing is hidden then.
    if (shown_ >= 0) panels_[shown_]->Hide();
    panels_[type]->Show();
    shown_ = type;
    // The holder is laid out first, then the page around it.
    panels_[type]->GetParent()->Layout();
    Layout();
}

int CCompressPage::type() const {
    return radio_->GetSelection();
}

wxString CCompressPage::target_text() const {
    return target_->GetValue();
}

bool CCompressPage::ok_enabled() const {
    const int t = type();
    // A plug-in format without a chosen plug-in keeps OK disabled.
    if (t == kCompressPlugin && find_control<wxChoice>(panels_[kCompressPlugin], "combo")->GetSelection() < 0)
        return false;
    return compress_ok_enabled(t, selection_, target_local_);
}

std::string CCompressPage::extension_of(int type) const {
    if (type != kCompressPlugin) return compress_extension(type, {});
    const int i = find_control<wxChoice>(panels_[kCompressPlugin], "combo")->GetSelection();
    // With no plug-in chosen, the extension is empty.
    return i < 0 ? std::string() : fs::wcx_extension(fs::wcx_plugin(static_cast<size_t>(i)));
}

void CCompressPage::choose(int type) {
    // The extension of the format shown so far is passed with the new one, so compress_target_name
    // can adjust the name it already has.
    const std::string before = extension_of(shown_);
    radio_->SetSelection(type);
    target_->SetValue(wxString::FromUTF8(
        compress_target_name(target_->GetValue().utf8_string(), extension_of(type), before)));
    show_panel(type);
    update_ok();
}

void CCompressPage::on_format(wxCommandEvent& e) {
    choose(e.GetInt());
}

void CCompressPage::on_plugin(wxCommandEvent&) {
    // The read-only edit still holds the extension from the previous on_plugin call, which is the
    // one to replace.
    const std::string before =
        find_control<wxTextCtrl>(panels_[kCompressPlugin], "edit")->GetValue().utf8_string();
    const std::string now = extension_of(kCompressPlugin);
    // ChangeValue sends no text event.
    find_control<wxTextCtrl>(panels_[kCompressPlugin], "edit")->ChangeValue(wxString::FromUTF8(now));
    const int i = find_control<wxChoice>(panels_[kCompressPlugin], "combo")->GetSelection();
    find_control<wxButton>(panels_[kCompressPlugin], "preferences")
        ->Enable(i >= 0 && (fs::wcx_caps(fs::wcx_plugin(static_cast<size_t>(i))) & 16) != 0);
    // The target is renamed only while the plug-in format is the chosen one.
    if (type() == kCompressPlugin)
        target_->SetValue(
            wxString::FromUTF8(compress_target_name(target_->GetValue().utf8_string(), now, before)));
    update_ok();
}

void CCompressPage::on_update_ok(wxUpdateUIEvent& e) {
    // Called on update-UI events for the dialog's OK button, which keep its state current.
    e.Enable(ok_enabled());
}

void CCompressPage::update_ok() {
    // Sets OK at once, without waiting for the next update-UI pass.
    if (wxWindow* ok = wxGetTopLevelParent(this)->FindWindow(wxID_OK)) ok->Enable(ok_enabled());
}

void CCompressPage::read_options() {
    const CompressOptions& o = memory_->options;
    wxPanel* zip = panels_[kCompressZip];
    find_control<wxChoice>(zip, "combo")->SetSelection(o.no_compression ? 1 : 0);
    find_control<wxTextCtrl>(zip, "edit0")->ChangeValue(setup_.password); // each time the dialog opens
    find_control<wxTextCtrl>(zip, "edit1")->ChangeValue(wxString::FromUTF8(o.zip_comments));
    find_control<wxTextCtrl>(panels_[kCompressZipExe], "edit")
        ->ChangeValue(wxString::FromUTF8(o.zip_comments));
    wxPanel* iso = panels_[kCompressIso];
    find_control<wxChoice>(iso, "combo")->SetSelection(o.filename_encoding == 1 ? 1 : 0);
    find_control<wxTextCtrl>(iso, "edit0")->ChangeValue(wxString::FromUTF8(o.label));
    find_control<wxTextCtrl>(iso, "edit1")->ChangeValue(wxString::FromUTF8(o.creator));
    find_control<wxTextCtrl>(iso, "edit2")->ChangeValue(wxString::FromUTF8(o.comments));
    find_control<wxTextCtrl>(panels_[kCompressIsoZip], "edit")->ChangeValue(wxString::FromUTF8(o.comments));
    find_control<wxChoice>(panels_[kCompressDsk], "combo")->SetSelection(o.capacity == 1 ? 1 : 0);
    auto* plugins = find_control<wxChoice>(panels_[kCompressPlugin], "combo");
    // The first plug-in is selected when none is selected yet. Any plug-in whose extension matches
    // o.plugin then replaces it, so the last match wins. With no plug-ins, the choice stays empty.
    for (size_t i = 0; i < fs::wcx_count(); ++i)
        if (fs::compare_paths(fs::wcx_extension(fs::wcx_plugin(i)), o.plugin, false) == 0 ||
            plugins->GetSelection() < 0)
            plugins->SetSelection(static_cast<int>(i));
    wxCommandEvent none;
    // Fills the extension edit and the preferences button for the plug-in just selected.
    on_plugin(none);
}

void CCompressPage::write_options() {
    CompressOptions& o = memory_->options;
    wxPanel* zip = panels_[kCompressZip];
    o.no_compression = find_control<wxChoice>(zip, "combo")->GetSelection() == 1 ? 1 : 0;
    o.password = find_control<wxTextCtrl>(zip, "edit0")->GetValue().utf8_string();
    o.zip_comments = find_control<wxTextCtrl>(zip, "edit1")->GetValue().utf8_string();
    wxPanel* iso = panels_[kCompressIso];
    o.filename_encoding = find_control<wxChoice>(iso, "combo")->GetSelection() == 1 ? 1 : 0;
    o.label = find_control<wxTextCtrl>(iso, "edit0")->GetValue().utf8_string();
    o.creator = find_control<wxTextCtrl>(iso, "edit1")->GetValue().utf8_string();
    o.comments = find_control<wxTextCtrl>(iso, "edit2")->GetValue().utf8_string();
    o.capacity = find_control<wxChoice>(panels_[kCompressDsk], "combo")->GetSelection() == 1 ? 1 : 0;
    // The plug-in is remembered by its extension, which read_options matches against next time.
    o.plugin = extension_of(kCompressPlugin);
}

bool CCompressPage::check_target() {
    const std::string typed = target_->GetValue().utf8_string();
    // Without a target driver, relative names are taken from "/".
    const std::string folder = setup_.target_driver
                                   ? fs::full_path(setup_.target_driver, setup_.target_folder, '/')
                                   : std::string("/");
    // Example: folder "/home/a" and typed "x.zip" give full "/home/a/x.zip", dir "/home/a/" and
    // name "x.zip". Typed text that starts with '/' is used as it is.
    const std::string full = !typed.empty() && typed[0] == '/' ? typed : fs::join_path(folder, typed, '/');
    const size_t slash = full.rfind('/');
    const std::string dir = full.substr(0, slash + 1), name = full.substr(slash + 1);
    // Text ending in '/' leaves an empty name.
    if (name.empty() || name == "." || name == "..") {
        error_box(this, not_a_file_name());
        return false;
    }
    fs::FSResolved r;
    // The part before the name must resolve to a folder. A nonempty file_name means the path did
    // not end in a folder.
    if (fs::resolve(setup_.root, dir, *setup_.registry, &r) != 0 || !r.file_name.empty()) {
        fs::location_release(&r.location);
        error_box(this, wxString::Format(library_text(kLibMsgBadPath), wxString::FromUTF8(dir)));
        return false;
    }
    const std::string path = fs::join_path(r.location.folder, name, '/');
    fs::FSEntry there;
    if (driver_stat(r.location.driver, path, &there) == 0) {
        // An existing entry that opens as a folder is refused. An existing file is replaced only
        // after the user agrees.
        if (there.opens_as_folder()) {
            fs::location_release(&r.location);
            error_box(this, not_a_file_name());
            return false;
        }
        if (wxMessageBox(wxString::Format(catalogue_text(kMsgFileExistsOverwrite), wxString::FromUTF8(full)), engine::kAppName,
                         wxYES_NO | wxICON_EXCLAMATION, this) != wxYES) {
            fs::location_release(&r.location);
            return false;
        }
    }
    // The location from an earlier Validate is released before the new one is kept. r.location now
    // belongs to target_location_.
    fs::location_release(&target_location_);
    target_location_ = r.location;
    job_.target = target_location_.driver;
    job_.target_path = path;
    return true;
}

bool CCompressPage::Validate() {
    // ok_enabled is checked again because Validate can run while the OK state is out of date.
    if (!ok_enabled() || !check_target()) return false;
    {
        wxBusyCursor busy;
        // The full recursive listing of the selection, which is what gets packed.
        if (fs::list_selection(setup_.source, setup_.source_folder, setup_.names, true, &list_) != 0) {
            error_box(this, library_text(kLibMsgFailed) + ": " + wxString::FromUTF8(std::strerror(errno)));
            return false;
        }
        // The stats feed the limit check below and the progress subtitle.
        stats_ = compress_stats(list_);
    }
    const int t = type();
    // Written first because the limit check reads memory_->options, including the capacity.
    write_options();
    switch (compress_check_limits(t, memory_->options, stats_)) {
    case CompressLimit::kFormatCapacity:
        error_box(this,
                  wxString::Format(catalogue_text(kMsgFormatCanHoldOnly), wxFileName::GetHumanReadableSize(wxULongLong(
                                                            compress_dsk_limit(memory_->options.capacity)))));
        return false;
    case CompressLimit::kFileTooLarge:
        error_box(this, wxString::Format(catalogue_text(kMsgCompressionSizeLimit), kCompressZipFileLimitText));
        return false;
    case CompressLimit::kFits:
        break;
    }
    job_.type = t;
    job_.options = memory_->options;
    job_.sources = {{setup_.source, setup_.source_folder, &list_}};
    // Cleared so that intro text from an earlier Validate does not carry over.
    job_.sfx_intro_text.clear();
    if (t == kCompressZipExe) {
        // The settings dialog edits memory_ directly, and job_ takes its self-extractor settings
        // from memory_ afterwards.
        CZipExeDialog settings(this, &memory_->sfx, &memory_->intro_files, &memory_->icon_files);
        if (settings.ShowModal() != wxID_OK) {
            // Cancelling the settings cancels the compression.
            if (auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(this));
                dialog && dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
            return false;
        }
        job_.sfx = memory_->sfx;
        if (!job_.sfx.intro_file.empty()) {
            // The whole intro file is read as bytes.
            std::ifstream in(job_.sfx.intro_file, std::ios::binary);
            job_.sfx_intro_text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // Reading to the end sets failbit together with eofbit, so only a failure before end
            // of file counts. A file that does not open never reaches end of file and is reported.
            if (!in && !in.eof()) {
                error_box(this, library_text(kLibMsgFileNotFound) + ": " + wxString::FromUTF8(job_.sfx.intro_file));
                return false;
            }
        }
    }
    return true;
}

bool CCompressPage::TransferDataFromWindow() {
    write_options();
    memory_->type = type();
    // Only the last name is remembered. For example, "/home/a/x.zip" gives "x.zip", and text with
    // no '/' is kept whole.
    memory_->target_name = target_->GetValue().AfterLast('/').utf8_string();
    // The full text goes into the list of remembered targets.
    remember_entry(&memory_->targets, target_->GetValue().utf8_string());
    return true;
}

} // namespace tp::archive
