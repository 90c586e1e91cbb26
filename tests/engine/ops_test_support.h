// Shared by the ops tests: a transfer handler that answers from a script, and drivers of every
// kind (host, memory, zip, tar, iso, dsk) holding a given set of files.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fs/fs.h"
#include "ops/engine/transfer.h"

namespace tp::test {

// Files by path relative to a driver's root ('/'-separated); folders are implied by the paths.
using FileMap = std::map<std::string, std::string>;

class ScriptedHandler : public tp::ops::TransferHandler {
  public:
    std::deque<tp::ops::Answer> overwrite_answers; // empty: Yes
    bool continue_failures = true;
    bool continue_delete_failures = true;
    int cancel_at_call = -1; // running() answers false from this call on (counted from 1)

    int running_calls = 0;
    std::vector<std::string> asked;   // target paths of overwrite questions
    std::vector<std::string> failed;  // source paths of failure boxes
    std::vector<int> failure_errors;  // and the errors they were given
    std::vector<std::string> undeleted;
    std::vector<bool> undeleted_more;
    int last_total_percent = -1;

    bool running() override;
    void progress(tp::ops::ProgressMeter& meter) override { last_total_percent = meter.total_percent(); }
    tp::ops::Answer ask_overwrite(const tp::ops::OverwriteQuestion& q) override;
    bool continue_after_failure(const std::string& source_path, int error) override;
    bool continue_after_delete_failure(const std::string& source_path, int error, bool more) override;
};

enum class Kind { Host, Memory, Zip, Tar, Iso, Dsk };
const char* kind_name(Kind k);
// Folders are possible in every kind but dsk.
bool has_folders(Kind k);

// Makes a driver of `kind` holding `files` (for the container kinds: a file in `scratch` written
// through our writer, then mounted for reading). Host drivers are rooted at a new folder of
// `scratch`. Answers nullptr (with a gtest failure) when that fails.
tp::fs::FSDriver* make_source(Kind kind, const FileMap& files, const std::string& scratch);

// A new, empty writable driver of `kind` (zip, tar and dsk: a container being created in
// `scratch`; host: a new folder of it; memory). Iso has none. With `parent_faults` a container
// writes its file through a fault wrapper with that plan (faults below the archive).
struct FaultPlan;
tp::fs::FSDriver* make_target(Kind kind, const std::string& scratch, FaultPlan* parent_faults = nullptr);

// Reads back every file of a driver. A container being created is finished first (the driver is
// released and the container mounted again for reading). With `archive_may_fail` an archive that
// could not be completed (faults below it) counts as empty: its maker discards it.
FileMap read_all(tp::fs::FSDriver** driver, Kind kind, bool archive_may_fail = false);

// Writes `files` into a driver (folders made as needed).
void put_files(tp::fs::FSDriver* d, const FileMap& files);

} // namespace tp::test
