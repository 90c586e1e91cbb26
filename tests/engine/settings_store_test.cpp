/*
 * The tests drive CSettingsStore against files under a temporary folder. open picks among the home
 * INI, the INI beside the program and a per-user store. Each value form is written, reopened and
 * read back, including the raw text that other readers see. Missing or badly formed values leave
 * the caller's value unchanged. switch_to writes the settings into the new kind through a callback
 * and renames the INI files it leaves to ".bak".
 */
#include "engine/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_env.h"

using namespace tp::engine;
using tp::test::TempDir;

namespace {

// Three paths are returned: the home INI, the INI beside the program, and the per-user store in a
// versioned subfolder. Only home and bin are created; the config folder is left for the store to
// make.
CSettingsStore::Locations locations(const TempDir& dir) {
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directories(dir / "bin");
    return {(dir / "home/wxTwinpane.ini").string(), (dir / "bin/wxtwinpane.ini").string(),
            (dir / "config/wxTwinpane/wxTwinpane/V01.00.00.conf").string()};
}

} // namespace

// The store is opened again after each file appears. Once both INI files exist the home one wins,
// so CopyBuffer reads 128, not 64.
TEST(SettingsStore, SelectionPrefersHomeIniThenExeIniThenUserStore) {
    TempDir dir;
    auto where = locations(dir);
    EXPECT_EQ(CSettingsStore::open(where)->kind(), CSettingsStore::Kind::UserStore);
    tp::test::write_file(where.exe_ini, "[Settings]\nCopyBuffer=64\n");
    EXPECT_EQ(CSettingsStore::open(where)->kind(), CSettingsStore::Kind::ExeIni);
    tp::test::write_file(where.home_ini, "[Settings]\nCopyBuffer=128\n");
    auto store = CSettingsStore::open(where);
    EXPECT_EQ(store->kind(), CSettingsStore::Kind::HomeIni);
    int copy = 0;
    store->read("/Settings/CopyBuffer", copy);
    EXPECT_EQ(copy, 128);
}

TEST(SettingsStore, UserStoreIsCreatedInItsVersionedFolderPrivately) {
    TempDir dir;
    auto where = locations(dir);
    auto store = CSettingsStore::open(where);
    store->write("/Settings/EnableFadeout", true);
    // The file exists only after flush. It must carry no group or other permission bits.
    ASSERT_TRUE(store->flush());
    ASSERT_TRUE(std::filesystem::exists(where.user_store));
    auto perms = std::filesystem::status(where.user_store).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

TEST(SettingsStore, EveryValueFormRoundTrips) {
    TempDir dir;
    auto where = locations(dir);
    const std::vector<wxString> list = {"first", "", "with|bar", "ümlaut ☃"};
    {
        // The writing store lives in its own scope and is gone before open runs. open finds the
        // home INI that flush created and picks it.
        auto store = CSettingsStore::open_kind(CSettingsStore::Kind::HomeIni, where);
        store->write("/G/Flag", true);
        store->write("/G/Int", -42);
        store->write("/G/Text", wxString("a = b ; c \\ d"));
        store->write_time("/G/Time", int64_t{1} << 40);
        store->write_hotkey("/G/Hotkey", HotKey{3, 'K'});
        store->write_colours("/G/Normal", ColourSet{rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9)});
        // With a count of 2, only Text and Back0 are written under "/G/Sub/". Reading with the
        // same count leaves sub's Back1 at its earlier 1.
        store->write_colours("/G/Sub/", ColourSet{rgb(10, 20, 30), rgb(40, 50, 60), rgb(70, 80, 90)}, 2);
        store->write_list("/Mru", list);
        store->write_list("/Sep", {"x", "y", ""}, ',');
        ASSERT_TRUE(store->flush());
    }
    auto store = CSettingsStore::open(where);
    bool flag = false;
    int number = 0;
    wxString text;
    int64_t time = 0;
    HotKey hotkey;
    ColourSet normal, sub{1, 1, 1};
    std::vector<wxString> mru, sep;
    store->read("/G/Flag", flag);
    store->read("/G/Int", number);
    store->read("/G/Text", text);
    store->read_time("/G/Time", time);
    store->read_hotkey("/G/Hotkey", hotkey);
    store->read_colours("/G/Normal", normal);
    store->read_colours("/G/Sub/", sub, 2);
    store->read_list("/Mru", mru);
    store->read_list("/Sep", sep, ',');
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, -42);
    EXPECT_EQ(text, "a = b ; c \\ d");
    EXPECT_EQ(time, int64_t{1} << 40);
    EXPECT_EQ(hotkey, (HotKey{3, 'K'}));
    EXPECT_EQ(normal, (ColourSet{rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9)}));
    EXPECT_EQ(sub, (ColourSet{rgb(10, 20, 30), rgb(40, 50, 60), 1})); // Back1 not stored: kept
    EXPECT_EQ(mru, list);
    EXPECT_EQ(sep, (std::vector<wxString>{"x", "y", ""}));
    // The stored shapes others read: 0x00BBGGRR colours, "%d,%d" hot keys, MRUList letters.
    wxString raw;
    store->config().Read("/G/Normal_Text", &raw);
    EXPECT_EQ(raw, wxString::Format("%d", 0x030201));
    store->config().Read("/G/Sub/Back0", &raw);
    EXPECT_EQ(raw, wxString::Format("%d", 0x3C3228));
    store->config().Read("/G/Hotkey", &raw);
    EXPECT_EQ(raw, wxString::Format("%d,%d", 3, 'K'));
    store->config().Read("/Mru/MRUList", &raw);
    EXPECT_EQ(raw, "abcd");
}

TEST(SettingsStore, MissingOrMistypedValuesKeepTheDefault) {
    TempDir dir;
    auto where = locations(dir);
    tp::test::write_file(where.home_ini,
                         "[G]\nInt=seven\nTime=soon\nHotkey=7\nNormal_Text=255\nNormal_Back0=x\n");
    auto store = CSettingsStore::open(where);
    int number = 5;
    int64_t time = 9;
    HotKey hotkey{1, 2};
    ColourSet set{11, 12, 13};
    std::vector<wxString> list = {"keep"};
    store->read("/G/Int", number);
    store->read("/G/Missing", number);
    store->read_time("/G/Time", time);
    store->read_hotkey("/G/Hotkey", hotkey);
    store->read_colours("/G/Normal", set);
    store->read_list("/NoList", list);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(time, 9);
    EXPECT_EQ(hotkey, (HotKey{1, 2}));
    // Colours are read in order. Text takes 255, Back0 fails, and Back1 is never read, so it keeps
    // its 13 along with Back0's 12.
    EXPECT_EQ(set, (ColourSet{255, 12, 13})); // reading stops at the first unreadable value
    EXPECT_EQ(list, std::vector<wxString>{"keep"});
}

TEST(SettingsStore, ShorterListLeavesNoStaleElements) {
    TempDir dir;
    auto store = CSettingsStore::open(locations(dir));
    store->write_list("/L", {"a", "b", "c"});
    // Writing a one-item list over three items must remove the entries left from the longer list.
    store->write_list("/L", {"z"});
    std::vector<wxString> list;
    store->read_list("/L", list);
    EXPECT_EQ(list, std::vector<wxString>{"z"});
    EXPECT_FALSE(store->config().HasEntry("/L/b"));
}

TEST(SettingsStore, SwitchingToTheUserStoreRetiresBothIniFiles) {
    TempDir dir;
    auto where = locations(dir);
    tp::test::write_file(where.home_ini, "[A]\nx=1\n");
    tp::test::write_file(where.exe_ini, "[A]\nx=2\n");
    tp::test::write_file(where.home_ini + ".bak", "old backup");
    // The callback writes the values into the new store. Both INI files become ".bak", and the
    // older backup of the home INI is replaced by its current text.
    auto store = CSettingsStore::switch_to(CSettingsStore::Kind::UserStore, where,
                                           [](CSettingsStore& s) { s.write("/A/x", 3); });
    ASSERT_TRUE(store);
    EXPECT_FALSE(std::filesystem::exists(where.home_ini));
    EXPECT_FALSE(std::filesystem::exists(where.exe_ini));
    EXPECT_EQ(tp::test::read_file(where.home_ini + ".bak"), "[A]\nx=1\n");
    EXPECT_EQ(tp::test::read_file(where.exe_ini + ".bak"), "[A]\nx=2\n");
    // The next start finds no INI file and opens the per-user store with the saved values.
    auto next = CSettingsStore::open(where);
    EXPECT_EQ(next->kind(), CSettingsStore::Kind::UserStore);
    int x = 0;
    next->read("/A/x", x);
    EXPECT_EQ(x, 3);
    // Switching back to a text file writes the home INI, which then wins again.
    ASSERT_TRUE(CSettingsStore::switch_to(CSettingsStore::Kind::HomeIni, where,
                                          [](CSettingsStore& s) { s.write("/A/x", 4); }));
    EXPECT_EQ(CSettingsStore::open(where)->kind(), CSettingsStore::Kind::HomeIni);
}
