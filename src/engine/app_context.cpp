/*
 * Keeps the process-wide context pointer and the work folder of each drive, held in a map and
 * mirrored into the WorkDir option as drive|folder strings.
 */
#include "engine/app_context.h"

#include <wx/arrstr.h>
#include <wx/filefn.h>

namespace tp::engine {

namespace {
CAppContext* g_context = nullptr;
}

CAppContext& context() { return *g_context; }
bool has_context() { return g_context != nullptr; }
void set_context(CAppContext* context) { g_context = context; }

void CAppContext::read_work_dirs() {
    work_dirs_.clear();
    if (!options_) return;
    for (const wxString& element : options_->WorkDir) {
        wxArrayString parts = wxSplit(element, '|', 0);
        // Elements that do not split into exactly two parts on '|' are skipped.
        if (parts.size() == 2) work_dirs_[parts[0]] = parts[1];
    }
}

void CAppContext::set_work_dir(const wxString& drive, const wxString& folder) {
    if (drive.empty() || work_dirs_[drive] == folder) return;
    work_dirs_[drive] = folder;
    if (!options_) return;
    options_->WorkDir.clear();
    // The option is rebuilt whole from the map, in the map's key order.
    for (const auto& [d, f] : work_dirs_) options_->WorkDir.push_back(d + "|" + f);
}

wxString CAppContext::work_dir(const wxString& drive) const {
    auto it = work_dirs_.find(drive);
    // A stored folder that no longer exists on disk gives an empty string.
    return it != work_dirs_.end() && wxDirExists(it->second) ? it->second : wxString();
}

} // namespace tp::engine
