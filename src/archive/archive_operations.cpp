/*
 * Runs the archive operations inside the progress dialog and turns their results into message
 * boxes. Compress leaves all choosing to CCompressPage: Run takes the job the page validated,
 * hooks the progress bridge into it, and reports what compress_run left out, skipped or failed on.
 * Decompress works in two steps. Prepare, called by the page's Validate, resolves and checks the
 * target, sorts the selection into mounted containers and plain entries, totals their sizes and
 * makes the target folder. Run then extracts each container and copies the plain entries in one
 * job. Prepare calls Clear first, and the destructor releases every location still held.
 */
#include "archive/archive_operations.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "resources/xrc.h"
#include "archive/engine/archive_progress.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "fs/driver_calls.h"
#include "fs/host.h"
#include "fs/path_rules.h"
#include "ops/file_progress_dialog.h"
#include "ops/file_selection_dialog.h"
#include "ops/engine/op_texts.h"
#include "panes/engine/pane_format.h"

namespace tp::archive {

namespace {

using app::find_control;
using engine::catalogue_text;
using namespace engine::messages;
using engine::list_element;

void error_box(wxWindow* parent, const wxString& text) {
    wxMessageBox(text, engine::kAppName, wxOK | wxICON_ERROR, parent);
}

// A positive error number adds strerror's text on a new line; 0 leaves the text as it is.
wxString with_cause(const wxString& text, int error) {
    return error > 0 ? text + "\n" + wxString::FromUTF8(std::strerror(error)) : text;
}

wxString failed_to_create(const std::string& path) {
    return wxString::Format(catalogue_text(kMsgFailedToCreateFile), wxString::FromUTF8(path));
}

// What the self-extractor builder printed, for the message that tells it failed.
std::string read_all(std::FILE* f) {
    std::string text;
    // The builder wrote into the temporary file, so it is read back from its start.
    std::rewind(f);
    char buf[4096];
    // Reads in chunks of 4096 bytes until fread returns 0, at end of file or on error.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    return text;
}

// The decompress page: what is decompressed and the target folder, on the copy panel.
class CDecompressPage : public wxPanel {
  public:
    CDecompressPage(wxWindow* parent, CDecompressOperation* op, const wxString& what, const wxString& target)
        : op_(op) {
        wxXmlResource::Get()->LoadPanel(this, parent, "panel_copy");
        find_control<wxStaticText>(this, "label")->SetLabel(ops::operation_name(ops::OperationKind::Decompress) + ":");
        find_control<wxTextCtrl>(this, "source")->ChangeValue(what);
        combo_ = find_control<wxComboBox>(this, "combo");
        combo_->SetValue(target);
        // The copy panel's check box is not used by decompress.
        find_control<wxWindow>(this, "check")->Hide();
        find_control<wxButton>(this, "browse")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            wxDirDialog pick(this, wxDirSelectorPromptStr, combo_->GetValue());
            if (pick.ShowModal() == wxID_OK) combo_->SetValue(pick.GetPath());
        });
    }
    // OK runs Prepare with the typed target; when it returns false, the dialog stays open.
    bool Validate() override { return op_->Prepare(combo_->GetValue(), this); }

  private:
    CDecompressOperation* op_;
    wxComboBox* combo_ = nullptr;
};

} // namespace

// ----- compress

wxWindow* CCompressOperation::CreatePage(CFileSelectionDialog* dialog, ops::OperationRecord&) {
    // The page is a child window of the dialog, which destroys it; page_ only points at it.
    page_ = new CCompressPage(dialog, setup_, memory_);
    return page_;
}

wxString CCompressOperation::ProgressSubtitle() {
    // Until the page exists, there is no size to show.
    return page_ ? panes::format_size_short(page_->stats().total_size) : wxString();
}

bool CCompressOperation::Run(CDPFileProgressDialog& progress) {
    if (!page_) return false;
    // A copy of the job that the page's Validate filled in.
    CompressJob job = page_->job();
    // The bridge's total is the size of the selection that Validate listed. The copy buffer size
    // comes from the root, or is 0 without one.
    ArchiveProgress bridge(progress, page_->stats().total_size, setup_.root ? setup_.root->copy_buffer : 0);
    bridge.compress_into(setup_.source, fs::full_path(job.target, job.target_path, '/'));
    job.params = bridge.params();
    // The fclose deleter closes and removes the temporary file on every return. If tmpfile fails,
    // the job gets a null pointer for its messages.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> messages(std::tmpfile(), std::fclose);
    job.sfx_messages = messages.get();
    const CompressResult r = compress_run(job);
    if (!r.left_out.empty()) {
        // The archive that is replaced was among the sources: it is not packed into itself.
        wxString names;
        for (const std::string& path : r.left_out)
            names += "\n" + wxString::FromUTF8(path);
        wxMessageBox(wxString::Format(_("Left out, being the archive itself:%s"), names), engine::kAppName,
                     wxOK | (r.status == CompressStatus::kOk ? wxICON_INFORMATION : wxICON_ERROR), &progress);
    }
    if (!r.skipped.empty()) {
        // Links this type cannot hold were followed; these lead nowhere (or into a loop).
        wxString names;
        for (const CompressResult::Skipped& s : r.skipped)
            names += "\n" + with_cause(wxString::FromUTF8(s.path), s.error);
        wxMessageBox(wxString::Format(_("Symbolic links skipped:%s"), names), engine::kAppName,
                     wxOK | wxICON_WARNING, &progress);
    }
    // Nothing to pack and a cancel return false without a message.
    switch (r.status) {
    case CompressStatus::kOk:
        return true;
    case CompressStatus::kNothingToPack:
        return false;
    case CompressStatus::kCancelled:
        return false;
    case CompressStatus::kReadOnlyTarget:
        error_box(&progress, catalogue_text(kMsgTargetIsReadOnly));
        return false;
    case CompressStatus::kCopyFailed:
        // A file that failed was told already by the failure question.
        if (bridge.files_failed() == 0) error_box(&progress, with_cause(failed_to_create(r.path), r.error));
        return false;
    case CompressStatus::kCreateFailed:
    case CompressStatus::kInvalid: {
        wxString text = with_cause(failed_to_create(r.path), r.error);
        // Only the self-extractor builder writes into the messages file, so only its failure shows
        // them after the error.
        if (job.type == kCompressZipExe && messages) text += "\n\n" + wxString::FromUTF8(read_all(messages.get()));
        error_box(&progress, text);
        return false;
    }
    }
    return false;
}

// ----- decompress

CDecompressOperation::CDecompressOperation(fs::FSRoot* root, fs::FSDriver* source, std::string source_folder,
                                           std::vector<std::string> names, fs::FSDriver* target,
                                           std::string target_folder)
    : root_(root), source_(source), source_folder_(std::move(source_folder)), names_(std::move(names)),
      target_driver_(target), target_folder_(std::move(target_folder)) {}

CDecompressOperation::~CDecompressOperation() {
    Clear();
}

void CDecompressOperation::Clear() {
    // Each container location was taken in Prepare and is released here.
    for (Part& p : parts_)
        fs::location_release(&p.archive);
    parts_.clear();
    plain_.clear();
    plain_list_.clear();
    fs::location_release(&target_);
    total_ = 0;
}

wxWindow* CDecompressOperation::CreatePage(CFileSelectionDialog* dialog, ops::OperationRecord&) {
    // One entry shows its name; several show their count, such as "3".
    const wxString what = names_.size() == 1 ? wxString::FromUTF8(names_.front())
                                             : wxString::Format("%zu", names_.size());
    return new CDecompressPage(dialog, this, what,
                               wxString::FromUTF8(fs::full_path(target_driver_, target_folder_, '/')));
}

bool CDecompressOperation::Prepare(const wxString& target_text, wxWindow* parent) {
    Clear();
    const wxString bad_path = list_element(catalogue_text(kMsgPathProblems), 0);
    // The typed target: absolute, or relative to the target folder; a last name that is not there
    // yet is a folder to make, an existing file is no target.
    ops::OperationRecord place;
    // The target folder is the base that relative text is resolved against.
    place.target.assign(fs::FSLocation{target_driver_, target_folder_});
    // Empty text means the target folder itself.
    const std::string text = target_text.empty() ? place.target.path_text('/') : target_text.utf8_string();
    if (ops::set_target_from_text(&place, root_, text) != 0) {
        error_box(parent, with_cause(bad_path + ": " + target_text, errno));
        return false;
    }
    fs::location_copy(&target_, place.target.location());
    if (driver_is_read_only(target_.driver)) {
        error_box(parent, catalogue_text(kMsgTargetIsReadOnly));
        return false;
    }
    // Example: with target_.folder "/home/a" and target_name "out", the folder to use is
    // "/home/a/out".
    const std::string folder =
        place.target_name.empty() ? target_.folder : fs::join_path(target_.folder, place.target_name, '/');
    fs::FSEntry there;
    // If the folder exists but is not a folder, it cannot take the output, so Prepare stops.
    const bool exists = driver_stat(target_.driver, folder, &there) == 0;
    if (exists && !there.is_directory()) {
        error_box(parent, list_element(catalogue_text(kMsgPathProblems), 3));
        return false;
    }

    wxBusyCursor busy;
    for (const std::string& name : names_) {
        fs::FSLocation inside;
        // inside starts at the source folder. Changing into the entry mounts it when a container
        // class takes it, and then the driver differs from source_.
        fs::location_copy(&inside, fs::FSLocation{source_, source_folder_});
        fs::FSEntry e;
        const bool file =
            driver_stat(source_, fs::join_path(source_folder_, name, '/'), &e) == 0 && !e.is_directory();
        // Only entries that stat as files can be containers. Folders, entries that fail to stat
        // and files that stay on source_ become plain entries.
        if (file && fs::change_folder(&inside, name, fs::registry(), nullptr) == 0 && inside.driver != source_) {
            fs::FSTreeList listed;
            // On this failure, inside is released here. Parts already collected are released by
            // the next Clear.
            if (fs::list_tree(inside.driver, inside.folder, &listed) != 0) {
                error_box(parent, with_cause(wxString::FromUTF8(name), errno));
                fs::location_release(&inside);
                return false;
            }
            // Only file sizes count toward the progress total.
            for (const fs::FSTreeNode& n : listed)
                if (!n.entry.is_directory()) total_ += n.entry.size;
            // inside is not released here: the Part keeps it, and Clear releases it.
            parts_.push_back({inside, name});
            continue;
        }
        fs::location_release(&inside);
        plain_.push_back(name);
    }
    if (!plain_.empty()) {
        // Entries that are no archive are copied: not into themselves.
        place.source.assign(fs::FSLocation{source_, source_folder_});
        place.names = plain_;
        // The check that the target is not inside the copied entries covers the plain entries
        // only.
        if (const ops::TargetCheck check = ops::check_target(place); check != ops::TargetCheck::Ok) {
            error_box(parent, catalogue_text(check == ops::TargetCheck::Recursion ? kMsgRecursion : kMsgCannotCopyToItself));
            return false;
        }
        // Listed recursively, so plain_list_ holds every file and folder under the plain entries.
        if (fs::list_selection(source_, source_folder_, plain_, true, &plain_list_) != 0) {
            error_box(parent, with_cause(bad_path, errno));
            return false;
        }
        for (const fs::FSTreeNode& n : plain_list_)
            if (!n.entry.is_directory()) total_ += n.entry.size;
    }
    // The folder is made only after every check has passed, so a failed Prepare creates nothing.
    if (!exists && driver_make_dir(target_.driver, folder, fs::kTimeAllOnes) != 0) {
        error_box(parent, with_cause(bad_path + ": " + target_text, errno));
        return false;
    }
    // From here, target_ names the final folder that Run writes into.
    target_.folder = folder;
    return true;
}

wxString CDecompressOperation::ProgressSubtitle() {
    return panes::format_size_short(total_);
}

bool CDecompressOperation::Run(CDPFileProgressDialog& progress) {
    // A null driver means Prepare never succeeded.
    if (!target_.driver) return false;
    ArchiveProgress bridge(progress, total_, root_ ? root_->copy_buffer : 0);
    // A cancel or a stop ends quietly. A read-only target gets its own message. Otherwise the
    // error is shown only when no failed file was already reported through the bridge.
    auto fail = [&](DecompressStatus status, const std::string& what) {
        if (status == DecompressStatus::kCancelled || bridge.stopped()) return false;
        if (status == DecompressStatus::kReadOnlyTarget) error_box(&progress, catalogue_text(kMsgTargetIsReadOnly));
        else if (bridge.files_failed() == 0) error_box(&progress, with_cause(wxString::FromUTF8(what), errno));
        return false;
    };
    // Each container is extracted in its own job, reading from the root of its mounted driver.
    for (Part& p : parts_) {
        DecompressJob job;
        job.source = p.archive.driver;
        job.source_folder = p.archive.folder;
        job.target = target_.driver;
        job.target_folder = target_.folder;
        bridge.decompress_to(job);
        job.params = bridge.params();
        const DecompressStatus s = decompress_run(job);
        if (s != DecompressStatus::kOk) return fail(s, fs::full_path(source_, fs::join_path(source_folder_, p.name, '/'), '/'));
    }
    if (!plain_.empty()) {
        DecompressJob job;
        job.source = source_;
        job.source_folder = source_folder_;
        // The plain entries go in one job, given as the tree that Prepare listed.
        job.selection = &plain_list_;
        job.target = target_.driver;
        job.target_folder = target_.folder;
        bridge.decompress_to(job);
        job.params = bridge.params();
        const DecompressStatus s = decompress_run(job);
        if (s != DecompressStatus::kOk) return fail(s, fs::full_path(source_, source_folder_, '/'));
    }
    // Even when every job returns kOk, a user stop during the run makes Run return false.
    return !bridge.stopped();
}

} // namespace tp::archive
