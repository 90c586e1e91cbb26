#include "app/art_provider.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include <gtk/gtk.h>

#include <string>

#include "engine/app_info.h"
#include "platform/install_layout.h"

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

namespace tp::app {

wxIconBundle program_icons() {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    // The theme searches the desktop's data folders; the program's own icons folder is added
    // once when it is not one of them.
    static const bool searched = [theme] {
        const std::string folder = tp::platform::program_folder(tp::platform::ProgramFolder::Icons);
        if (folder.empty() || !theme) return false;
        gchar** paths = nullptr;
        gtk_icon_theme_get_search_path(theme, &paths, nullptr);
        bool known = false;
        for (gchar** p = paths; p && *p; ++p)
            known = known || folder == *p;
        g_strfreev(paths);
        if (!known) gtk_icon_theme_append_search_path(theme, folder.c_str());
        return true;
    }();
    (void)searched;
    // Loaded size by size: a size the theme lists but cannot load (a stale icon cache, a broken
    // file) is left out rather than added as an invalid icon.
    wxIconBundle icons;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        GdkPixbuf* pixbuf = theme ? gtk_icon_theme_load_icon(theme, tp::engine::app_id(), size,
                                                             GTK_ICON_LOOKUP_FORCE_SIZE, nullptr)
                                  : nullptr;
        if (!pixbuf) continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(pixbuf)); // the bitmap owns the pixbuf
        if (icon.IsOk()) icons.AddIcon(icon);
    }
    if (!icons.IsOk()) {
        const wxIcon image = wxArtProvider::GetIcon("appicon", wxART_FRAME_ICON);
        if (image.IsOk()) icons.AddIcon(image);
    }
    return icons;
}

} // namespace tp::app
