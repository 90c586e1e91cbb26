// CDPFileSystemValidator: the validator of a target field (the copy page's "To:" box, the path
// of a new zero-filled file). It expands the typed text against a base folder (relative paths
// allowed), resolves it through the file-system layer and sets the record's target folder and
// name from it. A text that does not resolve shows "Bad path:\n\n%s\n"; with `confirm_overwrite`
// a target file that exists is confirmed with "The file %s already exists. Overwrite ?".
// User-interface thread only.
#pragma once

#include <wx/validate.h>

#include <string>

#include "fs/fs.h"
#include "ops/engine/operation.h"

class CDPFileSystemValidator : public wxValidator {
  public:
    // `record` receives the target; `base` is the folder relative texts start from (a text path).
    CDPFileSystemValidator(tp::fs::FSRoot* root, tp::ops::OperationRecord* record, std::string base,
                           bool confirm_overwrite = false);
    CDPFileSystemValidator(const CDPFileSystemValidator& other) = default;

    wxObject* Clone() const override { return new CDPFileSystemValidator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }

    // The typed text as an absolute path: itself, or the base joined with it.
    static std::string Expand(const std::string& base, const std::string& text);

  private:
    tp::fs::FSRoot* root_;
    tp::ops::OperationRecord* record_;
    std::string base_;
    bool confirm_overwrite_;
};
