// CPaneArchiveCommands: compress (file_compress, Alt+F5) and decompress (file_decompress, Alt+F9)
// of a pane's selection, bound on the pane. The target is the other pane's folder (the pane's own
// without one). They run through the operation runner (busy marking, rereads, the cleared
// selection and the time taken); after a compress the other pane's cursor goes to the new
// archive's name.
//
// The panes' window creates one for each pane (Attach) and hands it to the pane to keep. The
// compress options live for the program's run. User-interface thread only.
#pragma once

#include <wx/event.h>

class CPane;

class CPaneArchiveCommands : public wxEvtHandler {
  public:
    static CPaneArchiveCommands* Attach(CPane* pane);

  private:
    explicit CPaneArchiveCommands(CPane* pane) : pane_(pane) {}
    void OnCompress(wxCommandEvent& event);
    void OnDecompress(wxCommandEvent& event);
    void OnUpdate(wxUpdateUIEvent& event);
    CPane* Target() const;

    CPane* pane_;
};
