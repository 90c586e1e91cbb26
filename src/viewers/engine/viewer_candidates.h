// Candidate collection: the ways offered to show one file (internal viewers, external tools,
// viewer plug-ins), in the order the user is offered them.
//
// The order: unless internal-only, the external ones (the "Image viewer" tool's conversion, the
// viewer plug-ins, the "Text editor" tool for a text file); when there are none, the probes of the
// internal viewers in kind order (Image for viewing and editing; Media, Database, Archive, HTML,
// Vector and XRC for viewing only), each when its switch is on and the file is not empty; then
// Text when the text test passed, the file is no Windows program and either nothing else came or
// the Editor switch is on; then, when viewing, Hex, unless the only candidate so far is chosen at
// once (a file no other viewer takes opens in the hex viewer). Kinds whose viewer does not exist
// in this program offer nothing: their probes are registered by the viewers as they come
// (CViewerRegistry). User-interface thread only (names are translated).
#pragma once

#include <wx/string.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/options.h"
#include "viewers/engine/fs_input_stream.h"
#include "viewers/engine/viewer_kind.h"

namespace tp::viewers {

enum class OpenMode { View, Edit };

// Something a probe built from the file, handed to the viewer so that it is not parsed twice.
class PreloadedContent {
  public:
    virtual ~PreloadedContent() = default;
};

struct ViewerCandidate {
    wxString name;
    bool external = false;
    ViewerKind kind = ViewerKind::Text;
    std::unique_ptr<PreloadedContent> content;
    // The line of the "Which viewer?" list: "%s %s" of the name and "(Internal)"/"(External)".
    wxString choice_line() const;
};

struct CandidateRequest {
    CFSInputStream* stream = nullptr; // rewound before each probe and at the end
    wxString path;                    // the file's full path in its location
    wxString local_path;              // its path on the local disk; empty when it lies elsewhere
    uint64_t size = 0;
    int selected_count = 1; // files the pane passed along (a slide show's length)
    bool internal_only = false;
    OpenMode mode = OpenMode::View;
};

struct CandidateList {
    std::vector<ViewerCandidate> items;
    bool text = false;     // the text test passed
    bool hex_mark = false; // a Windows program: offered as Image and Hex, never as Text
    // The candidate to open without asking: 0 with one candidate, -1 when the user must choose
    // (two or more) or there is none.
    int chosen() const { return items.size() == 1 ? 0 : -1; }
};

// What the program's viewers offer. A probe runs on the rewound stream and may add candidates
// (and set the hex mark).
using ViewerProbe = std::function<void(const CandidateRequest&, CandidateList&)>;

class CViewerRegistry {
  public:
    // The internal viewer of `kind` exists (its candidate may be offered).
    void set_viewer(ViewerKind kind, bool exists) { viewers_[static_cast<int>(kind)] = exists; }
    bool has_viewer(ViewerKind kind) const { return viewers_[static_cast<int>(kind)]; }
    // The probe of an internal kind (Image, Media, Database, Archive, Vector, XRC).
    void set_probe(ViewerKind kind, ViewerProbe probe) { probes_[static_cast<int>(kind)] = std::move(probe); }
    // External sources: the "Image viewer" tool's conversion and the viewer plug-ins.
    void set_image_tool(ViewerProbe probe) { image_tool_ = std::move(probe); }
    void set_plugins(ViewerProbe probe) { plugins_ = std::move(probe); }

    CandidateList collect(const CandidateRequest& request, const engine::COptions& options) const;

  private:
    void run(const ViewerProbe& probe, const CandidateRequest& request, CandidateList& list) const;

    std::array<bool, kViewerKindCount> viewers_{};
    std::array<ViewerProbe, kViewerKindCount> probes_{};
    ViewerProbe image_tool_, plugins_;
};

// The program's registry (the viewers register themselves at start-up).
CViewerRegistry& viewer_registry();

} // namespace tp::viewers
