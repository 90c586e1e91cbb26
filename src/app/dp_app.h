// CDPApp: the part of the application module that holds the options record.
#pragma once

#include <memory>

#include "engine/options.h"

class CDPApp {
  public:
    // The options record; exists from the stage OnInit_Setup until the module is destroyed.
    tp::engine::COptions& options() { return *options_; }
    bool has_options() const { return options_ != nullptr; }

  protected:
    std::unique_ptr<tp::engine::COptions> options_;
};
