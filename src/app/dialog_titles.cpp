/*
 * Widens dialogs so that the window manager does not cut their titles short.
 * keep_dialog_titles_whole adds a single emission hook on the show signal of every widget. on_show
 * keeps only windows that look like dialogs and have a non-empty title. It measures the title with
 * dialog_title_width and raises the window's width request when neither its natural width nor its
 * current request is wide enough.
 */
#include "app/dialog_titles.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

namespace tp::app {

namespace {

// What a title bar holds besides the title: the window icon and up to three buttons, with the
// frame's margins (generous for the common window managers' themes).
constexpr int kTitleBarRoom = 150;

// Any one of three tests is enough: the window is a GtkDialog, it is transient for another window,
// or its type hint says dialog.
bool is_dialog(GtkWindow* window) {
    return GTK_IS_DIALOG(window) || gtk_window_get_transient_for(window) != nullptr ||
           gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_DIALOG;
}

gboolean on_show(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    if (count < 1) return TRUE;
    // values[0] is the instance that emits the signal. The hook sees every widget that is shown,
    // and anything that is not a window is passed over.
    auto* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (!GTK_IS_WINDOW(object)) return TRUE;
    GtkWindow* window = GTK_WINDOW(object);
    const char* title = gtk_window_get_title(window);
    if (!title || !*title || !is_dialog(window)) return TRUE;
    const int needed = dialog_title_width(title);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_width(GTK_WIDGET(window), &minimum, &natural);
    int width = -1, height = -1;
    gtk_widget_get_size_request(GTK_WIDGET(window), &width, &height);
    // Example: a title that needs 300 pixels, on a window whose natural width is 200 and which has
    // no request (width -1), gets a 300-pixel request with its requested height kept. A window
    // that already requests 320 is left alone.
    if (natural < needed && width < needed) gtk_widget_set_size_request(GTK_WIDGET(window), needed, height);
    return TRUE; // stay installed
}

} // namespace

int dialog_title_width(const char* title) {
    PangoFontMap* fonts = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(fonts);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = nullptr;
    if (GtkSettings* settings = gtk_settings_get_default()) {
        gchar* name = nullptr;
        g_object_get(settings, "gtk-font-name", &name, nullptr);
        if (name) font = pango_font_description_from_string(name);
        g_free(name);
    }
    // Without settings or a font name, the title is measured in "Sans 10". The face is then made
    // bold.
    if (!font) font = pango_font_description_from_string("Sans 10");
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, title, -1);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    // The font description, the layout and the context created here are all freed before
    // returning. The default font map is shared and is not released.
    pango_font_description_free(font);
    g_object_unref(layout);
    g_object_unref(context);
    return width + kTitleBarRoom;
}

void keep_dialog_titles_whole() {
    static bool installed = false;
    // The static flag means that repeated calls never add a second hook.
    if (installed) return;
    installed = true;
    g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0, on_show, nullptr, nullptr);
}

} // namespace tp::app
