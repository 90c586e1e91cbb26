/*
 * Reads, decodes, saves and reloads the text viewer's document. Load fills text_ and decoded_, and
 * the window moves the text out with TakeText. WriteTo and Reload work only while a window is
 * attached through SetWindow.
 */
#include "viewers/text_doc.h"

#include "engine/catalogue.h"
#include "viewers/engine/file_save.h"
#include "viewers/text_window.h"

bool TextDoc::Load(wxInputStream& in, bool convert_utf16) {
    std::string bytes;
    const wxFileOffset length = in.GetLength();
    // When the length is known, the buffer is reserved once. A stream of unknown length grows as
    // it reads.
    if (length > 0) bytes.reserve(static_cast<size_t>(length) + 1);
    char buffer[1 << 16];
    while (true) {
        in.Read(buffer, sizeof buffer);
        const size_t n = in.LastRead();
        bytes.append(buffer, n);
        // The bytes of the last read are appended before the loop stops at end of stream or on a
        // zero-byte read.
        if (n == 0 || in.Eof()) break;
        if (in.GetLastError() != wxSTREAM_NO_ERROR) return false;
    }
    if (in.GetLastError() == wxSTREAM_READ_ERROR) return false;
    // An FF FE file is refused unless the caller agreed to convert it.
    if (tp::viewers::has_utf16_mark(bytes) && !convert_utf16) return false;
    decoded_ = tp::viewers::decode_text(bytes, convert_utf16);
    // Moved out so that decoded_ keeps only the encoding and the 0-byte flag.
    text_ = std::move(decoded_.text);
    decoded_.text.clear();
    if (decoded_.has_nul) SetReadOnly(true);
    return true;
}

void TextDoc::SetText(const wxString& text) {
    decoded_ = {};
    text_ = text;
}

bool TextDoc::WriteTo(const wxString& path) {
    if (!window_) return false;
    // Encodes the control's current text, since text_ was handed to the window.
    const tp::viewers::EncodedText encoded = tp::viewers::encode_text(window_->GetValue(), decoded_.encoding);
    if (tp::viewers::save_file_replacing(path.utf8_string(), encoded.bytes) != 0) return false;
    // The encoding is updated only after the save succeeded.
    decoded_.encoding = encoded.encoding;
    return true;
}

bool TextDoc::Reload() {
    if (!reopen_ || !window_) return false;
    std::unique_ptr<tp::viewers::CFSInputStream> in = reopen_();
    if (!in || !in->IsOk() || !Load(*in, true)) return false;
    // Reload always converts an FF FE file, without asking.
    window_->ShowText(TakeText());
    return true;
}

wxString TextDoc::Filter() const {
    return wxString::Format("%s (*.txt)|*.txt|%s", tp::engine::catalogue_text(tp::engine::kMsgTextFilesFilter),
                            wxDocumentEx::Filter());
}
