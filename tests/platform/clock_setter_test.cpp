// The clock setter of the time synchronisation: the recording form that TWINPANE_FAKE_CLOCK
// selects. The real setter is never called here.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "platform/clock_setter.h"
#include "support/test_env.h"

namespace {

TEST(ClockSetter, RecordingSetterFromTheEnvironment) {
    tp::test::TempDir dir;
    const std::string file = (dir / "clock").string();
    setenv("TWINPANE_FAKE_CLOCK", file.c_str(), 1);
    auto setter = tp::platform::make_clock_setter();
    EXPECT_FALSE(setter->needs_rights());
    ASSERT_EQ(setter->set(4047235200), 0);
    EXPECT_EQ(tp::test::read_file(file), "4047235200\n");
    setenv("TWINPANE_FAKE_CLOCK", dir.str().c_str(), 1); // a folder cannot be written
    setter = tp::platform::make_clock_setter();
    EXPECT_EQ(setter->set(1), -1);
    EXPECT_EQ(errno, EISDIR);
    unsetenv("TWINPANE_FAKE_CLOCK");
    // The real setter: only asked what it needs, never called.
    EXPECT_TRUE(tp::platform::make_clock_setter()->needs_rights());
}

} // namespace
