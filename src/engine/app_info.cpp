#include "engine/app_info.h"

namespace tp::engine {

const char* version_string() { return TP_VERSION; }

} // namespace tp::engine
