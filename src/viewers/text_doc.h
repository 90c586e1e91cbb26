// TextDoc: the text viewer's document. It holds the bytes' meaning (the encoding they were read
// in, whether they held a 0 byte) while the text itself lives in the window's control; TextView
// links the document to that window. Loading reads the whole stream; an FF FE mark is converted
// only when the caller says so (the viewer asks the user first). Saving writes the text in the
// encoding it was read in (engine/text_codec.h) through a temporary file renamed over the target
// (engine/file_save.h), so a failed save leaves the old file whole.
// User-interface thread only.
#pragma once

#include <wx/stream.h>

#include <functional>
#include <memory>

#include "viewers/document_ex.h"
#include "viewers/engine/fs_input_stream.h"
#include "viewers/engine/text_codec.h"

class TextWindow;

class TextDoc : public wxDocumentEx {
  public:
    TextDoc() = default;

    // Reads the whole stream and decodes it; false when it could not be read (or the file starts
    // with FF FE and `convert_utf16` is false). The text is left in Text() for the window.
    bool Load(wxInputStream& in, bool convert_utf16);
    // Takes a text that has no file (the clipboard, a checksum list).
    void SetText(const wxString& text);
    wxString TakeText() { return std::move(text_); }
    // A text read with a 0 byte stays read-only: it cannot be written back as it was.
    bool HasNul() const { return decoded_.has_nul; }
    tp::viewers::TextEncoding Encoding() const { return decoded_.encoding; }
    void SetReadOnly(bool read_only) override { wxDocumentEx::SetReadOnly(read_only || decoded_.has_nul); }

    void SetWindow(TextWindow* window) { window_ = window; }
    // Reopens the file for Reload (the viewer sets it: the stream came from a location).
    using Reopen = std::function<std::unique_ptr<tp::viewers::CFSInputStream>()>;
    void SetReopen(Reopen reopen) { reopen_ = std::move(reopen); }
    const Reopen& Reopener() const { return reopen_; }

    bool WriteTo(const wxString& path) override;
    bool Reload() override;
    wxString DefaultExtension() const override { return "txt"; }
    wxString Filter() const override;

  private:
    tp::viewers::DecodedText decoded_;
    wxString text_;
    TextWindow* window_ = nullptr;
    Reopen reopen_;
};
