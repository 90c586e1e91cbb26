/*
 * Keeps the prompt history newest first; add drops case-insensitive duplicates, then inserts at
 * the front.
 */
#include "app/engine/prompt_history.h"

#include <algorithm>

namespace tp::engine {

void CPromptHistory::add(const wxString& text) {
    std::erase_if(items_, [&](const wxString& old) { return old.IsSameAs(text, false); });
    items_.insert(items_.begin(), text);
}

} // namespace tp::engine
