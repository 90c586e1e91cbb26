// CPaneHost: what the prompt, the favourites and the user menu need of a pane pair: the folders of
// its active and other pane, opening a folder in the active pane, its focused item, giving it the
// focus back, and its prompt. The panes' window implements it; the pair whose pane was active
// last is the active host, which the application-level commands (favourites, user menu, history,
// inserting names into the prompt) act on. User-interface thread only.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include <vector>

class CPrompt;

class CPaneHost {
  public:
    virtual ~CPaneHost();

    // The folder the active (or the other) pane shows; "" without one.
    virtual wxString HostPaneFolder(bool active) const = 0;
    // Whether that folder lies on the local disk (not in a container, not on FTP).
    virtual bool HostPaneOnDisk(bool active) const = 0;
    // Opens `path` in the active pane; false when that failed (the pane has told the user why).
    virtual bool HostOpenFolder(const wxString& path) = 0;
    // The name of the active pane's focused item; "" on the parent entry or with nothing focused.
    virtual wxString HostFocusedName() const = 0;
    // Gives the focus back to the active pane.
    virtual void HostFocusPane() = 0;
    // The prompt of the pair, or null.
    virtual CPrompt* HostPrompt() = 0;
    // The window dialogs of the pair are shown over.
    virtual wxWindow* HostWindow() = 0;

    // The pane pair's local folders for the launcher: the other pane's first, the active pane's
    // last, each only when it lies on the local disk.
    std::vector<wxString> HostLocalFolders() const;

    // The active host (null when there is none); a host stops being active when it is destroyed.
    static CPaneHost* Active();
    static void SetActive(CPaneHost* host);
};
