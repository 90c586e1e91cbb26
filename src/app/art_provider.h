// wxArtProvider_Tarvel: serves the program's own images (the wxBitmap objects of dp.xrc, such as
// "appicon" and "enter") by art identifier; every other identifier falls through to the desktop's
// icon theme.
#pragma once

#include <wx/artprov.h>
#include <wx/iconbndl.h>

class wxArtProvider_Tarvel : public wxArtProvider {
  protected:
    wxBitmap CreateBitmap(const wxArtID& id, const wxArtClient& client, const wxSize& size) override;
};

namespace tp::app {

// The program's icon in the sizes the desktop's icon theme holds: the theme icon named by the
// program's desktop name, found also where the desktop does not look (an installation under
// another prefix, the build folder's icons); the built-in image where there is none.
wxIconBundle program_icons();

} // namespace tp::app
