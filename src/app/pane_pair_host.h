// CPanePairHost: CPaneHost over the two CPanes of a panes' window, and the link between them and
// the window's prompt. The panes' window creates one after its panes, creates the prompt through
// CreatePrompt() and puts it into its layout; from then on:
//   - the pane that became active (wxEVT_PANE_ACTIVATED) makes this host the active one and shows
//     its folder in the prompt, and so does a folder change of the active pane;
//   - the panes' wxID_APPLY (Ctrl+Enter) inserts the focused name into the prompt;
//   - the favourites, the user menu and the prompt open folders in the active pane.
// The window, the panes and the prompt outlive the host (the window owns the host and destroys it
// before its children). User-interface thread only.
#pragma once

#include "app/pane_host.h"

class CPane;
class wxCommandEvent;

// Binds the commands of the folders above the panes on `pane` (the file operations, compress and
// decompress) and hands their handlers to the pane to keep. A panes' window calls it once for each
// pane it creates, before it links the panes.
void attach_pane_commands(CPane* pane);

// The name of `pane`'s focused item for the prompt and the user menu; "" on the parent entry or
// with nothing focused.
wxString focused_item_name(const CPane* pane);

class CPanePairHost : public CPaneHost {
  public:
    CPanePairHost(wxWindow* window, CPane* left, CPane* right);
    ~CPanePairHost() override;
    CPanePairHost(const CPanePairHost&) = delete;
    CPanePairHost& operator=(const CPanePairHost&) = delete;

    // Loads the prompt ("prompt" resource) into `parent` and connects it; null when the resources
    // lack it.
    CPrompt* CreatePrompt(wxWindow* parent);

    // The active pane: the one that was activated last (the left one before either was).
    CPane* ActivePane() const;

    wxString HostPaneFolder(bool active) const override;
    bool HostPaneOnDisk(bool active) const override;
    bool HostOpenFolder(const wxString& path) override;
    wxString HostFocusedName() const override;
    void HostFocusPane() override;
    CPrompt* HostPrompt() override { return prompt_; }
    wxWindow* HostWindow() override { return window_; }

  private:
    CPane* Pane(bool active) const;
    void ShowFolder();
    void OnActivated(wxCommandEvent& event);
    void OnFolderChanged(wxCommandEvent& event);

    wxWindow* window_;
    CPane* panes_[2];
    CPrompt* prompt_ = nullptr;
};
