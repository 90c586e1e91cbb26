/*
 * Builds a pane pair in a given window from a resource panel and keeps it in the module's list of
 * pairs from a successful SetupPanes until destruction. registered_ tells the destructor whether
 * there is an entry to remove.
 */
#include "app/two_panes.h"

#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

#include "app/panel.h"
#include "app/tarvel_module.h"
#include "resources/xrc.h"
#include "viewers/viewer_panel.h"

CTwoPanes::~CTwoPanes() {
    if (registered_ && has_module()) {
        auto& pairs = module().pane_pairs();
        pairs.erase(std::remove(pairs.begin(), pairs.end(), this), pairs.end());
    }
}

bool CTwoPanes::SetupPanes(const char* resource, const std::vector<tp::engine::AccelEntry>& accelerators) {
    wxPanel* content = wxXmlResource::Get()->LoadPanel(window_, resource);
    if (!content) return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(content, 1, wxEXPAND);
    window_->SetSizer(sizer);
    panel_ = tp::app::find_control<CPanel>(content, "pane");
    viewer_ = tp::app::find_control<CViewerPanel>(content, "viewer");
    // Returning here comes before registration, so the destructor leaves the list alone.
    if (!panel_ || !viewer_) return false;
    // A viewer that goes gives the focus back to the active pane and the title to its folder.
    viewer_->SetRestoreFocus([panel = panel_] {
        panel->ActivatePane(panel->GetActiveSide());
        panel->ActivePaneChanged();
    });
    panel_->Build(accelerators);
    if (has_module() && module().store()) panel_->LoadLayout(*module().store());
    module().pane_pairs().push_back(this);
    registered_ = true;
    // Registration and layout loading come first, then pane 0 is activated.
    panel_->ActivatePane(0);
    window_->Layout();
    return true;
}

wxWindow* CTwoPanes::ActivePane() const {
    return panel_ ? panel_->GetActivePane() : nullptr;
}
