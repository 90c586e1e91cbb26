// Nothing is lost under faults: copies and moves between every pair of drivers, with a write
// that runs out of room, a read error in the source, a refused rename and a cancel at random
// points. Afterwards every source file still exists unless its complete copy exists at the
// target, and the target holds no partial file.
#include <gtest/gtest.h>

#include <random>

#include "engine/ops_fault_driver_support.h"
#include "fs/containers/container.h"
#include "fs/driver_calls.h"
#include "engine/ops_test_support.h"
#include "ops/engine/operation.h"
#include "ops/engine/transfer.h"
#include "support/test_env.h"

using namespace tp::ops;
using namespace tp::fs;
using namespace tp::test;

namespace {

enum class Fault { Write, Read, Rename, Cancel };
const char* fault_name(Fault f) {
    return f == Fault::Write ? "write" : f == Fault::Read ? "read" : f == Fault::Rename ? "rename" : "cancel";
}

// A small tree; dsk holds no folders and only 8.3 names in capitals.
FileMap tree_for(Kind source, Kind target, std::mt19937& rng) {
    bool flat = !has_folders(source) || !has_folders(target);
    FileMap files;
    std::uniform_int_distribution<int> size(0, 9000);
    const char* names[] = {"A.TXT", "B.BIN", "C.DAT", "D", "E.LOG"};
    const char* folders[] = {"", "SUB/", "SUB/DEEP/"};
    for (int i = 0; i < 5; ++i) {
        std::string content;
        int n = size(rng);
        for (int j = 0; j < n; ++j)
            content.push_back(static_cast<char>('a' + (j * 7 + i) % 26));
        files[std::string(flat ? "" : folders[i % 3]) + names[i]] = content;
    }
    return files;
}

// The top-level names of a file map.
std::vector<std::string> top_names(const FileMap& files) {
    std::vector<std::string> names;
    for (const auto& [path, content] : files) {
        std::string top = path.substr(0, path.find('/'));
        if (names.empty() || names.back() != top) names.push_back(top);
    }
    return names;
}

struct Trial {
    Kind source, target;
    bool move;
    Fault fault;
    int point;
    bool go_on; // the answer to the failure box
};

std::string describe(const Trial& t) {
    return std::string(t.move ? "move " : "copy ") + kind_name(t.source) + " -> " + kind_name(t.target) + ", " +
           fault_name(t.fault) + " at " + std::to_string(t.point) + (t.go_on ? ", continue" : ", cancel");
}

void run_trial(const Trial& t, const std::string& scratch, std::mt19937& rng) {
    SCOPED_TRACE(describe(t));
    FileMap planned = tree_for(t.source, t.target, rng);
    FSDriver* src = make_source(t.source, planned, scratch);
    ASSERT_TRUE(src);
    // What the source holds (CP/M images pad files to whole records).
    FileMap files = read_all(&src, Kind::Memory);
    bool same = t.fault == Fault::Rename; // a move inside one driver: source and target are one
    // An archive written as a stream meets a full disk below itself: its own writes fail.
    bool below = (t.target == Kind::Zip || t.target == Kind::Tar) && t.fault == Fault::Write;
    FaultPlan plan;
    FSDriver* dst = same ? nullptr : make_target(t.target, scratch, below ? &plan : nullptr);
    ASSERT_TRUE(same || dst);

    if (t.fault == Fault::Write) plan.fail_write_at = t.point;
    if (t.fault == Fault::Read) plan.fail_read_at = t.point;
    plan.refuse_rename = t.fault == Fault::Rename;
    FSDriver* faulty_src = fault_wrap(src, &plan);
    FSDriver* faulty_dst = same ? nullptr : below ? dst : fault_wrap(dst, &plan);
    if (below) driver_add_ref(dst);
    {
        OperationRecord r;
        r.kind = t.move ? OperationKind::Move : OperationKind::Copy;
        r.buffer_size = 1024;
        r.names = top_names(files);
        r.source.assign(FSLocation{faulty_src, ""});
        if (same) {
            driver_make_dir(faulty_src, "TARGET", kTimeAllOnes);
            r.target.assign(FSLocation{faulty_src, "TARGET"});
        } else {
            r.target.assign(FSLocation{faulty_dst, ""});
        }
        ASSERT_EQ(count_selection(&r), 0);
        ScriptedHandler h;
        h.continue_failures = t.go_on;
        if (t.fault == Fault::Cancel) h.cancel_at_call = t.point;
        TransferResult res = run_transfer(r, h);
        // An archive being made: its maker completes it, and only then do moved sources go.
        bool stream = t.target == Kind::Zip || t.target == Kind::Tar;
        if (t.move && stream) {
            EXPECT_TRUE(res.pending_removals.empty() || res.files_done > 0);
            if (container_finish(dst) == 0) remove_moved_sources(r, res, h);
        }
    }
    driver_release(&faulty_src);
    driver_release(&faulty_dst);

    // The trees compared: sources as they were or gone with a complete copy, no partial target.
    FileMap after_src = read_all(&src, t.source);
    FileMap after_dst;
    if (same) {
        for (auto it = after_src.begin(); it != after_src.end();) {
            if (it->first.rfind("TARGET/", 0) == 0) {
                after_dst[it->first.substr(7)] = it->second;
                it = after_src.erase(it);
            } else {
                ++it;
            }
        }
    } else {
        after_dst = read_all(&dst, t.target, below);
    }
    for (const auto& [path, content] : files) {
        auto s = after_src.find(path);
        auto d = after_dst.find(path);
        if (s != after_src.end()) {
            EXPECT_TRUE(s->second == content) << "source changed: " << path;
        } else {
            EXPECT_TRUE(d != after_dst.end()) << "lost: " << path;
        }
        if (!t.move) {
            EXPECT_TRUE(s != after_src.end()) << "copy removed its source: " << path;
        }
    }
    for (const auto& [path, content] : after_dst) {
        auto o = files.find(path);
        ASSERT_TRUE(o != files.end()) << "unexpected target file: " << path;
        std::string expected = o->second;
        // A CP/M image holds whole 128-byte records, the last one filled up with ^Z.
        if (t.target == Kind::Dsk && expected.size() % 128 != 0) expected.append(128 - expected.size() % 128, '\x1a');
        EXPECT_EQ(content.size(), expected.size()) << "partial target: " << path;
        EXPECT_TRUE(content == expected) << "target differs: " << path;
    }
    driver_release(&src);
    driver_release(&dst);
}

TEST(OpsFaults, NothingIsLostBetweenAnyTwoDrivers) {
    TempDir scratch;
    std::mt19937 rng(20240509);
    const Kind sources[] = {Kind::Host, Kind::Memory, Kind::Zip, Kind::Tar, Kind::Iso, Kind::Dsk};
    const Kind targets[] = {Kind::Host, Kind::Memory, Kind::Zip, Kind::Tar, Kind::Dsk};
    std::uniform_int_distribution<int> point(1, 40), coin(0, 1);
    int trials = 0;
    for (Kind s : sources) {
        bool writable = s == Kind::Host || s == Kind::Memory || s == Kind::Dsk;
        for (Kind d : targets) {
            for (Fault f : {Fault::Write, Fault::Read, Fault::Cancel}) {
                for (int i = 0; i < 3; ++i) {
                    Trial t{s, d, writable && coin(rng) == 1, f, point(rng), coin(rng) == 1};
                    run_trial(t, scratch.str(), rng);
                    ++trials;
                    if (HasFatalFailure()) return;
                }
            }
        }
        if (writable) {
            for (int i = 0; i < 3; ++i) {
                run_trial(Trial{s, s, true, Fault::Rename, 1, coin(rng) == 1}, scratch.str(), rng);
                ++trials;
            }
        }
    }
    EXPECT_GE(trials, 250);
}

} // namespace
