/*
 * Returns the version, web site and desktop identifier fixed at build.
 */
#include "engine/app_info.h"

namespace tp::engine {

const char* version_string() { return TP_VERSION; }

const char* web_site() { return TP_WEB_SITE; }

const char* app_id() { return TP_APP_ID; }

} // namespace tp::engine
