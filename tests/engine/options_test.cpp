/*
 * Tests the options record: its defaults on construction, a save and load through a settings store
 * that covers every key, the first-run flag, SessionToday handling, the MediaTypes upgrade, folder
 * defaults and limits, and how the driver flags fill a file-system registry. Mutator and Dumper
 * are visitors passed to COptions::visit. Mutator moves every value away from its default, and
 * Dumper writes every value as text, so two records can be compared by their dumps. Fixture points
 * the store's three file locations and the program's folders into a temporary directory.
 */
#include "engine/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/test_env.h"

using namespace tp::engine;
using tp::test::TempDir;

namespace {

// Changes every stored value away from its default, differently for each key.
struct Mutator {
    // The running counter gives each key a different new value, so mixing up two keys of the same
    // type shows in the dump.
    int n = 0;
    void operator()(const wxString&, bool& v) { v = !v; }
    void operator()(const wxString&, int& v) { v += 7 + n++; }
    void operator()(const wxString&, int64_t& v) { v = 1700000000 + n++; }
    void operator()(const wxString& k, wxString& v) { v = "/changed" + k + wxString::Format("%d", n++); }
    // Modifier 2, with a letter that cycles from 'A' to 'Z' through n % 26.
    void operator()(const wxString&, HotKey& v) { v = {2, 'A' + n++ % 26}; }
    void operator()(const wxString&, ColoursKey c) {
        // A third colour is set only when the key has three, and is otherwise left at 0.
        c.set = {rgb(n, 1, 2), rgb(3, n, 4), c.count == 3 ? rgb(5, 6, n) : 0};
        ++n;
    }
    void operator()(const wxString&, FontKey f) { f.font = wxString::Format("Sans %d", 8 + n++); }
    void operator()(const wxString&, ListKey l) { l.list = {"x|y", wxString::Format("%d", n++)}; }
    void operator()(const wxString&, SecretKey s) { s.text = wxString::Format("secret%d", n++); }
    void operator()(const wxString&, DriversKey d) {
        // Every driver flag is flipped.
        for (auto& [name, flag] : d.flags) flag = !flag;
    }
};

// Writes every value as text, key by key, to compare two records.
struct Dumper {
    // One key=value line per value, one line per list element, and one line per driver with the
    // driver's name added to the key.
    std::ostringstream out;
    void line(const wxString& k, const wxString& v) { out << k.utf8_string() << '=' << v.utf8_string() << '\n'; }
    void operator()(const wxString& k, bool& v) { line(k, v ? "1" : "0"); }
    void operator()(const wxString& k, int& v) { line(k, wxString::Format("%d", v)); }
    void operator()(const wxString& k, int64_t& v) { line(k, wxString::Format("%lld", (long long)v)); }
    void operator()(const wxString& k, wxString& v) { line(k, v); }
    void operator()(const wxString& k, HotKey& v) { line(k, wxString::Format("%d,%d", v.modifiers, v.key)); }
    void operator()(const wxString& k, ColoursKey c) {
        line(k, wxString::Format("%u %u %u/%d", c.set.text, c.set.back0, c.set.back1, c.count));
    }
    void operator()(const wxString& k, FontKey f) { line(k, f.font); }
    void operator()(const wxString& k, ListKey l) {
        for (auto& e : l.list) line(k, e);
    }
    void operator()(const wxString& k, SecretKey s) { line(k, s.text); }
    void operator()(const wxString& k, DriversKey d) {
        for (auto& [name, flag] : d.flags) line(k + name, flag ? "1" : "0");
    }
};

std::string dump(COptions& o) {
    Dumper d;
    o.visit(d);
    return d.out.str();
}

// The store gets three paths (two ini files and a config file). The program paths are exe, data
// and downloads; data and downloads are not created here.
struct Fixture {
    TempDir dir;
    CSettingsStore::Locations where;
    COptions::Paths paths;
    Fixture() {
        // Keeps the user's keyring out of reach also when the test program is run by hand.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        std::filesystem::create_directories(dir / "home");
        std::filesystem::create_directories(dir / "bin");
        where = {(dir / "home/wxTwinpane.ini").string(), (dir / "bin/wxtwinpane.ini").string(),
                 (dir / "config/store.conf").string()};
        paths = {(dir / "bin").string(), (dir / "data").string(), (dir / "home/Downloads").string()};
    }
    std::unique_ptr<CSettingsStore> store() { return CSettingsStore::open(where); }
};

constexpr time_t kNoon = 1700049600; // 2023-11-15 12:00 UTC

} // namespace

TEST(Options, DefaultsOfAFreshRecord) {
    // The five defaults supply the fonts: hex reuses the third, like quick, and database reuses
    // the first, like pane.
    COptions o({"f0", "f1", "f2", "f3", "f4"});
    EXPECT_EQ(o.font_pane, "f0");
    EXPECT_EQ(o.font_editor, "f1");
    EXPECT_EQ(o.font_quick, "f2");
    EXPECT_EQ(o.font_hex, "f2");
    EXPECT_EQ(o.font_keybar, "f3");
    EXPECT_EQ(o.font_database, "f0");
    EXPECT_EQ(o.FullScreenStyle, 24);
    // 524288 bytes is 512 × 1024.
    EXPECT_EQ(o.copy_buffer_bytes(), 524288u);
    EXPECT_EQ(o.MediaTypes, "mp3,gif,mpeg,avi,wma,wmv,wav,mid");
    EXPECT_EQ(o.custom_scheme, builtin_pane_scheme(0));
    EXPECT_EQ(o.keybar_text, (ColourSet{rgb(0, 0, 0), rgb(0, 128, 128), 0}));
    EXPECT_EQ(o.hex.colours.back0, rgb(0, 0, 128));
    EXPECT_TRUE(o.drivers.at("zip"));
    EXPECT_FALSE(o.drivers.at("winss"));
    // Thirteen driver flags; zip is on and winss is off.
    EXPECT_EQ(o.drivers.size(), 13u);
    EXPECT_EQ(o.tools[1].name, "Text editor");
}

TEST(Options, LoadAndSaveMirrorEveryKey) {
    Fixture f;
    COptions changed;
    Mutator m;
    changed.visit(m);
    {
        auto store = f.store();
        changed.save(*store);
        ASSERT_TRUE(store->flush());
    }
    COptions loaded;
    auto store = f.store();
    // Passing the saved SessionToday as the current time keeps that value on load, so it matches
    // in the dump.
    loaded.load(*store, static_cast<time_t>(changed.SessionToday), f.paths);
    // The tests run without a keyring (no session bus), and passwords never go into the file.
    EXPECT_EQ(loaded.Password_zip, "");
    EXPECT_EQ(loaded.Password_debug, "");
    // Mutator stored "secret" in every SecretKey, so the word must not appear in any file the
    // store wrote.
    for (auto& entry : std::filesystem::recursive_directory_iterator(f.dir.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("secret"), std::string::npos) << entry.path();
    }
    // The passwords are not loaded back, so they are cleared before the two dumps are compared.
    changed.Password_zip.clear();
    changed.Password_debug.clear();
    EXPECT_EQ(dump(loaded), dump(changed));
    // The store already held saved data, so this is not a first run.
    EXPECT_FALSE(loaded.first_run());
}

TEST(Options, FirstRunIsSeenOnceAndSurvivesAnUnsavedExit) {
    Fixture f;
    COptions first;
    {
        auto store = f.store();
        first.load(*store, kNoon, f.paths);
        ASSERT_TRUE(store->flush()); // as a crash after loading: nothing saved but the load's writes
    }
    // The first load saw an empty store.
    EXPECT_TRUE(first.first_run());
    COptions second;
    auto store = f.store();
    second.load(*store, kNoon, f.paths);
    EXPECT_FALSE(second.first_run());
}

TEST(Options, SessionTodayKeepsTodaysFirstStartOnly) {
    Fixture f;
    auto store = f.store();
    // An hour before kNoon falls on the same day, so the stored start is kept.
    store->write_time("/Settings/SessionToday", kNoon - 3600);
    COptions today;
    today.load(*store, kNoon, f.paths);
    EXPECT_EQ(today.SessionToday, kNoon - 3600);

    // Three days earlier is a past day: SessionToday becomes the current time and is stored again
    // at once.
    store->write_time("/Settings/SessionToday", kNoon - 3 * 86400);
    COptions later;
    later.load(*store, kNoon, f.paths);
    EXPECT_EQ(later.SessionToday, kNoon);
    int64_t written = 0;
    store->read_time("/Settings/SessionToday", written); // written back at once
    EXPECT_EQ(written, kNoon);
}

TEST(Options, MediaTypesUpgradeReplacesOnlyOldDefaults) {
    struct Case {
        const char* stored;
        const char* loaded;
    } cases[] = {
        {"mp3,gif,mpeg,avi", "mp3,gif,mpeg,avi,wma,wmv,wav,mid"},
        {"mp3,gif,mpeg,avi,wma,wmv,wav", "mp3,gif,mpeg,avi,wma,wmv,wav,mid"},
        {"", "mp3,gif,mpeg,avi,wma,wmv,wav,mid"},
        {"mp3,ogg", "mp3,ogg"},
        {"mp3,gif,mpeg", "mp3,gif,mpeg"},
    };
    for (const auto& c : cases) {
        Fixture f;
        auto store = f.store();
        store->write("/Settings/MediaTypes", wxString(c.stored));
        COptions o;
        o.load(*store, kNoon, f.paths);
        EXPECT_EQ(o.MediaTypes, c.loaded) << c.stored;
    }
}

TEST(Options, PathDefaultsLogPathAndLimits) {
    Fixture f;
    auto store = f.store();
    // A relative language folder is resolved against exe_folder.
    store->write("/Settings/Folder_Language", wxString("lang"));
    store->write("/Debug/Password_zip", wxString(100, 'p'));
    store->write("/Settings/CopyBuffer", 64);
    COptions o;
    o.load(*store, kNoon, f.paths);
    // A stored password of 100 characters is cut to 79.
    EXPECT_EQ(o.Folder_Language, wxString::FromUTF8(f.paths.exe_folder + "/lang"));
    EXPECT_EQ(o.Folder_Downloads, wxString::FromUTF8(f.paths.downloads));
    EXPECT_EQ(o.PluginFolder, wxString::FromUTF8(f.paths.exe_folder + "/plugins"));
    // The default plugin folder under exe_folder is created during load, as is the data folder
    // that holds the log.
    EXPECT_TRUE(std::filesystem::is_directory(f.paths.exe_folder + "/plugins"));
    EXPECT_EQ(o.LogPath, wxString::FromUTF8(f.paths.data_folder + "/tpn.log"));
    EXPECT_TRUE(std::filesystem::is_directory(f.paths.data_folder));
    EXPECT_EQ(o.Password_zip.size(), 79u);
    // CopyBuffer is stored in KiB: 64 × 1024 = 65536 bytes.
    EXPECT_EQ(o.copy_buffer_bytes(), 65536u);
}

// An installed program passes the folders of its installation: they are the defaults, and a stored
// folder still wins.
TEST(Options, InstalledFoldersAreTheDefaults) {
    Fixture f;
    f.paths.language_folder = (f.dir / "share/locale").string();
    f.paths.plugin_folder = (f.dir / "lib/wxtwinpane/plugins").string();
    std::filesystem::create_directories(f.paths.plugin_folder);
    {
        auto store = f.store();
        COptions o;
        o.load(*store, kNoon, f.paths);
        EXPECT_EQ(o.Folder_Language, wxString::FromUTF8(f.paths.language_folder));
        EXPECT_EQ(o.PluginFolder, wxString::FromUTF8(f.paths.plugin_folder));
        // With an installed plugin folder given, no plugins folder is created next to the program.
        EXPECT_FALSE(std::filesystem::exists(f.paths.exe_folder + "/plugins"));
    }
    auto store = f.store();
    store->write("/Plugin/Folder", wxString("/srv/plugins"));
    COptions o;
    o.load(*store, kNoon, f.paths);
    // A folder stored in the settings wins over the installed default.
    EXPECT_EQ(o.PluginFolder, "/srv/plugins");
}

TEST(Options, DriverFlagsFillTheFileSystemRegistry) {
    COptions o;
    tp::fs::FSRegistry reg;
    o.fill_registry(reg);
    EXPECT_TRUE(reg.contains(tp::fs::kClassZip));
    EXPECT_TRUE(reg.contains(tp::fs::kClassHost));
    EXPECT_FALSE(reg.contains(tp::fs::kClassWinss)); // off by default
    o.drivers["zip"] = false;
    o.drivers["winss"] = true;
    // A second fill reflects the flags as they are now, and also removes classes that were turned
    // off, such as zip here.
    o.fill_registry(reg);
    EXPECT_FALSE(reg.contains(tp::fs::kClassZip));
    EXPECT_TRUE(reg.contains(tp::fs::kClassWinss));
}
