/*
 * Builds the list of ways to show one file. collect runs the text test, then the external sources,
 * then the internal probes, then adds Text and Hex entries. Each probe goes through run, which
 * rewinds the shared stream so every probe reads from byte 0. The list's text and hex_mark flags,
 * set here and by probes, steer which later entries are added. viewer_registry holds the single
 * registry the viewers fill at start-up.
 */
#include "viewers/engine/viewer_candidates.h"

#include <wx/filename.h>

#include "engine/catalogue.h"
#include "panes/engine/pe_info.h"
#include "viewers/engine/text_test.h"

namespace tp::viewers {

wxString ViewerCandidate::choice_line() const {
    const wxString where = engine::catalogue_text(external ? engine::kMsgExternal : engine::kMsgInternal);
    return wxString::Format("%s %s", name, "(" + where + ")");
}

void CViewerRegistry::run(const ViewerProbe& probe, const CandidateRequest& request, CandidateList& list) const {
    // An unset probe is skipped without touching the stream.
    if (!probe) return;
    request.stream->Reset();
    request.stream->SeekI(0);
    probe(request, list);
}

CandidateList CViewerRegistry::collect(const CandidateRequest& request, const engine::COptions& o) const {
    CandidateList list;
    list.text = text_test(*request.stream);
    const bool view = request.mode == OpenMode::View;
    const bool empty = request.size == 0;

    if (!request.internal_only) {
        if (view && !empty && o.tools[4].Enable) run(image_tool_, request, list);
        if (view && !empty && o.WLX_Enable) run(plugins_, request, list);
        const engine::ToolOption& editor = o.tools[1];
        // The external editor is offered only for a file that passed the text test and has a path
        // set; it is listed under the path's file name.
        if (list.text && editor.Enable && !editor.Path.empty()) {
            ViewerCandidate c;
            c.name = wxFileName(editor.Path).GetFullName();
            c.external = true;
            c.kind = ViewerKind::Text;
            list.items.push_back(std::move(c));
        }
    }

    // Internal probes run only when no external candidate came and the file is not empty. Image
    // runs for editing too; the table below runs only for viewing.
    if (list.items.empty() && !empty) {
        if (o.Image_Enable) {
            run(probes_[static_cast<int>(ViewerKind::Image)], request, list);
            // A program shows its icons; when nothing reads its images it is still no text.
            if (view && !list.hex_mark && request.stream->File() &&
                panes::is_windows_program(request.stream->File()))
                list.hex_mark = true;
        }
        if (view) {
            struct Probe {
                ViewerKind kind;
                bool on;
            };
            // Database's switches go by extension: its probe looks at them.
            const Probe probes[] = {{ViewerKind::Media, o.Media_Enable},
                                    {ViewerKind::Database, o.Enabledbf || o.Enablecsv || o.Enablemdb},
                                    {ViewerKind::Archive, o.Archive_Enable},
                                    {ViewerKind::HTML, o.Html_Enable},
                                    {ViewerKind::Vector, o.Vector_Enable},
                                    {ViewerKind::XRC, o.XRC_Enable}};
            for (const Probe& p : probes)
                if (p.on) run(probes_[static_cast<int>(p.kind)], request, list);
        }
    }

    // Example: a text file a plug-in also took lists only the plug-in, unless Editor_Enable adds
    // Text as a second choice.
    if (list.text && !list.hex_mark && (list.items.empty() || o.Editor_Enable) && has_viewer(ViewerKind::Text)) {
        ViewerCandidate c;
        c.name = kind_display_name(ViewerKind::Text);
        c.kind = ViewerKind::Text;
        list.items.push_back(std::move(c));
    }

    // Hex is left out only when exactly one unmarked candidate exists, which chosen() then opens
    // at once. With no candidates Hex becomes the only one; a marked program always gets Hex.
    const bool only_one = !list.hex_mark && list.items.size() == 1;
    if (view && !only_one && has_viewer(ViewerKind::Hex)) {
        ViewerCandidate c;
        c.name = kind_display_name(ViewerKind::Hex);
        c.kind = ViewerKind::Hex;
        list.items.push_back(std::move(c));
    }
    // Rewound again so the chosen viewer reads the stream from its start.
    request.stream->Reset();
    request.stream->SeekI(0);
    return list;
}

CViewerRegistry& viewer_registry() {
    // Built on the first call and shared by every caller afterwards.
    static CViewerRegistry registry;
    return registry;
}

} // namespace tp::viewers
