// CPromptHistory: the prompt's command history for the current run (never stored): newest first,
// each text once, texts that differ only in case counting as the same.
#pragma once

#include <wx/string.h>

#include <vector>

namespace tp::engine {

class CPromptHistory {
  public:
    // Puts `text` at the top, removing older entries equal to it without regard to case.
    void add(const wxString& text);
    const std::vector<wxString>& items() const { return items_; }

  private:
    std::vector<wxString> items_;
};

} // namespace tp::engine
