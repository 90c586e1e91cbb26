/*
 * Keeps one CompressMemory for the program's run and maintains newest-first histories without
 * duplicates.
 */
#include "archive/engine/compress_memory.h"

#include <algorithm>

namespace tp::archive {

CompressMemory& compress_memory() {
    // Function-local static: made on first use and kept until the program ends.
    static CompressMemory memory;
    return memory;
}

void remember_entry(std::vector<std::string>* history, const std::string& entry, size_t limit) {
    if (entry.empty()) return;
    // Earlier copies of the entry are removed before it goes first. With limit 16 and 16 entries,
    // a new one makes 17 and the oldest is cut.
    history->erase(std::remove(history->begin(), history->end(), entry), history->end());
    history->insert(history->begin(), entry);
    if (history->size() > limit) history->resize(limit);
}

} // namespace tp::archive
