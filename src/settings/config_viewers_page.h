// CConfig2: the "Viewers" page (panel "config2"): the image viewer and text editor switches, the
// internal editor's kind, the viewer kinds (Vector, Media, XRC, Archive), the database formats,
// the external image viewer tool, plug-in viewers, the plug-ins' download page, Select All and
// Clear, and the image viewer's slide-show speed (panel "panel_image_setup").
#pragma once

#include "settings/config_panel.h"

class CConfig2 : public CConfigPanel {
  public:
    CConfig2() = default; // made by the resources
    void Load(tp::engine::SetupState& state) override;
    void Store(tp::engine::SetupState& state) override;

  private:
    void CheckAll(bool on);
    wxWindow* image_setup_ = nullptr;
    bool advanced_ = true;     // the editor's kind as loaded
    bool wlx_ = true;          // the plug-in viewers' switch as loaded
    tp::engine::ToolOption image_tool_; // the image viewer tool as loaded

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CConfig2);
};

// Opens a page under the maker's web address ("" when the address is not set).
bool open_web_page(const wxString& site, const wxString& page);
