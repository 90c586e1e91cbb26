// wxReadonlyClass and wxDocumentEx: what every viewer document shares.
//
// A viewer document is read-only or writable (viewing or editing); closing a modified one asks
// "Do you want to save changes to %s?" (Yes saves, and the document closes only when the save
// succeeded; No drops the changes; Cancel keeps it open), and Revert asks "Discard changes and
// reload the last saved version?" before it reads the file again. The document's file is named by
// its path in its location (a local path when it lies on the local disk: local_path()); a document
// that has no file of its own (clipboard text, a checksum list) saves through Save As.
// User-interface thread only.
#pragma once

#include <wx/docview.h>

#include <string>

class wxReadonlyClass {
  public:
    virtual ~wxReadonlyClass() = default;
    bool IsReadOnly() const { return read_only_; }
    virtual void SetReadOnly(bool read_only) { read_only_ = read_only; }

  private:
    bool read_only_ = true;
};

class wxDocumentEx : public wxDocument, public wxReadonlyClass {
  public:
    wxDocumentEx() = default;
    // Never the manager's list: viewers own their documents.
    ~wxDocumentEx() override { SetDocumentTemplate(nullptr); }

    // The file on the local disk this document saves to ("" when it has none).
    const wxString& LocalPath() const { return local_path_; }
    void SetLocalPath(const wxString& path) { local_path_ = path; }
    // The folder Save As starts in when there is no local file.
    const wxString& SaveFolder() const { return save_folder_; }
    void SetSaveFolder(const wxString& folder) { save_folder_ = folder; }

    // The close question; true when the document may go.
    bool CloseQuery(wxWindow* parent);
    // Revert with its question; true when the file was read again.
    bool RevertQuery(wxWindow* parent);
    // Save to the local file, or Save As without one; false (the document still modified) when
    // the user cancelled or writing failed (the failure has been reported).
    bool SaveEx(wxWindow* parent);
    bool SaveAsEx(wxWindow* parent);

    // What a concrete document does: write its content to `path`, reporting nothing (errno set
    // on failure); read its file again.
    virtual bool WriteTo(const wxString& path) = 0;
    virtual bool Reload() = 0;
    // The default extension Save As adds to a name without one ("" for none).
    virtual wxString DefaultExtension() const { return {}; }
    virtual wxString Filter() const;

  private:
    wxString local_path_, save_folder_;
};
