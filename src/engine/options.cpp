/*
 * Keeps the program's settings in COptions and moves them through a CSettingsStore. The
 * constructor sets the defaults. visit walks the settings, pairing each key with its field, and
 * Loader and Saver supply one overload per kind of value. load reads everything, then stamps the
 * session date, upgrades old defaults, resolves folders and looks up tools. clamp puts
 * out-of-range values back in range, and fill_registry passes the driver switches to the
 * file-system registry.
 */
#include "engine/options.h"

#include <wx/filename.h>

#include <algorithm>

#include "fs/fs.h"
#include "platform/desktop.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"

namespace tp::engine {

namespace {

// The longest password kept; a longer one, whether from the keyring or the file, is cut to 79
// characters.
constexpr size_t kSecretMax = 79;

// Older defaults of MediaTypes that an upgrade replaces with the current one.
constexpr const char* kOldMediaTypes[] = {"", "mp3,gif,mpeg,avi", "mp3,gif,mpeg,avi,wma,wmv,wav"};

// Programs tried, in order, for a tool that has no path yet.
const std::vector<std::vector<std::string>> kToolCandidates = {
    {"catfish", "gnome-search-tool", "searchmonkey"},
    {"gnome-text-editor", "gedit", "kate", "mousepad", "xed", "pluma", "featherpad", "leafpad"},
    {"ghex", "okteta", "bless"},
    {"kdiff3", "meld", "kompare"},
    {"eog", "ristretto", "gwenview", "gpicview", "feh"},
};

// The keyring names a password after its settings key: "/Debug/Password_zip" -> "Debug/Password_zip".
std::string secret_key_name(const wxString& key) {
    wxString k = key;
    if (k.StartsWith("/")) k.Remove(0, 1);
    return std::string(k.utf8_str());
}

// Function object for visit: each overload reads one kind of value from under its settings key
// into the field it is given.
struct Loader {
    CSettingsStore& s;
    void operator()(const wxString& k, bool& v) { s.read(k, v); }
    void operator()(const wxString& k, int& v) { s.read(k, v); }
    void operator()(const wxString& k, int64_t& v) { s.read_time(k, v); }
    void operator()(const wxString& k, wxString& v) { s.read(k, v); }
    void operator()(const wxString& k, HotKey& v) { s.read_hotkey(k, v); }
    void operator()(const wxString& k, ColoursKey c) { s.read_colours(k, c.set, c.count); }
    void operator()(const wxString& k, FontKey f) { s.read(k, f.font); }
    void operator()(const wxString& k, ListKey l) { s.read_list(k, l.list); }
    // A password comes from the desktop's keyring; a value typed into the settings file by hand
    // is still honoured when the keyring holds none.
    void operator()(const wxString& k, SecretKey t) {
        std::string secret;
        if (tp::platform::secret_lookup(secret_key_name(k), &secret) == tp::platform::SecretResult::Ok)
            t.text = wxString::FromUTF8(secret);
        else
            s.read(k, t.text);
        // The truncation applies to a keyring value and to a file value alike.
        if (t.text.size() > kSecretMax) t.text.Truncate(kSecretMax);
    }
    void operator()(const wxString& k, DriversKey d) {
        // Each driver flag is stored under its own key: the prefix k followed by the driver's
        // name.
        for (auto& [name, flag] : d.flags) s.read(k + name, flag);
    }
};

// The counterpart of Loader for writing; it gets the same keys, so a saved value loads back from
// the same place.
struct Saver {
    CSettingsStore& s;
    void operator()(const wxString& k, bool& v) { s.write(k, v); }
    void operator()(const wxString& k, int& v) { s.write(k, v); }
    void operator()(const wxString& k, int64_t& v) { s.write_time(k, v); }
    void operator()(const wxString& k, wxString& v) { s.write(k, v); }
    void operator()(const wxString& k, HotKey& v) { s.write_hotkey(k, v); }
    void operator()(const wxString& k, ColoursKey c) { s.write_colours(k, c.set, c.count); }
    void operator()(const wxString& k, FontKey f) { s.write(k, f.font); }
    void operator()(const wxString& k, ListKey l) { s.write_list(k, l.list); }
    // Passwords are never written into the settings file: they go to the keyring, and once it
    // holds them a copy typed into the file by hand is removed from there. Without a keyring the
    // file is left as the user wrote it.
    void operator()(const wxString& k, SecretKey t) {
        auto stored = tp::platform::secret_store(secret_key_name(k), std::string(t.text.utf8_str()));
        // DeleteEntry with false keeps the group even when this was its last entry. When storing
        // fails, the file is neither written nor changed.
        if (stored == tp::platform::SecretResult::Ok) s.config().DeleteEntry(k, false);
    }
    void operator()(const wxString& k, DriversKey d) {
        for (auto& [name, flag] : d.flags) s.write(k + name, flag);
    }
};

// Compares calendar year and day of year in local time: 23:59 and 00:01 the next day differ, while
// any two times on one day match.
bool same_local_date(time_t a, time_t b) {
    tm ta{}, tb{};
    localtime_r(&a, &ta);
    localtime_r(&b, &tb);
    return ta.tm_year == tb.tm_year && ta.tm_yday == tb.tm_yday;
}

// A folder option: made absolute (relative paths count from the executable's folder); an empty
// value takes `fallback`. When `create` is set the folder is created if missing, and when that
// fails the executable's folder is used instead.
wxString folder_option(const wxString& value, const std::string& fallback, const std::string& exe_folder,
                       bool create) {
    // For example, value "plugins" with exe_folder "/opt/tp" gives "/opt/tp/plugins", while an
    // absolute value keeps its path. DirName treats the whole string as a folder, and GetPath
    // returns it without a trailing separator.
    wxString path = value.empty() ? wxString::FromUTF8(fallback) : value;
    wxFileName fn = wxFileName::DirName(path);
    fn.MakeAbsolute(wxString::FromUTF8(exe_folder));
    path = fn.GetPath();
    // A non-zero result from make_folders counts as failure.
    if (create && !platform::is_folder(path.utf8_string()) && platform::make_folders(path.utf8_string()) != 0)
        return wxString::FromUTF8(exe_folder);
    return path;
}

} // namespace

const std::vector<std::string>& tool_candidates(size_t tool) {
    static const std::vector<std::string> none;
    // An index past the table gives a shared empty list instead of reading out of range.
    return tool < kToolCandidates.size() ? kToolCandidates[tool] : none;
}

// Only 2 and 3 select B/W and White; every other number, including 0 and 1, gives Classic.
PaneScheme builtin_pane_scheme(int scheme) {
    switch (scheme) {
    case 2: // B/W
        return {{rgb(128, 128, 128), rgb(0, 0, 0), rgb(0, 0, 0)},
                {rgb(0, 0, 0), rgb(128, 128, 128), rgb(128, 128, 128)},
                {rgb(255, 255, 255), rgb(0, 0, 0), rgb(0, 0, 0)}};
    case 3: // White
        return {{rgb(0, 0, 0), rgb(255, 255, 255), rgb(216, 216, 216)},
                {rgb(0, 0, 0), rgb(128, 128, 128), rgb(128, 128, 128)},
                {rgb(0, 0, 0), rgb(168, 168, 168), rgb(168, 168, 168)}};
    default: // Classic
        return {{rgb(0, 255, 255), rgb(0, 0, 128), rgb(0, 0, 112)},
                {rgb(0, 0, 128), rgb(0, 128, 128), rgb(0, 128, 128)},
                {rgb(255, 255, 0), rgb(0, 0, 128), rgb(0, 0, 112)}};
    }
}

// The hex view shares the quick font and the database view the pane font; archive copies the hex
// colours and database the editor colours.
COptions::COptions(const BuiltinFonts& fonts) : builtin_fonts_(fonts) {
    font_pane = fonts[0];
    font_editor = fonts[1];
    font_quick = fonts[2];
    font_hex = fonts[2];
    font_keybar = fonts[3];
    font_database = fonts[0];
    custom_scheme = builtin_pane_scheme(0);
    keybar_key = {rgb(255, 255, 255), rgb(0, 0, 0), 0};
    keybar_text = {rgb(0, 0, 0), rgb(0, 128, 128), 0};
    viewer.colours = custom_scheme.normal;
    editor.colours = {rgb(255, 255, 255), rgb(0, 0, 255), 0};
    hex.colours = {rgb(0, 255, 255), rgb(0, 0, 128), 0};
    archive.colours = hex.colours;
    database.colours = editor.colours;
    const char* tool_names[] = {"Search", "Text editor", "Hex editor", "File compare", "Image viewer"};
    // Tool name i pairs with row i of kToolCandidates, so the two lists must keep the same order.
    for (size_t i = 0; i < tools.size(); ++i) tools[i].name = tool_names[i];
    // Registry rows without a settings key get no entry here.
    for (int id = 0; id < fs::kClassCount; ++id) {
        const fs::FSFormat& row = fs::registry_row(id);
        if (row.setting_key) drivers[row.setting_key] = row.enabled_by_default;
    }
}

void COptions::load(CSettingsStore& store, time_t process_start, const Paths& paths) {
    Loader loader{store};
    const int64_t no_stamp = -1;
    // -1 marks a missing stamp, so a value still equal to -1 after visit counts as absent.
    SessionToday = no_stamp;
    visit(loader);

    // The first start of the day: a stamp from today stays, anything else becomes this start.
    if (SessionToday == no_stamp || !same_local_date(static_cast<time_t>(SessionToday), process_start))
        SessionToday = process_start;
    // The stamp is written at once, so a second start on the same day keeps this first start's
    // stamp.
    store.write_time("/Settings/SessionToday", SessionToday);

    for (const char* old : kOldMediaTypes) {
        // A value equal to any of the older defaults is replaced by kMediaTypes.
        if (MediaTypes == old) MediaTypes = kMediaTypes;
    }
    if (HtmlTypes.empty()) HtmlTypes = "htm,html,pdf";
    if (Slash.empty()) Slash = "/";

    const std::string language = paths.language_folder.empty() ? paths.exe_folder + "/locale" : paths.language_folder;
    const std::string plugins = paths.plugin_folder.empty() ? paths.exe_folder + "/plugins" : paths.plugin_folder;
    Folder_Language = folder_option(Folder_Language, language, paths.exe_folder, false);
    Folder_Downloads = folder_option(Folder_Downloads, paths.downloads, paths.exe_folder, false);
    // The plugin folder is created only when the setting was empty; a configured folder is used as
    // given, even when it does not exist.
    PluginFolder = folder_option(PluginFolder, plugins, paths.exe_folder, PluginFolder.empty());

    bool first = true;
    // The default true survives only when the key is absent, and false is written straight back,
    // so first_run_ is true on one load only.
    store.read("/RunOnce/0", first);
    store.write("/RunOnce/0", false);
    first_run_ = first;

    // The data folder is created before the log path inside it is set.
    if (LogPath.empty()) {
        platform::make_folders(paths.data_folder);
        LogPath = wxString::FromUTF8(paths.data_folder) + "/tpn.log";
    }

    for (size_t i = 0; i < tools.size(); ++i) {
        if (!tools[i].Path.empty()) continue;
        // Keeps the first candidate that find_program locates; if none is found, the tool stays
        // without a path.
        for (const std::string& candidate : kToolCandidates[i]) {
            std::string found = platform::find_program(candidate);
            if (!found.empty()) {
                tools[i].Path = wxString::FromUTF8(found);
                break;
            }
        }
    }
}

void COptions::clamp() {
    // within replaces an out-of-range value with a fallback, unlike std::clamp, which moves it to
    // the nearest bound. CopyBuffer 100000 becomes 65536, while Context 5 becomes 1.
    auto within = [](int& v, int low, int high, int fallback) {
        if (v < low || v > high) v = fallback;
    };
    CopyBuffer = std::clamp(CopyBuffer, 4, 65536);
    within(EnableSearchMod, 0, 3, 1);
    within(Context, 0, 2, 1);
    within(ContextCtrl, 0, 2, 0);
    within(color_scheme, 0, 4, 0);
    for (ViewerColours* v : {&viewer, &editor, &hex, &archive, &database})
        if (v->DefaultColor != 0 && v->DefaultColor != 1) v->DefaultColor = 2;
    if (Keybar_DefaultColor != 0 && Keybar_DefaultColor != 1) Keybar_DefaultColor = 2;
    // Any non-zero size format becomes 3.
    if (SizeFormat != 0) SizeFormat = 3;
    within(SlideshowSpeed, 1, 3600, 4);
    // A value starting with a backslash, such as "\\x", becomes a single backslash; anything else
    // that is not exactly "/" becomes "/".
    if (Slash != "/" && Slash != "\\") Slash = Slash.StartsWith("\\") ? "\\" : "/";
    // A hot key is Alt, Ctrl and Shift (1, 2, 4) over a letter, a digit or F1 to F12.
    const bool key_ok = (Hotkey.key >= 'A' && Hotkey.key <= 'Z') || (Hotkey.key >= '0' && Hotkey.key <= '9') ||
                        (Hotkey.key >= 340 && Hotkey.key < 352);
    // An invalid modifier set or key resets the whole hot key to its default.
    if (Hotkey.modifiers < 0 || Hotkey.modifiers > 7 || !key_ok) Hotkey = {};
}

void COptions::fill_registry(fs::FSRegistry& registry) const {
    // The callback receives this object as its user pointer. A driver without a settings key, or
    // missing from the map, takes the registry row's default.
    fs::registry_fill(
        &registry,
        [](int id, void* user) {
            const auto& flags = static_cast<const COptions*>(user)->drivers;
            const char* key = fs::registry_row(id).setting_key;
            auto it = key ? flags.find(key) : flags.end();
            return it == flags.end() ? fs::registry_row(id).enabled_by_default : it->second;
        },
        const_cast<COptions*>(this));
}

void COptions::save(CSettingsStore& store) const {
    Saver saver{store};
    // visit takes a non-const object, so the cast is what lets save stay const.
    const_cast<COptions*>(this)->visit(saver);
    // Writes the first-run marker again so the saved settings contain it.
    store.write("/RunOnce/0", false);
}

} // namespace tp::engine
