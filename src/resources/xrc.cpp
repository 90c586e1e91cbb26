/*
 * Holds the one lazily built XrcCommandIds that the command tables share.
 */
#include "resources/xrc.h"

namespace tp::app {

XrcCommandIds& command_ids() {
    static XrcCommandIds ids;
    return ids;
}

} // namespace tp::app
