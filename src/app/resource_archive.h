// The program's packed resources: dp.xrc and its images in one zip archive linked into the
// program (made at build time by src/resources/CMakeLists.txt).
#pragma once

#include <wx/string.h>

#include <cstddef>

namespace tp::resources {
extern const unsigned char* const kArchive;
extern const size_t kArchiveSize;
} // namespace tp::resources

namespace tp::app {

// Writes the archive to `path` (a file in the program's private temporary folder; an existing
// file is replaced, a symbolic link there is refused). True on success.
bool write_resource_archive(const wxString& path);

// Loads dp.xrc from the archive file at `path` into the global wxXmlResource; images are read from
// the same archive when first used, so the file must stay until the program ends. True on success.
bool load_resource_archive(const wxString& path);

// Forgets the resources loaded from the archive file at `path`.
void unload_resource_archive(const wxString& path);

} // namespace tp::app
