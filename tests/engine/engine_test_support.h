// Helpers shared by the engine tests.
#pragma once

#include <map>

#include "engine/command_table.h"

namespace tp::test {

// Hands out identifiers like the resource-identifier allocator: a new name gets the next number.
class CountingIds : public tp::engine::CommandIds {
  public:
    explicit CountingIds(int first = 20000) : next_(first) {}
    int id(const wxString& name) override {
        auto [it, added] = ids_.try_emplace(name, next_);
        if (added) ++next_;
        return it->second;
    }

  private:
    int next_;
    std::map<wxString, int> ids_;
};

} // namespace tp::test
