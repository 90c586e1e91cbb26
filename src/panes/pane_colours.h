// The colour scheme of the panes' lists: the built-in schemes Classic (0), System colors (1),
// B/W (2), White (3) and the Custom scheme (4) of the options, resolved into toolkit colours.
// User-interface thread (system colours).
#pragma once

#include <wx/colour.h>

#include "engine/options.h"

namespace tp::panes {

struct PaneColours {
    wxColour normal_text, normal_back0, normal_back1;
    wxColour focus_text, focus_back0; // focus_back0 not Ok: the cursor row keeps its stripe
    wxColour selected_text, selected_back0, selected_back1;
};

// The scheme numbered `scheme` (any other number: Classic); Custom comes from `custom`.
PaneColours scheme_colours(int scheme, const engine::PaneScheme& custom);

// A stored colour (0x00BBGGRR); values above 0xFFFFFF mean "no colour".
wxColour stored_colour(engine::StoredColour c);

} // namespace tp::panes
