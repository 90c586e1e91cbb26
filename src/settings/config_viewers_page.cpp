/*
 * Fills and reads the Viewers page. Plain switches go through check_box_value in both directions,
 * and the check lists go through the kKinds and kDatabase tables. The editor's kind, the image
 * viewer tool and the plug-in viewers' switch are kept as loaded, and Store writes each only if
 * this page changed it. Load also relabels the viewer kinds, wires the download, Select All and
 * Clear buttons, and appends the slide-show panel.
 */
#include "settings/config_viewers_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "engine/catalogue.h"
#include "resources/xrc.h"

using tp::app::find_control;
using namespace tp::engine;

wxIMPLEMENT_DYNAMIC_CLASS(CConfig2, wxPanel);

namespace {

constexpr bool COptions::*kKinds[] = {&COptions::Vector_Enable, &COptions::Media_Enable, &COptions::XRC_Enable,
                                      &COptions::Archive_Enable};
constexpr int kKindNames[] = {messages::kMsgVectorViewer, messages::kMsgMediaViewer, messages::kMsgXrcViewer,
                               messages::kMsgArchiveViewer};
constexpr bool COptions::*kDatabase[] = {&COptions::Enabledbf, &COptions::Enablecsv, &COptions::Enablemdb};
// The image viewer's index in options.tools, matching the tools page's order, where it comes
// fifth.
constexpr size_t kImageTool = 4;

// One routine serves both directions: with load true the box takes *value, otherwise *value takes
// the box's state. A missing box leaves *value as it was.
bool* check_box_value(wxWindow* page, const char* name, bool* value, bool load) {
    auto* box = find_control<wxCheckBox>(page, name);
    if (!box) return value;
    if (load) box->SetValue(*value);
    else *value = box->GetValue();
    return value;
}

} // namespace

bool open_web_page(const wxString& site, const wxString& page) {
    // An empty site returns false without launching anything.
    if (site.empty()) return false;
    // `page` is a format string, and the site replaces its %s.
    return wxLaunchDefaultBrowser(wxString::Format(page, site));
}

void CConfig2::Load(SetupState& state) {
    COptions& o = state.options;
    if (auto* kinds = find_control<wxCheckListBox>(this, "check")) {
        const wxString pattern = catalogue_text(messages::kMsgViewerLabel);
        // Only as many items as both the list and the name table hold are relabelled.
        for (unsigned i = 0; i < kinds->GetCount() && i < std::size(kKindNames); ++i)
            kinds->SetString(i, wxString::Format(pattern, catalogue_text(kKindNames[i])));
    }
    check_box_value(this, "check0", &o.Image_Enable, true);
    check_box_value(this, "check1", &o.Editor_Enable, true);
    set_choice(this, "combo0", o.Editor_Advanced ? 1 : 0);
    // Kept as loaded, for store_changed in Store.
    advanced_ = o.Editor_Advanced;
    image_tool_ = o.tools[kImageTool];
    for (unsigned i = 0; i < std::size(kKinds); ++i) set_checked(this, "check", i, o.*kKinds[i]);
    for (unsigned i = 0; i < std::size(kDatabase); ++i) set_checked(this, "check7", i, o.*kDatabase[i]);
    check_box_value(this, "check4", &o.tools[kImageTool].Enable, true);
    set_text(this, "edit1", o.tools[kImageTool].Path);
    BindFilePicker("browse", "edit1");
    check_box_value(this, "check3", &o.WLX_Enable, true);
    wlx_ = o.WLX_Enable;
    if (auto* download = find_control<wxButton>(this, "download")) {
        download->Enable(!o.WebSite.empty());
        // The site is copied into the handler at Load, so the button opens the address as loaded.
        download->Bind(wxEVT_BUTTON, [site = o.WebSite](wxCommandEvent&) { open_web_page(site, "%s/plugins"); });
    }
    if (auto* all = FindWindow(wxID_SELECTALL)) all->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CheckAll(true); });
    if (auto* none = FindWindow(wxID_CLEAR)) none->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CheckAll(false); });
    // A failed load leaves image_setup_ null, and both the speed setting and Store then skip the
    // panel.
    image_setup_ = wxXmlResource::Get()->LoadPanel(this, "panel_image_setup");
    if (image_setup_) {
        GetSizer()->Add(image_setup_, 0, wxALL, FromDIP(3));
        if (auto* speed = find_control<wxSpinCtrl>(image_setup_, "SlideshowSpeed")) speed->SetValue(o.SlideshowSpeed);
    }
}

// Changes only the controls, and Store then writes them. The image tool's check4 and the editor
// choice are left alone.
void CConfig2::CheckAll(bool on) {
    for (const char* name : {"check0", "check1", "check3"})
        if (auto* box = find_control<wxCheckBox>(this, name)) box->SetValue(on);
    for (const char* name : {"check", "check7"})
        if (auto* list = find_control<wxCheckListBox>(this, name))
            for (unsigned i = 0; i < list->GetCount(); ++i) list->Check(i, on);
}

void CConfig2::Store(SetupState& state) {
    COptions& o = state.options;
    check_box_value(this, "check0", &o.Image_Enable, false);
    check_box_value(this, "check1", &o.Editor_Enable, false);
    for (unsigned i = 0; i < std::size(kKinds); ++i) o.*kKinds[i] = is_checked(this, "check", i);
    for (unsigned i = 0; i < std::size(kDatabase); ++i) o.*kDatabase[i] = is_checked(this, "check7", i);
    // Example: loaded true, choice still at entry 1. Now equals loaded, so the option is not
    // written, and a change made on the editor page survives.
    store_changed(o.Editor_Advanced, advanced_, get_choice(this, "combo0") == 1);
    // Starts from the loaded tool, so a missing check4 box reads as unchanged.
    ToolOption tool = image_tool_;
    check_box_value(this, "check4", &tool.Enable, false);
    tool.Path = get_text(this, "edit1");
    store_changed(o.tools[kImageTool].Enable, image_tool_.Enable, tool.Enable);
    store_changed(o.tools[kImageTool].Path, image_tool_.Path, tool.Path);
    // Starts from the loaded switch, so a missing check box reads as unchanged.
    bool wlx = wlx_;
    check_box_value(this, "check3", &wlx, false);
    store_changed(o.WLX_Enable, wlx_, wlx);
    if (image_setup_)
        if (auto* speed = find_control<wxSpinCtrl>(image_setup_, "SlideshowSpeed")) o.SlideshowSpeed = speed->GetValue();
}
