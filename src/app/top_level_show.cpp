/*
 * Before the first show, gives a window whose toolkit allocation is at most one pixel wide its own
 * size, at least 2×2, as allocation.
 */
#include "app/top_level_show.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace tp::app {

void show_top_level(wxTopLevelWindow* window) {
    if (GtkWidget* widget = window->GetHandle(); widget && !gtk_widget_get_realized(widget)) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget, &allocation);
        if (allocation.width <= 1) {
            const wxSize size = window->GetSize();
            // A 0×0 size still yields 2×2.
            allocation.width = std::max(size.x, 2);
            allocation.height = std::max(size.y, 2);
            gtk_widget_set_allocation(widget, &allocation);
        }
    }
    window->Show();
}

} // namespace tp::app
