// Names under which the program identifies itself: window titles, message boxes, the settings store.
#pragma once

namespace tp::engine {

inline constexpr const char* kAppName = "wxTwinpane";
inline constexpr const char* kVendorName = "wxTwinpane";
inline constexpr const char* kStoreVersionKey = "V01.00.00";
const char* version_string();

} // namespace tp::engine
