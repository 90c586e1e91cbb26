// CPrompt: the one-line command prompt under the panes (resource "prompt"): the label "dir" with
// the active pane's folder (wxDirStaticText), the command field "command" (CPromptComboBox) with
// the history of this run, and the button wxID_OK (enabled while there is text).
//
// Enter (or the button) executes the text: the built-ins cd/chdir, md/mkdir, label, clrscr and
// exit; a folder, or a location written "NAME:rest" (an environment variable or a favourite's
// alias), opens in the active pane; anything else starts through the launcher in the active pane's
// folder. A failure shows "Failed to run %s" and leaves the text; so does a folder the pane could
// not open (the pane has said why). Escape clears the text, and on
// an empty text gives the focus back to the pane; Tab gives it back at once. The prompt's own keys
// are Enter (wxID_OK), Alt+F8 (cmd_history) and F10 (wxID_EXIT); other keys reach the frame's
// table. User-interface thread only.
#pragma once

#include <wx/accel.h>
#include <wx/panel.h>

#include <optional>

#include "app/engine/prompt_history.h"
#include "app/engine/prompt_parser.h"

class CPaneHost;
class CPromptComboBox;
class wxDirStaticText;

class CPrompt : public wxPanel {
  public:
    CPrompt() = default; // made by the resources; Setup() follows

    // Loads "prompt" into `parent` and sets it up for `host` (which outlives it). Null when the
    // resources lack it.
    static CPrompt* Load(wxWindow* parent, CPaneHost* host);
    void Setup(CPaneHost* host);

    // Shows the active pane's folder (each pane calls it when it becomes active or changes folder).
    void SetFolder(const wxString& folder);
    // Inserts `text` at the field's caret with the blank rules of prompt_parser.h.
    void InsertText(const wxString& text);
    // wxID_APPLY: inserts the active pane's focused name, or its folder on the parent entry or
    // with nothing focused, as one word (quoted when it holds a blank).
    void InsertFocused();
    // cmd_history: focuses the field and opens its list.
    void ShowHistory();
    // Runs the typed text; true on success (the text then joins the history and is cleared).
    bool Execute();

    CPromptComboBox* Command() const { return command_; }
    const tp::engine::CPromptHistory& History() const { return history_; }

  private:
    // Done; Failed (the prompt reports it); Refused: the pane could not open the folder and has
    // told the user why, the text stays for mending.
    enum class Outcome { Done, Failed, Refused };
    Outcome Run(const tp::engine::PromptCommand& command);
    Outcome Open(const wxString& folder);
    // The folder a text that names one leads to: an existing folder, or a location with a colon.
    std::optional<wxString> Location(const wxString& text) const;
    void Send(int command);
    void OnOk(wxCommandEvent&);
    void OnUpdateOk(wxUpdateUIEvent& event);
    void OnHistory(wxCommandEvent&);
    void OnKeyDown(wxKeyEvent& event);

    CPaneHost* host_ = nullptr;
    wxDirStaticText* dir_ = nullptr;
    CPromptComboBox* command_ = nullptr;
    tp::engine::CPromptHistory history_;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CPrompt);
};
