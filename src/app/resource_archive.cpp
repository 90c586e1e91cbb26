#include "app/resource_archive.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/xrc/xmlres.h>

#include <fcntl.h>
#include <unistd.h>

namespace tp::app {

bool write_resource_archive(const wxString& path) {
    int fd = open(path.utf8_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < resources::kArchiveSize) {
        ssize_t n = write(fd, resources::kArchive + done, resources::kArchiveSize - done);
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

bool load_resource_archive(const wxString& path) {
    static bool handlers_added = false;
    if (!handlers_added) {
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
        wxXmlResource::Get()->InitAllHandlers();
        handlers_added = true;
    }
    // A ".xrs" file is read as a zip archive holding the .xrc files.
    return wxXmlResource::Get()->Load(path);
}

void unload_resource_archive(const wxString& path) {
    // The resources remember each file of the archive by its URL; the toolkit's Unload() of a
    // whole archive finds them but keeps them, so the file inside is named.
    wxXmlResource::Get()->Unload(wxFileSystem::FileNameToURL(wxFileName(path)) + "#zip:dp.xrc");
}

} // namespace tp::app
