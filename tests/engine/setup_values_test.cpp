// The settings dialog's rules without a window: controls to keys, the colour and font rows, the
// start-up entry, export and store switching, and a damaged store.
#include "settings/engine/setup_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_env.h"

using namespace tp::engine;
using tp::test::TempDir;

namespace {

class ConfigHome {
  public:
    explicit ConfigHome(const std::string& path) {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~ConfigHome() {
        if (old_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    }

  private:
    std::string old_;
};

CSettingsStore::Locations locations(const TempDir& dir) {
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directories(dir / "bin");
    return {(dir / "home/wxTwinpane.ini").string(), (dir / "bin/wxtwinpane.ini").string(),
            (dir / "config/wxTwinpane/wxTwinpane/V01.00.00.conf").string()};
}

const BuiltinFonts kFonts = {"Sans 8", "Mono 10", "Mono 6", "Mono Bold 9", "Mono Bold 12"};
const SystemFonts kSystem = {"Cantarell 11", "DejaVu Sans Mono 10"};

// Bytes that are not UTF-8.
const char kNotUtf8[] = "[Settings]\nCopyBuffer=64\nText=\xff\xfe\xfd\n";

// Runs `body` as a user who cannot read root's private files (nobody) when the tests run as root,
// else as it is; answers its exit status. A store "left owned by root by a run under sudo".
int run_unprivileged(const std::function<int()>& body) {
    if (geteuid() != 0) return body();
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

} // namespace

// One table: what a control of the dialog stores into its key.
TEST(SetupValues, ControlsMapOntoTheirKeys) {
    EXPECT_EQ(fullscreen_style({false, false, false, false}), 23); // 1 + 2 + 4 + 16
    EXPECT_EQ(fullscreen_style({true, true, true, false}), 16);
    EXPECT_EQ(fullscreen_shown(24), (FullscreenShown{true, true, true, false})); // the default
    EXPECT_EQ(fullscreen_shown(23), (FullscreenShown{false, false, false, false}));
    EXPECT_EQ(size_format(true), 3);
    EXPECT_EQ(size_format(false), 0);

    // Pane schemes: White (value 3) is listed before B/W (2).
    EXPECT_EQ(kPaneSchemeValues[2], 3);
    EXPECT_EQ(kPaneSchemeValues[3], 2);
    EXPECT_EQ(pane_scheme_index(3), 2);
    EXPECT_EQ(pane_scheme_index(9), 0); // damaged: Classic

    // Colour choices: 0 and 1 as they are, anything else Custom.
    for (auto [stored, shown] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-1, 2}})
        EXPECT_EQ(colour_choice(stored), shown) << stored;

    // "System colors" for the panes turns "Show focus" on.
    COptions options;
    PaneColourRow system(1, options.custom_scheme, builtin_pane_scheme(3));
    store_pane_colours(options, system);
    EXPECT_EQ(options.color_scheme, 1);
    EXPECT_TRUE(options.EnableShowFocus);
    COptions white;
    store_pane_colours(white, PaneColourRow(3, white.custom_scheme, {}));
    EXPECT_EQ(white.color_scheme, 3);
    EXPECT_FALSE(white.EnableShowFocus);

    // Drivers of the Advanced page are the registry's setting keys.
    for (const char* driver : kDriverItems) EXPECT_TRUE(options.drivers.count(driver)) << driver;
}

TEST(SetupValues, BrowsingOnABuiltInSchemeCopiesItToCustomFirst) {
    const PaneScheme classic = builtin_pane_scheme(0);
    PaneScheme old_custom = builtin_pane_scheme(2);
    PaneColourRow row(0, old_custom, {});
    row.choose(3); // White shows White; the custom colours stay apart
    EXPECT_EQ(row.shown(), builtin_pane_scheme(3));
    row.choose(4);
    EXPECT_EQ(row.shown(), old_custom);
    row.choose(0);
    row.pick(4, rgb(1, 2, 3)); // "Text - selected" on Classic
    EXPECT_EQ(row.value(), kPaneCustom);
    PaneScheme expected = classic;
    expected.selected.text = rgb(1, 2, 3);
    EXPECT_EQ(row.custom(), expected);
    row.pick(0, rgb(9, 9, 9)); // on Custom only the element changes
    expected.normal.text = rgb(9, 9, 9);
    EXPECT_EQ(row.custom(), expected);

    // The elements' places in the scheme.
    PaneScheme s{};
    for (int e = 0; e < kPaneElements; ++e) set_pane_element(s, e, static_cast<StoredColour>(e + 1));
    EXPECT_EQ(s.normal, (ColourSet{1, 3, 4}));
    EXPECT_EQ(s.focus, (ColourSet{2, 6, 0}));
    EXPECT_EQ(s.selected, (ColourSet{5, 7, 8}));

    // A viewer row: Text and Background, Back1 kept; a stored 2 opens Custom.
    const ColourSet classic_hex{rgb(0, 255, 255), rgb(0, 0, 128), 0};
    ViewerColourRow hex(2, {ColourSet{1, 2, 77}, {}}, {{{classic_hex, {}}, {ColourSet{5, 6, 0}, {}}}}, false);
    EXPECT_EQ(hex.choice(), 2);
    EXPECT_EQ(hex.colour(1), 2u);
    hex.choose(0);
    EXPECT_EQ(hex.colour(0), classic_hex.text);
    hex.pick(1, rgb(8, 8, 8));
    EXPECT_EQ(hex.choice(), 2);
    EXPECT_EQ(hex.custom()[0], (ColourSet{classic_hex.text, rgb(8, 8, 8), 77}));

    // The key bar: Text 1, Text 2, Background 1, Background 2 over "Key" and "Text".
    ViewerColourRow keybar(0, {}, {{{ColourSet{11, 12, 0}, ColourSet{21, 22, 0}}, {}}}, true);
    EXPECT_EQ(keybar.elements(), 4);
    EXPECT_EQ(keybar.colour(0), 11u);
    EXPECT_EQ(keybar.colour(1), 21u);
    EXPECT_EQ(keybar.colour(2), 12u);
    EXPECT_EQ(keybar.colour(3), 22u);
    keybar.pick(3, 99);
    EXPECT_EQ(keybar.custom()[0], (ColourSet{11, 12, 0}));
    EXPECT_EQ(keybar.custom()[1], (ColourSet{21, 99, 0}));
}

TEST(SetupValues, FontRowsFindTheirChoiceAndGiveTheirFont) {
    const auto& rows = font_rows();
    // Simple text lists Small second; its value stays 2, and Small is built-in font 2 everywhere.
    EXPECT_EQ(rows[2].choices[1], kFontSmall);
    EXPECT_EQ(font_for_choice(2, kFontSmall, kFonts, kSystem, "", false), kFonts[2]);
    EXPECT_EQ(font_for_choice(0, kFontSmall, kFonts, kSystem, "", false), kFonts[2]);
    // Defaults: 0 Panel and Database, 1 Simple text, 2 Quickview and Hex, 3 Keybar (4 translated).
    const int defaults[] = {0, 2, 1, 2, 0, 3};
    for (size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(font_for_choice(r, kFontDefault, kFonts, kSystem, "", false), kFonts[static_cast<size_t>(defaults[r])]);
    EXPECT_EQ(font_for_choice(5, kFontDefault, kFonts, kSystem, "", true), kFonts[4]);
    EXPECT_EQ(font_for_choice(0, kFontSystem, kFonts, kSystem, "", false), kSystem.gui);
    EXPECT_EQ(font_for_choice(3, kFontSystem, kFonts, kSystem, "", false), kSystem.fixed);
    EXPECT_EQ(font_for_choice(4, kFontCustom, kFonts, kSystem, "Serif 14", false), "Serif 14");

    auto describe = [](size_t row) {
        return [row](FontChoice c) { return font_for_choice(row, c, kFonts, kSystem, "", false); };
    };
    EXPECT_EQ(match_font(rows[2], kFonts[2], describe(2)), kFontSmall);
    EXPECT_EQ(match_font(rows[2], kFonts[1], describe(2)), kFontDefault);
    EXPECT_EQ(match_font(rows[0], kSystem.gui, describe(0)), kFontSystem);
    EXPECT_EQ(match_font(rows[0], "Serif 14", describe(0)), kFontCustom);
    // Quickview's Default is built-in font 2, so the same font is Default there (first match).
    EXPECT_EQ(match_font(rows[1], kFonts[2], describe(1)), kFontDefault);
    // Database offers no Small: font 2 there is Custom.
    EXPECT_EQ(match_font(rows[4], kFonts[2], describe(4)), kFontCustom);
}

TEST(SetupValues, StartupEntryRoundTripsAllFiveChoices) {
    TempDir dir;
    ConfigHome home((dir / "config").string());
    const std::string exe = "/opt/my apps/twinpane";
    for (StartupChoice c : {kStartTray, kStartMinimized, kStartNormal, kStartMaximized, kStartOff}) {
        ASSERT_EQ(write_startup(c, "wxTwinpane", exe), 0) << c;
        EXPECT_EQ(startup_choice(tp::platform::read_autostart("wxTwinpane")), c) << c;
    }
    // Off without an entry is success: there is nothing to remove.
    EXPECT_EQ(write_startup(kStartOff, "wxTwinpane", exe), 0);
    // Read back without case.
    tp::test::write_file(dir / "config/autostart/wxTwinpane.desktop", "[Desktop Entry]\nExec=twinpane --Show=MAXIMIZED\n");
    EXPECT_EQ(startup_choice(tp::platform::read_autostart("wxTwinpane")), kStartMaximized);
    ASSERT_EQ(write_startup(kStartMinimized, "wxTwinpane", exe), 0);
    EXPECT_NE(tp::test::read_file(dir / "config/autostart/wxTwinpane.desktop")
                  .find("Exec=\"/opt/my apps/twinpane\" --show=minimized\n"),
              std::string::npos);
}

TEST(SetupValues, ApplyPlanNamesWhatChanged) {
    COptions a, b;
    EXPECT_FALSE(plan_apply(a, b).separator || plan_apply(a, b).plugins || plan_apply(a, b).hotkey);
    b.WLX_Enable = false;
    b.Hotkey = {3, 'K'};
    auto plan = plan_apply(a, b);
    EXPECT_TRUE(plan.plugins);
    EXPECT_TRUE(plan.hotkey);
    EXPECT_FALSE(plan.separator);
    COptions c;
    c.drivers["arj"] = !c.drivers["arj"];
    EXPECT_TRUE(plan_apply(a, c).plugins);
}

// Export writes every option into a fresh file, whatever stood at the chosen path before.
TEST(SetupValues, ExportReplacesExistingAndUnreadableFilesWhole) {
    TempDir dir;
    COptions options;
    options.CopyBuffer = 2048;
    options.Password_zip = "secret-zip";
    options.Password_debug = "secret-debug";
    auto save_all = [&](CSettingsStore& s) { options.save(s); };
    for (const char* name : {"export.conf", "export.ini"}) {
        const auto existing = (dir / name).string();
        tp::test::write_file(existing, "[Stale]\nOld=1\n");
        ASSERT_EQ(export_store(existing, save_all), "") << name;
        const std::string text = tp::test::read_file(existing);
        EXPECT_EQ(text.find("Stale"), std::string::npos) << name;
        EXPECT_NE(text.find("CopyBuffer=2048"), std::string::npos) << name;
        EXPECT_EQ(text.find("secret"), std::string::npos) << name;

        tp::test::write_file(existing, kNotUtf8);
        ASSERT_EQ(export_store(existing, save_all), "") << name;
        EXPECT_NE(tp::test::read_file(existing).find("CopyBuffer=2048"), std::string::npos) << name;
    }
    // A folder that cannot take the file: the reason, and nothing left behind.
    const auto missing = (dir / "no/such/folder/x.ini").string();
    EXPECT_NE(export_store(missing, save_all), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2); // the two exports
}

TEST(SetupValues, SwitchingBothWaysAndIntoAnUnreadableStore) {
    TempDir dir;
    auto where = locations(dir);
    COptions options;
    options.CopyBuffer = 1024;
    auto save_all = [&](CSettingsStore& s) { options.save(s); };

    // Config folder -> Text file: the INI file holds the options.
    auto ini = CSettingsStore::switch_to(CSettingsStore::Kind::HomeIni, where, save_all);
    ASSERT_TRUE(ini);
    EXPECT_NE(tp::test::read_file(where.home_ini).find("CopyBuffer=1024"), std::string::npos);
    // Text file -> Config folder: the INI file becomes ".bak", the store holds the same values.
    auto user = CSettingsStore::switch_to(CSettingsStore::Kind::UserStore, where, save_all);
    ASSERT_TRUE(user);
    EXPECT_FALSE(std::filesystem::exists(where.home_ini));
    EXPECT_TRUE(std::filesystem::exists(where.home_ini + ".bak"));
    EXPECT_EQ(CSettingsStore::open(where)->kind(), CSettingsStore::Kind::UserStore);
    int copy = 0;
    CSettingsStore::open(where)->read("/Settings/CopyBuffer", copy);
    EXPECT_EQ(copy, 1024);

    // Into a store that cannot be read (private to another user): refused with a reason, nothing
    // renamed, nothing lost.
    std::filesystem::rename(where.home_ini + ".bak", where.home_ini);
    const std::string stored = tp::test::read_file(where.user_store);
    std::filesystem::permissions(where.user_store, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    for (auto p : {dir.path(), dir.path() / "home", dir.path() / "config", dir.path() / "config/wxTwinpane",
                   dir.path() / "config/wxTwinpane/wxTwinpane"})
        std::filesystem::permissions(p, std::filesystem::perms::all);
    std::filesystem::permissions(where.home_ini, std::filesystem::perms::all);
    if (geteuid() != 0) std::filesystem::permissions(where.user_store, std::filesystem::perms::none);
    const int status = run_unprivileged([&] {
        auto store = CSettingsStore::open_kind(CSettingsStore::Kind::UserStore, where);
        if (store->flush() || store->error().empty()) return 1;
        store.reset();
        wxString reason;
        if (CSettingsStore::switch_to(CSettingsStore::Kind::UserStore, where, save_all, &reason)) return 2;
        if (reason.empty()) return 3;
        if (!std::filesystem::exists(where.home_ini) || std::filesystem::exists(where.home_ini + ".bak")) return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
    std::filesystem::permissions(where.user_store, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(tp::test::read_file(where.user_store), stored);
}

// A damaged store: values come back into range, the lines not understood stay, and an
// unreadable file is never replaced.
TEST(SetupValues, DamagedStoreGivesValidValuesAndKeepsItsLines) {
    TempDir dir;
    auto where = locations(dir);
    for (auto [copy_buffer, expected] : std::vector<std::pair<const char*, int>>{
             {"0", 4}, {"2147483648", 65536}, {"-5", 4}, {"70000", 65536}, {"300", 300}}) {
        tp::test::write_file(where.home_ini, std::string("[Settings]\nno equals sign here\n\x01\x02 junk\nCopyBuffer=") +
                                                 copy_buffer +
                                                 "\nHotkey=99,1234\n[VisualState]\ncolor_scheme=9\n"
                                                 "[Keybar]\nDefaultColor=7\n[Viewers/Hex]\nDefaultColor=2\n");
        auto store = CSettingsStore::open(where);
        COptions options;
        options.load(*store, time(nullptr), {dir.path().string(), (dir / "data").string(), (dir / "dl").string()});
        options.clamp();
        EXPECT_EQ(options.CopyBuffer, expected) << copy_buffer;
        EXPECT_EQ(options.color_scheme, 0);
        EXPECT_EQ(options.Keybar_DefaultColor, 2);
        EXPECT_EQ(options.hex.DefaultColor, 2);
        EXPECT_EQ(options.Hotkey, HotKey{});
        options.save(*store);
        ASSERT_TRUE(store->flush());
        const std::string text = tp::test::read_file(where.home_ini);
        EXPECT_NE(text.find("no equals sign here"), std::string::npos);
        EXPECT_NE(text.find("\x01\x02 junk"), std::string::npos);
    }
    // Text that is not UTF-8 is either read (and written back byte for byte) or refused (and
    // not written): either way the file keeps what it held.
    tp::test::write_file(where.home_ini, kNotUtf8);
    {
        auto store = CSettingsStore::open(where);
        COptions options;
        options.load(*store, time(nullptr), {dir.path().string(), (dir / "data").string(), (dir / "dl").string()});
        options.clamp();
        options.save(*store);
        store->flush();
    }
    EXPECT_NE(tp::test::read_file(where.home_ini).find("Text=\xff\xfe\xfd\n"), std::string::npos);
}
