#include "platform/secret_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace tp::platform;

// Without a session bus nothing is looked up or stored, and nothing is started.
TEST(SecretStore, OutsideADesktopSessionTheKeyringIsUnavailable) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string bus = saved ? saved : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string value = "untouched";
    EXPECT_EQ(secret_lookup("Test/Probe", &value), SecretResult::Unavailable);
    EXPECT_EQ(value, "untouched");
    EXPECT_EQ(secret_store("Test/Probe", "x"), SecretResult::Unavailable);
    if (saved) setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
}

// Runs against a real keyring only when one answers (the test program started by hand inside a
// session with a Secret Service, e.g. under dbus-run-session with gnome-keyring-daemon); ctest
// runs the unit tests without a session bus, where it is skipped.
TEST(SecretStore, StoreLookupReplaceAndClear) {
    const std::string key = "Test/Probe";
    if (secret_store(key, "first") != SecretResult::Ok) GTEST_SKIP() << "no keyring answers here";
    std::string value;
    EXPECT_EQ(secret_lookup(key, &value), SecretResult::Ok);
    EXPECT_EQ(value, "first");
    EXPECT_EQ(secret_store(key, "s\xc3\xa9" "cond"), SecretResult::Ok);
    EXPECT_EQ(secret_lookup(key, &value), SecretResult::Ok);
    EXPECT_EQ(value, "s\xc3\xa9" "cond");
    EXPECT_EQ(secret_store(key, ""), SecretResult::Ok);
    EXPECT_EQ(secret_lookup(key, &value), SecretResult::NotFound);
}
