// The pane in the toolkit's document/view framework: PaneDocTemplate (document type "Pane", view
// type "pane view", extension "pane", filter "*.pane" as "Pane Files"), PaneDoc and PaneView.
// Every pane has one document with one view; the view becomes the document manager's current
// view while its pane is active, so that wxID_PRINT and wxID_PREVIEW print the pane's full list.
// The documents are not in the manager's list: closing all documents leaves the panes alone.
// User-interface thread only.
#pragma once

#include <wx/docview.h>

class CPane;

class PaneDoc : public wxDocument {
  public:
    PaneDoc() = default;
    explicit PaneDoc(CPane* pane) : pane_(pane) {}
    // The toolkit's destructor asks the template for the manager, and the template may be gone.
    ~PaneDoc() override { SetDocumentTemplate(nullptr); }
    CPane* GetPane() const { return pane_; }
    // Nothing to save: a pane is never modified as a document.
    bool IsModified() const override { return false; }
    // The pane owns its document and view, and they go with the pane: the document manager never
    // closes them (its Close command would leave the pane with a view that is gone).
    bool Close() override { return false; }
    // Document commands (Save, Save As, Revert) act on viewer documents only: a pane has no file
    // to write, and the manager's Save As would write an empty one.
    bool Save() override { return false; }
    bool SaveAs() override { return false; }
    bool Revert() override { return false; }
    // The program's manager, not the template's: a main frame that closes clears the manager's
    // templates while its panes, and so their documents, still exist.
    wxDocManager* GetDocumentManager() const override { return wxDocManager::GetDocumentManager(); }

  private:
    CPane* pane_ = nullptr;
    wxDECLARE_DYNAMIC_CLASS(PaneDoc);
};

class PaneView : public wxView {
  public:
    PaneView() = default;
    explicit PaneView(CPane* pane) : pane_(pane) {}
    CPane* GetPane() const { return pane_; }
    void OnDraw(wxDC*) override {}
    // The pane's full list: its column headings and the texts of every row, page after page.
    wxPrintout* OnCreatePrintout() override;

  private:
    CPane* pane_ = nullptr;
    wxDECLARE_DYNAMIC_CLASS(PaneView);
};

class PaneDocTemplate : public wxDocTemplate {
  public:
    explicit PaneDocTemplate(wxDocManager* manager);
    // The template registered with `manager`, made on first use (null without a manager).
    static PaneDocTemplate* Get(wxDocManager* manager);
    // A document with its view for a pane; the document goes with its last view.
    PaneView* CreatePaneView(CPane* pane);
};
