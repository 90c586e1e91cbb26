/*
 * Runs the one-line command prompt. Setup finds the folder label and the command field and
 * installs the prompt's own keys, and Enter, the button or the accelerator all lead to Execute.
 * Execute parses the text and hands it to Run, which picks a built-in, a folder or location opened
 * through the host, or a program started by the launcher. Only a Done outcome puts the text into
 * the history. Built-ins that act elsewhere are queued as menu commands to the top-level window,
 * and Open and Location are reached only when a host is set.
 */
#include "app/prompt.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <vector>

#include "app/favorites.h"
#include "panes/launcher_shell.h"
#include "app/pane_host.h"
#include "app/prompt_combo_box.h"
#include "app/prompt_dir_static_text.h"
#include "app/engine/prompt_words.h"
#include "resources/xrc.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "panes/typing_keys.h"
#include "platform/desktop_apps.h"
#include "platform/user_folders.h"

using tp::app::command_id;
using tp::engine::PromptBuiltin;

wxIMPLEMENT_DYNAMIC_CLASS(CPrompt, wxPanel);

// The dynamic_cast gives null when the resource is missing or is not a CPrompt, and Setup is then
// skipped.
CPrompt* CPrompt::Load(wxWindow* parent, CPaneHost* host) {
    auto* prompt = dynamic_cast<CPrompt*>(wxXmlResource::Get()->LoadPanel(parent, "prompt"));
    if (prompt) prompt->Setup(host);
    return prompt;
}

void CPrompt::Setup(CPaneHost* host) {
    host_ = host;
    dir_ = tp::app::find_control<wxDirStaticText>(this, "dir");
    command_ = tp::app::find_control<CPromptComboBox>(this, "command");
    // The prompt's own keys come before the frame's: Enter runs the text instead of opening the
    // pane's focused item, F10 and Alt+F8 keep their meaning while the field has the focus.
    wxAcceleratorEntry keys[] = {{wxACCEL_NORMAL, WXK_RETURN, wxID_OK},
                                 {wxACCEL_NORMAL, WXK_NUMPAD_ENTER, wxID_OK},
                                 {wxACCEL_ALT, WXK_F8, command_id("cmd_history")},
                                 {wxACCEL_NORMAL, WXK_F10, wxID_EXIT}};
    // Enter and numpad Enter both map to wxID_OK, so the menu binding below catches the
    // accelerator and the button binding catches a click.
    SetAcceleratorTable(wxAcceleratorTable(WXSIZEOF(keys), keys));
    Bind(wxEVT_MENU, &CPrompt::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CPrompt::OnOk, this, wxID_OK);
    Bind(wxEVT_UPDATE_UI, &CPrompt::OnUpdateOk, this, wxID_OK);
    Bind(wxEVT_MENU, &CPrompt::OnHistory, this, command_id("cmd_history"));
    if (command_) {
        // The text chords too: Ctrl+A selects the line, not every file (the next Enter would run a
        // file name), and the clipboard keys copy text, not files.
        tp::panes::keep_typing_keys(command_, true);
        command_->Bind(wxEVT_TEXT_ENTER, &CPrompt::OnOk, this);
        command_->Bind(wxEVT_KEY_DOWN, &CPrompt::OnKeyDown, this);
    }
}

void CPrompt::SetFolder(const wxString& folder) {
    if (dir_) dir_->SetFolder(folder);
    Layout();
}

void CPrompt::InsertText(const wxString& text) {
    // With no field or nothing to insert, the value is not rewritten.
    if (!command_ || text.empty()) return;
    const tp::engine::InsertResult r =
        tp::engine::insert_text(command_->GetValue(), command_->GetCaret(), text);
    command_->ChangeValue(r.text);
    command_->SetCaret(r.caret);
}

void CPrompt::InsertFocused() {
    if (!host_) return;
    const wxString name = host_->HostFocusedName();
    // With no focused name, the active pane's folder is inserted instead, quoted by quote_word.
    InsertText(tp::engine::quote_word(name.empty() ? host_->HostPaneFolder(true) : name));
}

void CPrompt::ShowHistory() {
    if (!command_) return;
    command_->SetFocus();
    // The field gets the focus even when the list is empty and there is nothing to pop up.
    if (command_->GetCount() > 0) command_->Popup();
}

bool CPrompt::Execute() {
    if (!command_) return false;
    const tp::engine::PromptCommand command = tp::engine::parse_prompt(command_->GetValue());
    const Outcome outcome = Run(command);
    // Failed shows the message and Refused does not, because the pane has already reported it;
    // both keep the text and put the focus back in the field.
    if (outcome != Outcome::Done) {
        if (outcome == Outcome::Failed)
            wxMessageBox(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgFailedToRun), command.text),
                         tp::engine::kAppName, wxOK | wxICON_ERROR, this);
        command_->SetFocus();
        return false;
    }
    // Only non-empty text joins the history, and SetHistory also empties the field.
    if (!command.text.empty()) history_.add(command.text);
    command_->SetHistory(history_.items());
    return true;
}

CPrompt::Outcome CPrompt::Run(const tp::engine::PromptCommand& command) {
    // Empty text opens the start folder with the desktop's default application; a non-zero result
    // counts as a failure.
    if (command.text.empty())
        return tp::platform::open_with_default_application(tp::app::start_folder().utf8_string()) == 0
                   ? Outcome::Done
                   : Outcome::Failed;
    switch (command.builtin) {
    case PromptBuiltin::ChDir:
        // cd with no argument fails instead of going home; resolve_cd gets the active folder and
        // the home folder to resolve against.
        if (command.argument.empty() || !host_) return Outcome::Failed;
        return Open(tp::engine::resolve_cd(host_->HostPaneFolder(true), command.argument,
                                           wxString::FromUTF8(tp::platform::home_folder())));
    case PromptBuiltin::MkDir:
        // These built-ins are queued to the frame and count as Done at once, whatever the command
        // does later.
        Send(command_id("mkdir"));
        return Outcome::Done;
    case PromptBuiltin::Label:
        Send(command_id("disk_label"));
        return Outcome::Done;
    case PromptBuiltin::Exit:
        Send(wxID_EXIT);
        return Outcome::Done;
    case PromptBuiltin::ClrScr:
        // clrscr has nothing to clear here and simply succeeds.
        return Outcome::Done;
    case PromptBuiltin::None:
        break;
    }
    if (host_) {
        // A text that names a folder opens it instead of running it, so a program named like a
        // folder under the active one is not started.
        if (std::optional<wxString> folder = Location(command.text)) return Open(*folder);
    }
    const tp::engine::ProgramText program = tp::engine::split_program(command.text);
    tp::engine::LaunchRequest request;
    request.program = program.program;
    request.arguments = program.arguments;
    if (host_) {
        // The working folder is set only when the active pane is on the local disk; otherwise it
        // stays as the request was built.
        if (host_->HostPaneOnDisk(true)) request.folder = host_->HostPaneFolder(true);
        request.folders = host_->HostLocalFolders();
    }
    return tp::app::launch(request, this) ? Outcome::Done : Outcome::Failed;
}

CPrompt::Outcome CPrompt::Open(const wxString& folder) {
    return host_->HostOpenFolder(folder) ? Outcome::Done : Outcome::Refused;
}

std::optional<wxString> CPrompt::Location(const wxString& text) const {
    // First tries the text as a path relative to the active folder, only for a local pane and only
    // when that path is an existing folder.
    if (host_->HostPaneOnDisk(true)) {
        const wxString folder = tp::engine::resolve_cd(host_->HostPaneFolder(true), tp::engine::unquote(text),
                                                       wxString::FromUTF8(tp::platform::home_folder()));
        if (tp::platform::is_folder(folder.utf8_string())) return folder;
    }
    // Without a colon there is no NAME:rest location to resolve.
    if (!text.Contains(":")) return std::nullopt;
    return tp::engine::resolve_location(text, [](const wxString& name) -> std::optional<wxString> {
        // An environment variable wins over a favourite's alias of the same name.
        wxString value;
        if (wxGetEnv(name, &value)) return value;
        if (CFavorites* favorites = CFavorites::Get()) return favorites->FolderOfAlias(name);
        return std::nullopt;
    });
}

void CPrompt::Send(int command) {
    wxWindow* top = wxGetTopLevelParent(this);
    // wxQueueEvent posts the event instead of handling it, so the command runs after Execute
    // returns; without a top-level parent it goes to the prompt's own handler.
    wxQueueEvent(top ? top->GetEventHandler() : GetEventHandler(), new wxCommandEvent(wxEVT_MENU, command));
}

void CPrompt::OnOk(wxCommandEvent&) {
    Execute();
}

void CPrompt::OnUpdateOk(wxUpdateUIEvent& event) {
    event.Enable(command_ && !command_->GetValue().empty());
}

void CPrompt::OnHistory(wxCommandEvent&) {
    ShowHistory();
}

void CPrompt::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Ctrl+Z uses the field's own undo list.
    if (key == 'Z' && event.GetModifiers() == wxMOD_CONTROL) {
        command_->Undo();
        return;
    }
    if (key == WXK_ESCAPE && !event.HasAnyModifiers()) {
        // The first Escape clears the text, and a second one on the empty field returns to the
        // pane.
        if (!command_->GetValue().empty())
            command_->ChangeValue(wxString());
        else if (host_)
            host_->HostFocusPane();
        return;
    }
    // Shift+Tab also returns to the pane, while Tab with Ctrl or Alt is passed on by Skip.
    if (key == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
        if (host_) host_->HostFocusPane();
        return;
    }
    event.Skip();
}
