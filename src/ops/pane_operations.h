// CPaneOperations: the file operations of a pane, bound on the pane itself (the stage that owns
// them): copy (file_copy, F5), rename/move (file_renmov, F6), delete (wxID_CLEAR, F8), the Trash
// (wxID_UNDO), the clipboard (wxID_CUT, wxID_COPY, wxID_PASTE), rename in place (rename, F2), new
// folder (mkdir, F7), new text file (mkfile_text, int_mkfile_text), touch, change_case,
// change_len, mkfile_zero, mkfile_bak, mkfile_bin2c, base64_to, base64_from, checksum_crc,
// checksum_md, properties (wxID_PROPERTIES) and the disk label (disk_label); and drag and drop on
// the pane's views: a copy-only drag of the selection's paths, and a drop that pastes as copy.
//
// The panes' window creates one for each pane (Attach) and hands it to the pane to keep. Clipboard lists are the
// desktop's formats (text/uri-list, x-special/gnome-copied-files with "cut" or "copy", KDE's
// cut selection): the desktop's file managers paste what a pane cut or copied, and a pane pastes
// what they cut (as a move) or copied. User-interface thread only.
#pragma once

#include <wx/event.h>

#include <cstdint>
#include <string>
#include <vector>

class CPane;
class wxWindow;

class CPaneOperations : public wxEvtHandler {
  public:
    // Binds the commands on `pane` and sets up drag and drop on its views.
    static CPaneOperations* Attach(CPane* pane);

    // The program-wide cut marker (0: nothing cut).
    static uint64_t& CutMarker();
    // Puts `paths` on the clipboard; false when the clipboard could not be opened.
    static bool PutFilesOnClipboard(const std::vector<std::string>& paths, bool cut);
    // Reads a file list from the clipboard; `cut` tells whether it was cut here or elsewhere.
    static bool FilesFromClipboard(std::vector<std::string>* paths, bool* cut);
    // Drops `paths` on the pane: paste as copy into its folder.
    bool DropFiles(const std::vector<std::string>& paths);

  private:
    explicit CPaneOperations(CPane* pane);
    void Bind();
    std::vector<std::string> SelectedPaths() const;
    bool LocalDisk() const;
    void Report(int catalogue_id, const wxString& name, int error) const;
    void Done(const std::string& focus = {});

    void OnTransfer(wxCommandEvent& event);
    void OnTrash(wxCommandEvent& event);
    void OnClipboard(wxCommandEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnDragStart(wxWindow* view);
    void OnRename(wxCommandEvent& event);
    void OnMkdir(wxCommandEvent& event);
    void OnTextFile(wxCommandEvent& event);
    void OnTouch(wxCommandEvent& event);
    void OnCase(wxCommandEvent& event);
    void OnLength(wxCommandEvent& event);
    void OnZeroFile(wxCommandEvent& event);
    void OnConvert(wxCommandEvent& event);
    void OnChecksum(wxCommandEvent& event);
    void OnProperties(wxCommandEvent& event);
    void OnLabel(wxCommandEvent& event);
    void OnUpdateLocation(wxUpdateUIEvent& event);
    void OnUpdateWritable(wxUpdateUIEvent& event);

    CPane* pane_;
};
