/*
 * Keeps a table of openers indexed by viewer kind, filled by register_opener, and sends each way
 * of opening a file through it. open_in_panel collects candidates from the viewer registry and
 * lets the user pick one when there are several. It then either starts the configured external
 * text editor on a local copy, or calls the chosen kind's opener and attaches the window it
 * returns to the panel. The other entry points build an OpenRequest themselves: edit_in_panel and
 * show_text_in_panel go straight to the text viewer, open_kind_in_panel reopens the stream through
 * request.reopen, and open_path_in_panel starts from a path. Registration has to run before any
 * open, because a kind with an empty opener fails.
 */
#include "viewers/viewer_open.h"

#include <wx/choicdlg.h>
#include <wx/dir.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/wfstream.h>

#include <array>

#include "app/engine/launcher.h"
#include "engine/app_context.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "fs/dp_file_system.h"
#include "fs/host.h"
#include "fs/path_rules.h"
#include "panes/launcher_shell.h"
#include "panes/pane.h"
#include "panes/viewer_hooks.h"
#include "viewers/engine/text_codec.h"
#include "viewers/text_window.h"
#include "viewers/viewer_panel.h"

namespace tp::viewers {

namespace {

// A function-local static, so the table exists on first use whatever the order of static
// initialisation. Slots are indexed by static_cast<int>(ViewerKind) and stay empty (false) until
// register_opener fills them.
std::array<ViewerOpener, kViewerKindCount>& openers() {
    static std::array<ViewerOpener, kViewerKindCount> table;
    return table;
}

// A file that is not on the local disk is copied for an external program into `folder` of the
// temporary folder; answers the path to give the program ("" on failure).
wxString local_copy(OpenRequest& request, const wxString& folder) {
    // A file already on the local disk is handed to the program as it is, and nothing is copied.
    if (!request.local_path.empty()) return request.local_path;
    const wxString dir = tp::engine::context().temp_folder() + "/" + folder;
    // The folder and its parents are created, with mode 0700, only when it is missing; if that
    // fails the answer is "".
    if (!wxDirExists(dir) && !wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL)) return {};
    // Only the final name component of the title is kept, so a title that contains folders still
    // lands directly in `dir`.
    const wxString target = dir + "/" + wxFileName(request.title).GetFullName();
    wxFileOutputStream out(target);
    if (!out.IsOk()) return {};
    // Reset clears an earlier end-of-stream or error state, so the seek back to byte 0 and the
    // full copy work even after the stream has been read.
    request.stream->Reset();
    request.stream->SeekI(0);
    out.Write(*request.stream);
    // A failed close or a read error on the source counts as failure; reaching the end of the
    // source is normal.
    if (!out.Close() || request.stream->GetLastError() == wxSTREAM_READ_ERROR) return {};
    return target;
}

// The candidate is ignored, so this serves both the registry and edit_in_panel. No window is made
// (null) when the user declines the UTF-16 conversion or Load fails.
wxViewerWindow* open_text(wxWindow* parent, OpenRequest& request, ViewerCandidate&) {
    auto doc = std::make_unique<TextDoc>();
    bool convert = false;
    {
        // The mark first: a UTF-16 text is converted only when the user says so.
        char mark[2] = {0, 0};
        request.stream->Reset();
        request.stream->SeekI(0);
        request.stream->Read(mark, 2);
        // The LastRead check means an empty or one-byte file never counts as UTF-16.
        if (request.stream->LastRead() == 2 && has_utf16_mark(std::string(mark, 2))) {
            if (wxMessageBox(_("Unicode text file. Convert to Ansi text?"), tp::engine::kAppName,
                             wxOK | wxCANCEL | wxICON_QUESTION, parent) != wxOK)
                return nullptr;
            convert = true;
        }
        // Rewound again, so Load reads the whole file with the mark included.
        request.stream->Reset();
        request.stream->SeekI(0);
    }
    if (!doc->Load(*request.stream, convert)) return nullptr;
    doc->SetTitle(request.title);
    doc->SetFilename(request.path, false);
    doc->SetLocalPath(request.local_path);
    // Only a local file gets a save folder; elsewhere Save As starts without one.
    if (!request.local_path.empty()) doc->SetSaveFolder(wxFileName(request.local_path).GetPath());
    doc->SetReopen(request.reopen);
    // Only Writable gives an editable window: ReadOnly and Keep both open read-only here.
    return new TextWindow(parent, std::move(doc), request.access != Access::Writable);
}

// "Which viewer?": the index chosen, or -1.
int choose(wxWindow* parent, const CandidateList& list) {
    // A single candidate is taken without asking, so the dialog appears only for two or more.
    if (list.items.size() == 1) return 0;
    if (list.items.empty()) return -1;
    wxArrayString lines;
    for (const ViewerCandidate& c : list.items) lines.Add(c.choice_line());
    wxSingleChoiceDialog dialog(parent, tp::engine::catalogue_text(tp::engine::kMsgWhichViewer), tp::engine::kAppName, lines);
    dialog.SetSize(200, 150);
    dialog.Centre();
    // -1 covers both an empty list and a cancelled dialog; open_in_panel tells them apart by
    // checking the list again.
    return dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
}

} // namespace

void register_opener(ViewerKind kind, ViewerOpener opener) {
    // The registry's flag for the kind follows whether the opener is non-empty, so registering an
    // empty function records false for it.
    viewer_registry().set_viewer(kind, static_cast<bool>(opener));
    openers()[static_cast<int>(kind)] = std::move(opener);
}

bool has_opener(ViewerKind kind) { return static_cast<bool>(openers()[static_cast<int>(kind)]); }

void register_builtin_viewers() {
    register_opener(ViewerKind::Text, open_text);
    tp::panes::ViewerHooks& hooks = tp::panes::viewer_hooks();
    // Pane code reaches the viewers through these hooks; show_text looks up the viewer panel near
    // the given window, and that may be null, which show_text_in_panel answers with false.
    hooks.show_text = [](wxWindow* near, const wxString& text, const wxString& title, const wxString& folder, bool writable) {
        return show_text_in_panel(CViewerPanel::ForWindow(near), text, title, folder, writable);
    };
    hooks.edit_file = [](CPane* pane, const std::string& name) { return edit_in_panel(pane, name); };
}

OpenResult open_in_panel(CViewerPanel* panel, OpenRequest request, bool internal_only, OpenMode mode) {
    // A null panel or a missing or bad stream fails before any candidate is collected.
    if (!panel || !request.stream || !request.stream->IsOk()) return OpenResult::Failed;
    CandidateRequest c;
    c.stream = request.stream.get();
    c.path = request.path;
    c.local_path = request.local_path;
    c.size = request.size;
    c.selected_count = request.selected_count;
    c.internal_only = internal_only;
    c.mode = mode;
    CandidateList list = viewer_registry().collect(c, tp::engine::context().options());
    const int chosen = choose(panel, list);
    // Failed when nothing was offered, Cancelled when the user closed the choice dialog.
    if (chosen < 0) return list.items.empty() ? OpenResult::Failed : OpenResult::Cancelled;
    ViewerCandidate& candidate = list.items[static_cast<size_t>(chosen)];
    const ViewerOpener& opener = openers()[static_cast<int>(candidate.kind)];
    if (!opener) return OpenResult::Failed;
    if (candidate.external && candidate.kind == ViewerKind::Text) {
        // The configured "Text editor" starts on the file (a copy of one that is not on the local
        // disk); no window of ours shows it, and it counts as done once it started.
        const wxString file = local_copy(request, "ExtEditor");
        if (file.empty()) return OpenResult::Failed;
        const tp::engine::ToolOption& tool = tp::engine::context().options().tools[1];
        // The launch result alone decides Opened or Failed; the request's stream goes to no
        // window.
        return tp::app::launch(tp::engine::tool_request(tool, file, {}), panel) ? OpenResult::Opened : OpenResult::Failed;
    }
    // Copied before the opener runs, because the opener takes the request by reference and may
    // change or empty it.
    const wxString local = request.local_path;
    wxViewerWindow* viewer = opener(panel, request, candidate);
    if (!viewer) return OpenResult::Failed;
    // False means the current viewer's document refused to close; Attach has already destroyed the
    // new window, so this is Cancelled, not Failed.
    if (!panel->Attach(viewer)) return OpenResult::Cancelled;
    // A file of the local disk joins the recent files.
    if (wxDocManager* manager = wxDocManager::GetDocumentManager(); manager && !local.empty())
        manager->AddFileToHistory(local);
    return OpenResult::Opened;
}

bool show_text_in_panel(CViewerPanel* panel, const wxString& text, const wxString& title, const wxString& save_folder,
                        bool writable) {
    // The text has no file or local path, so the document only knows its title and save folder.
    if (!panel) return false;
    auto doc = std::make_unique<TextDoc>();
    doc->SetText(text);
    doc->SetTitle(title);
    doc->SetSaveFolder(save_folder);
    return panel->Attach(new TextWindow(panel, std::move(doc), !writable));
}

bool open_kind_in_panel(CViewerPanel* panel, ViewerKind kind, OpenRequest request) {
    const ViewerOpener& opener = openers()[static_cast<int>(kind)];
    // Without a reopen function nothing can be shown again, so the request's old stream is never
    // used.
    if (!panel || !opener || !request.reopen) return false;
    request.stream = request.reopen();
    if (!request.stream || !request.stream->IsOk()) return false;
    const wxFileOffset length = request.stream->GetLength();
    // GetLength gives wxInvalidOffset (-1) when the length is unknown; that case and an empty file
    // both become size 0.
    request.size = length > 0 ? static_cast<uint64_t>(length) : 0;
    // The candidate is built by hand: no registry lookup and no choice dialog.
    ViewerCandidate candidate;
    candidate.kind = kind;
    candidate.name = kind_display_name(kind);
    wxViewerWindow* viewer = opener(panel, request, candidate);
    return viewer && panel->Attach(viewer);
}

bool edit_in_panel(CPane* pane, const std::string& name) {
    CViewerPanel* panel = CViewerPanel::ForWindow(pane);
    if (!panel) return false;
    OpenRequest request;
    // A new document is opened straight in the text viewer, writable, with no candidate list; the
    // UTF-16 question can still cancel it.
    request.stream = std::make_unique<CFSInputStream>(pane->GetLocation().open_file(name, tp::fs::kOpenRead));
    if (!request.stream->IsOk()) return false;
    const wxString folder = pane->GetPath();
    request.path = folder + "/" + wxString::FromUTF8(name);
    tp::fs::FSDriver* d = pane->GetLocation().driver();
    // Only a file on a host driver gets a local path; on other drivers it stays "".
    if (d && tp::fs::is_host(d))
        request.local_path = wxString::FromUTF8(tp::fs::host_local_path(d, tp::fs::join_path(pane->GetLocation().folder(), name, '/')));
    request.title = wxString::FromUTF8(name);
    request.access = Access::Writable;
    // The lambda keeps the raw pane pointer, so the pane has to outlive any Revert of this
    // document.
    request.reopen = [pane, name]() -> std::unique_ptr<CFSInputStream> {
        return std::make_unique<CFSInputStream>(pane->GetLocation().open_file(name, tp::fs::kOpenRead));
    };
    ViewerCandidate text;
    text.kind = ViewerKind::Text;
    wxViewerWindow* viewer = open_text(panel, request, text);
    return viewer && panel->Attach(viewer);
}

bool open_path_in_panel(CViewerPanel* panel, const wxString& path) {
    tp::fs::FSRoot& root = tp::engine::context().fs_root();
    const wxFileName name(path);
    const std::string folder = name.GetPath().utf8_string(), file = name.GetFullName().utf8_string();
    // Each call opens the folder afresh from the root; when that fails the stream is built around
    // null, and the IsOk check below turns that into Failed.
    auto reopen = [&root, folder, file]() -> std::unique_ptr<CFSInputStream> {
        tp::fs::CDPFileSystem location;
        return std::make_unique<CFSInputStream>(location.open(&root, folder) ? location.open_file(file, tp::fs::kOpenRead)
                                                                              : nullptr);
    };
    OpenRequest request;
    request.stream = reopen();
    OpenResult result = OpenResult::Failed;
    if (request.stream->IsOk()) {
        const wxFileOffset length = request.stream->GetLength();
        request.size = length > 0 ? static_cast<uint64_t>(length) : 0;
        request.path = request.local_path = path;
        request.title = name.GetFullName();
        // Keep reaches open_text as not Writable, so a text opened this way is read-only.
        request.access = Access::Keep;
        request.reopen = reopen;
        result = open_in_panel(panel, std::move(request), false, OpenMode::View);
    }
    // Only Failed is reported; a cancelled choice or a refused close stays silent.
    if (result == OpenResult::Failed)
        wxMessageBox(wxString::Format(tp::engine::catalogue_text(tp::engine::kMsgFailedToOpenFile), path), tp::engine::kAppName,
                     wxOK | wxICON_ERROR, panel);
    return result == OpenResult::Opened;
}

void open_with_dialog(CViewerPanel* panel) {
    if (!panel) return;
    const wxString filter =
        wxString::Format("%s (*.txt)|*.txt|%s (*.*)|*", tp::engine::catalogue_text(tp::engine::kMsgTextFilesFilter),
                         tp::engine::library_text(tp::engine::kLibMsgAllFilesFilter));
    // wxFD_FILE_MUST_EXIST limits the choice to existing files; cancelling the dialog opens
    // nothing and reports nothing.
    wxFileDialog dialog(panel, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString, filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    open_path_in_panel(panel, dialog.GetPath());
}

} // namespace tp::viewers
