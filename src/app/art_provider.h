// wxArtProvider_Tarvel: serves the program's own images (the wxBitmap objects of dp.xrc, such as
// "appicon" and "enter") by art identifier; every other identifier falls through to the desktop's
// icon theme.
#pragma once

#include <wx/artprov.h>

class wxArtProvider_Tarvel : public wxArtProvider {
  protected:
    wxBitmap CreateBitmap(const wxArtID& id, const wxArtClient& client, const wxSize& size) override;
};
