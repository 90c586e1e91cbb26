// The network neighbourhood as the desktop's network browsing (GIO and GVfs) offers it.
#pragma once

#include <string>
#include <vector>

namespace tp::platform {

struct NetworkPlace {
    std::string name; // the computer or share as the desktop names it
    std::string uri;  // where it leads ("smb://host/", "smb://host/share")
};

// The computers of the neighbourhood ("network:///"), or the shares of a computer ("smb://host/").
// Empty where the desktop offers no network browsing or the place cannot be read. Blocks while
// the desktop's service answers; user-interface thread.
std::vector<NetworkPlace> list_network(const std::string& uri);

} // namespace tp::platform
