// Compress and decompress as operations of the program: plug-ins of the operation runner
// (COperationRunner), which puts their page into its operation dialog and, after OK (the page's
// Validate() and TransferDataFromWindow()), runs their work inside the progress dialog
// (CDPFileProgressDialog). Failures are told in message boxes here.
//
// User-interface thread only. An operation lives for one run; the drivers it is given outlive it.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/compress_page.h"
#include "fs/fs.h"
#include "ops/engine/operation.h"
#include "ops/operation_runner.h"

class CDPFileProgressDialog;
class CFileSelectionDialog;

namespace tp::archive {

// Compress: the compress page; the job it validated runs through compress_run.
class CCompressOperation : public ops::OperationPlugin {
  public:
    CCompressOperation(const CompressPageSetup& setup, CompressMemory* memory)
        : setup_(setup), memory_(memory) {}
    wxWindow* CreatePage(CFileSelectionDialog* dialog, ops::OperationRecord& record) override;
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
class CDecompressOperation : public ops::OperationPlugin {
  public:
    // The selection: entries of `source_folder` in `source`; the target: a folder of `target`
    // (the other pane's), which the page lets the user change.
    CDecompressOperation(fs::FSRoot* root, fs::FSDriver* source, std::string source_folder,
                         std::vector<std::string> names, fs::FSDriver* target, std::string target_folder);
    ~CDecompressOperation() override;
    wxWindow* CreatePage(CFileSelectionDialog* dialog, ops::OperationRecord& record) override;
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

} // namespace tp::archive
