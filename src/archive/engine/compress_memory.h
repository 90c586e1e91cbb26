// What the compress dialog remembers between uses for the program's run: the type, the panels'
// options, the target's name, and the self-extractor settings with the histories of its file
// boxes. Nothing of it goes to the settings store.
//
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "archive/engine/compress_types.h"
#include "archive/engine/sfx_builder.h"

namespace tp::archive {

struct CompressMemory {
    int type = kCompressZip;
    CompressOptions options;
    std::string target_name;          // the file name of the last target, without its folder
    std::vector<std::string> targets; // the "To:" history, newest first
    SfxSettings sfx;
    std::vector<std::string> intro_files, icon_files; // the FreeExtractor histories, newest first
};

// The program's instance.
CompressMemory& compress_memory();

// Puts `entry` first in a history (once), keeping at most `limit` entries.
void remember_entry(std::vector<std::string>* history, const std::string& entry, size_t limit = 16);

} // namespace tp::archive
