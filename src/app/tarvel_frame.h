// CTarvelFrame: what both main-frame kinds share: the command route with the frame's menu
// handler, the accelerators, the icon, the window rectangle and its state (restored clamped to
// the display's work area, 90 per cent of it centred when none is stored; "WndPos/Twinpane"),
// the status bar, stay-on-top, F10, the tray (the tray question on minimise and close), Esc
// closes and minimise-on-focus-loss.
//
// The tray question (message, option): with a tray icon the answer is the tray; with the
// "Confirm/EnableTray" flag off the option decides; otherwise a question box with Yes, No and
// Cancel (Yes the default when the option is set) and a check box "Always show this dialog",
// whose state after Yes or No becomes the flag; Yes stores 1 in the option, No 0. Where the
// desktop has no tray, going there minimises instead.
#pragma once

#include <wx/frame.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "engine/command_table.h"

class CCommandRouter;
class CStatusBar;
class CTarvelMenuHandler_Frame;
class CTwoPanes;
class CUnbuiltCommands;
class CViewerPanel;
namespace tp::engine {
class CSettingsStore;
}

class CTarvelFrame {
  public:
    enum class TrayAnswer { Tray, NoTray, Cancel };
    // Shows the tray question; answers wxID_YES, wxID_NO or wxID_CANCEL and leaves the check box's
    // state in `ask_again`. Tests put their own in its place.
    using TrayAsker =
        std::function<int(wxWindow* parent, const wxString& message, bool default_yes, bool& ask_again)>;
    static TrayAsker& Asker();

    explicit CTarvelFrame(wxFrame* frame);
    virtual ~CTarvelFrame();
    CTarvelFrame(const CTarvelFrame&) = delete;
    CTarvelFrame& operator=(const CTarvelFrame&) = delete;

    wxFrame* Frame() const { return frame_; }
    CCommandRouter& Router() { return *router_; }
    CStatusBar* StatusBar() const { return status_bar_; }
    const std::vector<tp::engine::AccelEntry>& Accelerators() const { return accelerators_; }

    // Writes the window state ("WndPos/Twinpane", "EnableStatusbar") and the pair's layout.
    void SaveState(tp::engine::CSettingsStore& store);
    // Places the window from "WndPos/Twinpane" (or the default) and applies the stored state
    // (minimised, maximised; full screen only when `full_screen` is allowed).
    void RestoreState(tp::engine::CSettingsStore& store, bool full_screen);

    // A folder or file named on the command line (a path, relative to the working folder, or a
    // "file:" address): the active pane opens a folder as it is, an archive or disk image as a
    // folder, another file's folder with the cursor on the file. False when there is no pane or it
    // could not open it (the pane has said why).
    bool OpenGiven(const wxString& given);

    // The viewer panel of the active pane pair (null without one).
    CViewerPanel* ActiveViewerPanel();

    TrayAnswer AskTray(int message, bool& option);
    // Creates the tray icon and hides the frame there (minimises where there is no tray).
    void GoToTray();
    // The minimise command (`wxID_ICONIZE_FRAME`): the tray question, then the tray or a minimise.
    void Minimise();

  protected:
    // Frame set-up; the pair (the single-document frame's own) is set up in between.
    void SetupFrame(bool close_instead_of_exit, CTwoPanes* pair);
    // The pair whose layout is saved and whose active pane takes the frame's folder commands.
    virtual CTwoPanes* ActivePair() = 0;
    // The window that `wxID_CLOSE` (Ctrl+W where it closes a window) closes now: a viewer's
    // window, never one that holds panes; null when there is none (the command is disabled).
    virtual wxWindow* ClosableChild() { return nullptr; }

  private:
    void OnClose(wxCloseEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnGeometry(wxEvent& event);
    void OnIconizeCommand(wxCommandEvent&);
    void OnWindowTwinpane(wxCommandEvent&);
    void OnCloseCommand(wxCommandEvent&);
    void OnUpdateCloseCommand(wxUpdateUIEvent&);

    wxFrame* frame_;
    CCommandRouter* router_ = nullptr;
    std::unique_ptr<CTarvelMenuHandler_Frame> menu_handler_;
    std::unique_ptr<CUnbuiltCommands> unbuilt_;
    CStatusBar* status_bar_ = nullptr;
    std::vector<tp::engine::AccelEntry> accelerators_;
    wxRect normal_rect_;
    bool maximise_pending_ = false; // a stored maximised state given to the window manager
    bool was_maximised_ = false;
    std::chrono::steady_clock::time_point maximise_requested_;
    bool minimising_ = false; // our own minimise: no question for it
};
