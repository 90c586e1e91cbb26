// COperationRunner: runs one file operation of a pane from start to end.
//
//   1. The source pane is marked busy (an FTP pane is not reread meanwhile); the focused window is
//      remembered; the selection (never "..") is taken, and the other pane's folder is the target
//      (the pane's own folder for paste and drop).
//   2. Delete lists and counts the selection (busy cursor); copy and move set the buffer size
//      (setting CopyBuffer) and, for a single file, the default target name.
//   3. The operation dialog (CFileSelectionDialog) shows the page of the kind; paste shows it only
//      while the setting EnablePaste (group Confirm) is on, else it runs at once (the same checks).
//   4. OK marks both panes for reread and runs the work inside a CDPFileProgressDialog. After
//      success the source pane's selection is cleared, and after a rename, or a move on the source
//      pane's own driver, the new name is the name to focus.
//   5. Both panes are reread; on success, with the setting Timing on, the frame's status line
//      shows "%s operation took ..." with the operation's name.
//   6. Busy is cleared and the remembered window gets the focus back.
//
// Another kind of operation (compress, decompress) plugs in with an OperationPlugin: the runner
// gives it the record (source, selection, target folder, buffer size), puts its page into the
// operation dialog, and after OK (the page's Validate() and TransferDataFromWindow()) runs its
// work inside the progress dialog, with the same busy marking, rereads, timing and focus:
//
//   class CompressPlugin : public tp::ops::OperationPlugin {
//       wxWindow* CreatePage(CFileSelectionDialog* d, tp::ops::OperationRecord& r) override {...}
//       wxString ProgressSubtitle() override { return format_size_short(page_->stats().size); }
//       bool Run(CDPFileProgressDialog& p) override { ... compress_run(job) with params whose
//            callbacks call p.set_file(), p.set_progress() and answer p.running() ... }
//   };
//   COperationRunner(pane).Run(OperationKind::Compress, &plugin);
//
// Results: kDone (1) the operation ran to its end, kCancelled (2) the dialog was cancelled, kFailed
// (0) anything else (the user was told). User-interface thread only; one runner per operation.
#pragma once

#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <string>
#include <vector>

#include "ops/engine/operation.h"

class CDPFileProgressDialog;
class CFileSelectionDialog;
class CPane;

namespace tp::ops {

class OperationPlugin {
  public:
    virtual ~OperationPlugin() = default;
    // The page for the dialog, created with `dialog` as its parent; null ends the operation.
    virtual wxWindow* CreatePage(CFileSelectionDialog* dialog, OperationRecord& record) = 0;
    // The art of the dialog's icon.
    virtual wxString Icon() const { return "wxART_COPY"; }
    // After OK: the progress dialog's subtitle and whether a total is known.
    virtual wxString ProgressSubtitle() = 0;
    virtual bool HasTotal() const { return true; }
    // The work, inside the progress dialog. True when it ran to its end (failures the user
    // passed over included); the plugin tells the user about failures itself.
    virtual bool Run(CDPFileProgressDialog& progress) = 0;
};

} // namespace tp::ops

class COperationRunner {
  public:
    enum Result { kFailed = 0, kDone = 1, kCancelled = 2 };

    // `pane`: the active pane, source of the selection (the target of paste and drop).
    explicit COperationRunner(CPane* pane);

    // Copy, move and delete of the pane's selection (and kinds with a plugin).
    Result Run(tp::ops::OperationKind kind, tp::ops::OperationPlugin* plugin = nullptr);
    // Paste and drop: `paths` (full text paths) into the pane's folder, as copy or move. `ask`
    // shows the dialog while EnablePaste is on (drop never asks).
    Result RunPaste(const std::vector<std::string>& paths, bool move, bool ask);

  private:
    Result RunTransfer(tp::ops::OperationRecord& record, bool show_dialog, bool* always_show);
    Result RunDelete(tp::ops::OperationRecord& record);
    Result RunPlugin(tp::ops::OperationRecord& record, tp::ops::OperationPlugin* plugin);
    bool Prepare(tp::ops::OperationRecord& record);
    bool CheckQuietly(tp::ops::OperationRecord& record);
    Result Transfer(tp::ops::OperationRecord& record);
    void Begin();
    void ClearSelection();
    void Finish(tp::ops::OperationKind kind, bool success, const std::string& focus_name, long elapsed_ms);
    void Error(const wxString& text);

    CPane* pane_;
    CPane* target_pane_ = nullptr;
    wxWeakRef<wxWindow> focused_;
    bool busy_ = false;
};
