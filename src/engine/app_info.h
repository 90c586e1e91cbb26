// Names under which the program identifies itself: window titles, message boxes, the settings store.
#pragma once

namespace tp::engine {

inline constexpr const char* kAppName = "wxTwinpane";
inline constexpr const char* kVendorName = "wxTwinpane";
inline constexpr const char* kStoreVersionKey = "V01.00.00";
const char* version_string();
// The project's web page, the default of the WebSite setting: empty where the build names none
// (the commands that open pages of the site are then disabled).
const char* web_site();
// The desktop's name for the program: its desktop entry, metadata and theme icon.
const char* app_id();

} // namespace tp::engine
