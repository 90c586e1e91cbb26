// Compress and decompress as operations of the program: a page for the operation dialog, then the
// work inside the progress dialog (CDPFileProgressDialog), with failures told in message boxes.
//
// CArchiveOperation has the shape of a plug-in of the program's operation runner: the runner puts
// CreatePage() into its operation dialog, and after OK (the page's Validate() and
// TransferDataFromWindow()) shows a progress dialog with ProgressSubtitle() and HasTotal() and
// calls Run() inside it. run_archive_operation() does the same on its own, with a plain dialog
// holding the page above OK and Cancel.
//
// User-interface thread only. An operation lives for one run; the drivers it is given outlive it.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/compress_page.h"
#include "fs/fs.h"
#include "ops/operation.h"

class CDPFileProgressDialog;
class wxComboBox;
class wxWindow;

namespace tp::archive {

class CArchiveOperation {
  public:
    virtual ~CArchiveOperation() = default;
    virtual ops::OperationKind Kind() const = 0;
    // The page, created with `dialog` as its parent (the dialog owns it).
    virtual wxWindow* CreatePage(wxWindow* dialog) = 0;
    // After OK: the progress dialog's subtitle and whether its total is known.
    virtual wxString ProgressSubtitle() = 0;
    virtual bool HasTotal() const { return true; }
    // The work inside the progress dialog; true when it ran to its end. Failures are told here.
    virtual bool Run(CDPFileProgressDialog& progress) = 0;
};

// Compress: the compress page; the job it validated runs through compress_run.
class CCompressOperation : public CArchiveOperation {
  public:
    CCompressOperation(const CompressPageSetup& setup, CompressMemory* memory)
        : setup_(setup), memory_(memory) {}
    ops::OperationKind Kind() const override { return ops::OperationKind::Compress; }
    wxWindow* CreatePage(wxWindow* dialog) override;
    wxString ProgressSubtitle() override;
    bool Run(CDPFileProgressDialog& progress) override;

  private:
    CompressPageSetup setup_;
    CompressMemory* memory_;
    CCompressPage* page_ = nullptr;
};

// Decompress: every selected entry that a container class mounts (an archive, an image) has its
// whole content copied out into the target folder, through the class's extract_all when it has
// one; other selected entries (the selection inside an archive) are copied out as they are. A
// target that exists is asked about as in a copy.
class CDecompressOperation : public CArchiveOperation {
  public:
    // The selection: entries of `source_folder` in `source`; the target: a folder of `target`
    // (the other pane's), which the page lets the user change.
    CDecompressOperation(fs::FSRoot* root, fs::FSDriver* source, std::string source_folder,
                         std::vector<std::string> names, fs::FSDriver* target, std::string target_folder);
    ~CDecompressOperation() override;
    ops::OperationKind Kind() const override { return ops::OperationKind::Decompress; }
    wxWindow* CreatePage(wxWindow* dialog) override;
    wxString ProgressSubtitle() override;
    bool Run(CDPFileProgressDialog& progress) override;

    // Resolves the typed target (absolute, or relative to the target folder) and lists what is
    // to be copied out; false after telling the user what is wrong. The page's validation.
    bool Prepare(const wxString& target_text, wxWindow* parent);

  private:
    struct Part {
        fs::FSLocation archive; // a mounted container (folder ""), or none for a plain entry
        std::string name;
    };
    void Clear();

    fs::FSRoot* root_;
    fs::FSDriver* source_;
    std::string source_folder_;
    std::vector<std::string> names_;
    fs::FSDriver* target_driver_;
    std::string target_folder_;

    fs::FSLocation target_;           // resolved by Prepare
    std::vector<Part> parts_;         // the containers, in selection order
    std::vector<std::string> plain_;  // the other selected entries
    fs::FSTreeList plain_list_;
    int64_t total_ = 0;
};

// Shows the operation's page in a dialog with OK and Cancel, then runs it in a progress dialog.
// Answers 1 when it ran to its end, 2 when the dialog was cancelled, 0 otherwise; `elapsed_ms`,
// when given, receives the time the work took.
int run_archive_operation(wxWindow* parent, CArchiveOperation& operation, int64_t* elapsed_ms = nullptr);

} // namespace tp::archive
