// Opening a file in a viewer: the candidate list (engine/viewer_candidates.h), the "Which
// viewer?" choice, the viewer of the chosen kind (its opener), and the viewer shown in place of
// the panes (CViewerPanel). The viewers register an opener for their kind at start-up; a kind
// without one offers nothing.
// User-interface thread only.
#pragma once

#include <wx/string.h>

#include <functional>
#include <memory>

#include "viewers/engine/fs_input_stream.h"
#include "viewers/engine/viewer_candidates.h"

class CPane;
class CViewerPanel;
class wxViewerWindow;
class wxWindow;

namespace tp::viewers {

// The document's access: view (read-only), edit (writable), or keep what the document says.
enum class Access { ReadOnly, Writable, Keep };

struct OpenRequest {
    std::unique_ptr<CFSInputStream> stream; // the viewer takes it over
    wxString path;       // the file's full path in its location
    wxString local_path; // its path on the local disk ("" elsewhere)
    wxString title;      // the document's title (the file name)
    uint64_t size = 0;
    int selected_count = 1;
    Access access = Access::ReadOnly;
    // Opens the file again (Revert); may be empty.
    std::function<std::unique_ptr<CFSInputStream>()> reopen;
};

// Makes the viewer window of a candidate as a child of `parent`; null when it cannot show the
// file (it has said why, or the caller reports "No editor for this type of file").
using ViewerOpener = std::function<wxViewerWindow*(wxWindow* parent, OpenRequest& request, ViewerCandidate& candidate)>;
void register_opener(ViewerKind kind, ViewerOpener opener);
bool has_opener(ViewerKind kind);
// The text viewer's opener and the candidates' registry entries of the viewers built so far.
void register_builtin_viewers();

enum class OpenResult { Opened, Cancelled, Failed };

// Collects the candidates, asks "Which viewer?" when there are two or more, opens the chosen one
// and shows it in `panel`. Failed: nothing could show the file (the caller reports it).
OpenResult open_in_panel(CViewerPanel* panel, OpenRequest request, bool internal_only, OpenMode mode);

// Shows a text that has no file of its own (clipboard text, a checksum list) in the text viewer
// in `panel`: titled `title`; Save asks for a name in `save_folder`.
bool show_text_in_panel(CViewerPanel* panel, const wxString& text, const wxString& title,
                        const wxString& save_folder, bool writable);

// The same file shown by the viewer of `kind` (`hexview`): `request` carries the file's names and
// how to open it again; false when there is no such viewer or it could not show the file.
bool open_kind_in_panel(CViewerPanel* panel, ViewerKind kind, OpenRequest request);

// The file `name` of the pane's folder in the text viewer, writable (a new text file).
bool edit_in_panel(CPane* pane, const std::string& name);

// A file of the local disk opened in `panel` like `view` (not internal-only), keeping the
// document's access; "Failed to open file %s" when nothing could show it. False on failure.
bool open_path_in_panel(CViewerPanel* panel, const wxString& path);
// File > Open: the file dialog with the viewers' filters, then open_path_in_panel.
void open_with_dialog(CViewerPanel* panel);

} // namespace tp::viewers
