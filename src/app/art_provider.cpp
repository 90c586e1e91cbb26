#include "app/art_provider.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

wxBitmap wxArtProvider_Tarvel::CreateBitmap(const wxArtID& id, const wxArtClient&, const wxSize& size) {
    // Toolkit identifiers ("wxART_...") are never resource names: ask the resources only for ours.
    if (id.StartsWith("wxART_")) return wxNullBitmap;
    wxBitmap bitmap;
    {
        wxLogNull quiet; // an identifier that is not a resource is not an error here
        bitmap = wxXmlResource::Get()->LoadBitmap(id);
    }
    if (bitmap.IsOk() && size.IsFullySpecified() && bitmap.GetSize() != size)
        bitmap = wxBitmap(bitmap.ConvertToImage().Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH));
    return bitmap;
}
