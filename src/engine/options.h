// COptions: the options record. Every option of the settings store has a member here with its
// default; load() and save() go through one list of keys (visit), so that they mirror each other
// key by key. Later features add their keys by adding a member and one line to visit().
//
// Fonts are kept as the toolkit's native font description texts (the record lives below the GUI
// layer); the GUI resolves the five built-in fonts and hands their descriptions to the record
// when it creates it. Colours are stored colours (0x00BBGGRR).
//
// The record is owned by the application module and used on the user-interface thread.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "engine/app_info.h"
#include "engine/settings_store.h"
#include "fs/fs.h"

namespace tp::engine {

// The native descriptions of the built-in fonts 0 to 4 (pane, fixed editor, small terminal,
// key bar, translated key bar).
using BuiltinFonts = std::array<wxString, 5>;

// One external tool (search, text editor, hex editor, file compare, image viewer).
struct ToolOption {
    wxString name; // its subgroup of "Tools"
    bool Enable = false;
    wxString Path;
    wxString Parm;
};

// A viewer's colour choice (0 Classic, 1 System colors, 2 Custom) and its custom colours.
struct ViewerColours {
    int DefaultColor = 0;
    ColourSet colours;
};

// The pane colour scheme: Normal, Focus and Selected sets.
struct PaneScheme {
    ColourSet normal, focus, selected;
    bool operator==(const PaneScheme&) const = default;
};

// The programs tried, in order, for external tool `tool` (0 Search ... 4 Image viewer) that has no
// path yet; the settings dialog offers those found as presets.
const std::vector<std::string>& tool_candidates(size_t tool);

// The built-in pane schemes that do not depend on system colours: Classic (0), B/W (2), White (3).
PaneScheme builtin_pane_scheme(int scheme);

class COptions {
  public:
    explicit COptions(const BuiltinFonts& fonts = {});

    // Reads every key (the current values are the defaults), then applies the load rules:
    // SessionToday, the MediaTypes upgrade, path defaults, RunOnce, LogPath. `process_start` is
    // the time this run started; `paths` supplies the standard folders.
    struct Paths {
        std::string exe_folder;   // the executable's folder
        std::string data_folder;  // the program's per-user data folder
        std::string downloads;    // the user's download folder
        // The installed program's folders of translations and packer plug-ins (empty: "locale"
        // and "plugins" beside the executable).
        std::string language_folder = {};
        std::string plugin_folder = {};
    };
    void load(CSettingsStore& store, time_t process_start, const Paths& paths);
    // Writes every key.
    void save(CSettingsStore& store) const;
    // Brings values a damaged or hand-edited store may hold back into their ranges (the program
    // calls it after load()): CopyBuffer 4 to 65,536 KB, the choice indexes, colour choices (other than 0 and 1
    // read as Custom), the pane scheme, the separator, a hot key that no key gives.
    void clamp();

    // The copy buffer of the file-system layer, in bytes.
    size_t copy_buffer_bytes() const { return static_cast<size_t>(CopyBuffer) * 1024; }
    // True when this was the first start with the store (set by load()).
    bool first_run() const { return first_run_; }
    // The built-in font descriptions the record was created with.
    const BuiltinFonts& builtin_fonts() const { return builtin_fonts_; }

    // Calls `v(key, member)` for every stored key in load order. Keys are absolute paths; the
    // member types are bool, int, int64_t (time), wxString, HotKey, ColourSet (with a count),
    // std::vector<wxString> (lists) and the driver map.
    template <class V> void visit(V& v);

    // Settings
    int64_t SessionToday = 0;
    int EnableSearchMod = 1;
    bool EnableFadeout = false;
    bool EnableFolder_UpCase = false;
    bool EnableFolder_Brackets = false;
    bool EnableFolder_Bold = true;
    bool EnableFolder_Select = true;
    bool EnableHiddenSystem = false;
    bool EnableDevChgCD = true;
    bool EnableDevChgUSB = true;
    bool EnableDevChgNetworkMap = true;
    bool BackupUSB_Enable = false;
    wxString BackupUSB_Path;
    bool EnableScrSaver = true;
    bool EnableToolTips = true;
    bool EnableShowKnownExt = true;
    bool EnableTime_FolderCreate = true;
    bool EnableTime_UTC = false;
    bool EnableTime_TodayYesterday = true;
    int FullScreenStyle = 24;
    int CopyBuffer = 512;
    bool EnableTrayOnMinimize = false;
    bool EnableTrayOnExit = false;
    wxString SNTP = "pool.ntp.org:123";
    int Context = 1;
    int ContextCtrl = 0;
    HotKey Hotkey;
    wxString MediaTypes = kMediaTypes;
    wxString HtmlTypes = "htm,html,pdf";
    wxString Folder_Language;
    wxString Folder_Downloads;
    wxString Slash = "/";
    // The maker's web-site address (help, change log, download pages); empty: none, and the
    // commands that open its pages are disabled.
    wxString WebSite = web_site();

    // MainWnd
    bool EnableAlwaysOnTop = false;
    bool EnableEscCloses = false;
    bool EnableFocusLostMinimize = false;

    // Test
    bool UpToDrive = false;
    bool Timing = false;
    bool BetterSort = true;
    bool Tree_Tab = false;
    bool Tree_Follow = true;
    bool RenameMarkup = true;
    bool IntDiff = true;
    bool QuickDir = true;
    bool IconThread = true;
    bool ListDividers = false;
    bool LogExit = false;
    bool SevenZipStream = false; // key "7zStream"

    // Plugin
    bool EnableWDX = true;
    wxString PluginFolder; // key "Folder"

    // Debug
    wxString Password_debug; // at most 79 characters
    wxString Password_zip;   // at most 79 characters
    wxString LogPath;

    // VisualState
    int color_scheme = 0;
    bool EnableDosUI = true;
    bool EnableShowIcons = true;
    bool EnableShowFocus = false;
    bool CenterCaption = true;
    bool EnableHostIcons = true;
    // The Size column of the file lists: 0 plain byte counts, otherwise shortened (KB, MB, ...).
    int SizeFormat = 3;
    wxString font_pane, font_editor, font_quick, font_hex, font_keybar, font_database;
    PaneScheme custom_scheme;  // font_pane sets "Normal", "Focus", "Selected"
    ColourSet keybar_key;      // font_keybar set "Key"
    ColourSet keybar_text;     // font_keybar set "Text"

    // Keybar
    int Keybar_DefaultColor = 0;

    // Viewers
    ViewerColours viewer;            // the quick view
    bool Viewers_EnableToolBar = true;
    bool Editor_Enable = true;
    bool Editor_Internal = true;
    bool Editor_WordWrap = false; // the text viewer wraps long lines
    // The internal editor's kind (Simple or Advanced): chosen in the settings dialog, not stored.
    bool Editor_Advanced = true;
    ViewerColours editor;
    bool Hex_Enable = true;
    ViewerColours hex;
    bool Archive_Enable = true;
    ViewerColours archive;
    bool Enabledbf = true, Enablecsv = true, Enablemdb = true;
    ViewerColours database;
    bool Image_Enable = true;
    int SlideshowSpeed = 4;
    bool Vector_Enable = true, Media_Enable = true, Html_Enable = true, XRC_Enable = true, WLX_Enable = true;

    // Tools, in the order Search, Text editor, Hex editor, File compare, Image viewer.
    std::array<ToolOption, 5> tools;

    // Confirm
    bool Confirm_EnableExit = true;
    bool Confirm_EnableArchive = true;
    bool Confirm_EnableTray = true;
    bool Confirm_EnablePaste = true;
    bool Confirm_EnableDelete = true;

    // Mount
    bool EnableAutoMount = true;

    // Drivers: one flag per file-system driver class, named by its setting key, with the class's
    // built-in default (the file-system registry table).
    std::map<std::string, bool> drivers;

    // Fills the file-system registry with the classes whose Drivers flag is on (host always).
    void fill_registry(fs::FSRegistry& registry) const;

    // Root lists: favourites ("folder|alias" or "folder") and work folders ("drive|folder").
    std::vector<wxString> Favorites;
    std::vector<wxString> WorkDir;

    static constexpr const char* kMediaTypes = "mp3,gif,mpeg,avi,wma,wmv,wav,mid";

  private:
    BuiltinFonts builtin_fonts_;
    bool first_run_ = false;
};

// The tag types visit() hands out beside plain members.
struct ColoursKey {
    ColourSet& set;
    int count;
};
struct FontKey {
    wxString& font;
};
struct ListKey {
    std::vector<wxString>& list;
};
struct DriversKey {
    std::map<std::string, bool>& flags;
};
struct SecretKey { // text limited to 79 characters
    wxString& text;
};

template <class V> void COptions::visit(V& v) {
    v("/Settings/SessionToday", SessionToday);
    v("/Settings/EnableSearchMod", EnableSearchMod);
    v("/Settings/EnableFadeout", EnableFadeout);
    v("/Settings/EnableFolder_UpCase", EnableFolder_UpCase);
    v("/Settings/EnableFolder_Brackets", EnableFolder_Brackets);
    v("/Settings/EnableFolder_Bold", EnableFolder_Bold);
    v("/Settings/EnableFolder_Select", EnableFolder_Select);
    v("/Settings/EnableHiddenSystem", EnableHiddenSystem);
    v("/Settings/EnableDevChgCD", EnableDevChgCD);
    v("/Settings/EnableDevChgUSB", EnableDevChgUSB);
    v("/Settings/EnableDevChgNetworkMap", EnableDevChgNetworkMap);
    v("/Settings/BackupUSB_Enable", BackupUSB_Enable);
    v("/Settings/BackupUSB_Path", BackupUSB_Path);
    v("/Settings/EnableScrSaver", EnableScrSaver);
    v("/Settings/EnableToolTips", EnableToolTips);
    v("/Settings/EnableShowKnownExt", EnableShowKnownExt);
    v("/Settings/EnableTime_FolderCreate", EnableTime_FolderCreate);
    v("/Settings/EnableTime_UTC", EnableTime_UTC);
    v("/Settings/EnableTime_TodayYesterday", EnableTime_TodayYesterday);
    v("/Settings/FullScreenStyle", FullScreenStyle);
    v("/Settings/CopyBuffer", CopyBuffer);
    v("/Settings/EnableTrayOnMinimize", EnableTrayOnMinimize);
    v("/Settings/EnableTrayOnExit", EnableTrayOnExit);
    v("/Settings/SNTP", SNTP);
    v("/Settings/Context", Context);
    v("/Settings/ContextCtrl", ContextCtrl);
    v("/Settings/Hotkey", Hotkey);
    v("/Settings/MediaTypes", MediaTypes);
    v("/Settings/HtmlTypes", HtmlTypes);
    v("/Settings/Folder_Language", Folder_Language);
    v("/Settings/Folder_Downloads", Folder_Downloads);
    v("/Settings/Slash", Slash);
    v("/Settings/WebSite", WebSite);
    v("/MainWnd/EnableAlwaysOnTop", EnableAlwaysOnTop);
    v("/MainWnd/EnableEscCloses", EnableEscCloses);
    v("/MainWnd/EnableFocusLostMinimize", EnableFocusLostMinimize);
    v("/Test/UpToDrive", UpToDrive);
    v("/Test/Timing", Timing);
    v("/Test/BetterSort", BetterSort);
    v("/Test/Tree_Tab", Tree_Tab);
    v("/Test/Tree_Follow", Tree_Follow);
    v("/Test/RenameMarkup", RenameMarkup);
    v("/Test/IntDiff", IntDiff);
    v("/Test/QuickDir", QuickDir);
    v("/Test/IconThread", IconThread);
    v("/Test/ListDividers", ListDividers);
    v("/Test/LogExit", LogExit);
    v("/Test/7zStream", SevenZipStream);
    v("/Plugin/EnableWDX", EnableWDX);
    v("/Plugin/Folder", PluginFolder);
    v("/Debug/Password_debug", SecretKey{Password_debug});
    v("/Debug/Password_zip", SecretKey{Password_zip});
    v("/Debug/LogPath", LogPath);
    v("/VisualState/color_scheme", color_scheme);
    v("/VisualState/EnableDosUI", EnableDosUI);
    v("/VisualState/EnableShowIcons", EnableShowIcons);
    v("/VisualState/EnableShowFocus", EnableShowFocus);
    v("/VisualState/CenterCaption", CenterCaption);
    v("/VisualState/EnableHostIcons", EnableHostIcons);
    v("/VisualState/SizeFormat", SizeFormat);
    v("/VisualState/font_pane/Value", FontKey{font_pane});
    v("/VisualState/font_pane/Normal", ColoursKey{custom_scheme.normal, 3});
    v("/VisualState/font_pane/Focus", ColoursKey{custom_scheme.focus, 3});
    v("/VisualState/font_pane/Selected", ColoursKey{custom_scheme.selected, 3});
    v("/VisualState/font_editor/Value", FontKey{font_editor});
    v("/VisualState/font_quick/Value", FontKey{font_quick});
    v("/VisualState/font_hex/Value", FontKey{font_hex});
    v("/VisualState/font_keybar/Value", FontKey{font_keybar});
    v("/VisualState/font_keybar/Key", ColoursKey{keybar_key, 2});
    v("/VisualState/font_keybar/Text", ColoursKey{keybar_text, 2});
    v("/VisualState/font_database/Value", FontKey{font_database});
    v("/Keybar/DefaultColor", Keybar_DefaultColor);
    v("/Viewers/DefaultColor", viewer.DefaultColor);
    v("/Viewers/EnableToolBar", Viewers_EnableToolBar);
    v("/Viewers/", ColoursKey{viewer.colours, 3});
    v("/Viewers/Editor/Enable", Editor_Enable);
    v("/Viewers/Editor/DefaultColor", editor.DefaultColor);
    v("/Viewers/Editor/Internal", Editor_Internal);
    v("/Viewers/Editor/WordWrap", Editor_WordWrap);
    v("/Viewers/Editor/", ColoursKey{editor.colours, 2});
    v("/Viewers/Hex/Enable", Hex_Enable);
    v("/Viewers/Hex/DefaultColor", hex.DefaultColor);
    v("/Viewers/Hex/", ColoursKey{hex.colours, 2});
    v("/Viewers/Archive/Enable", Archive_Enable);
    v("/Viewers/Archive/DefaultColor", archive.DefaultColor);
    v("/Viewers/Archive/", ColoursKey{archive.colours, 2});
    v("/Viewers/Database/Enabledbf", Enabledbf);
    v("/Viewers/Database/Enablecsv", Enablecsv);
    v("/Viewers/Database/Enablemdb", Enablemdb);
    v("/Viewers/Database/DefaultColor", database.DefaultColor);
    v("/Viewers/Database/", ColoursKey{database.colours, 2});
    v("/Viewers/Image/Enable", Image_Enable);
    v("/Viewers/Image/SlideshowSpeed", SlideshowSpeed);
    v("/Viewers/Vector/Enable", Vector_Enable);
    v("/Viewers/Media/Enable", Media_Enable);
    v("/Viewers/Html/Enable", Html_Enable);
    v("/Viewers/XRC/Enable", XRC_Enable);
    v("/Viewers/WLX/Enable", WLX_Enable);
    for (ToolOption& t : tools) {
        const wxString group = "/Tools/" + t.name + "/";
        v(group + "Enable", t.Enable);
        v(group + "Parm", t.Parm);
        v(group + "Path", t.Path);
    }
    v("/Confirm/EnableExit", Confirm_EnableExit);
    v("/Confirm/EnableArchive", Confirm_EnableArchive);
    v("/Confirm/EnableTray", Confirm_EnableTray);
    v("/Confirm/EnablePaste", Confirm_EnablePaste);
    v("/Confirm/EnableDelete", Confirm_EnableDelete);
    v("/Mount/EnableAutoMount", EnableAutoMount);
    v("/Drivers/", DriversKey{drivers});
    v("/Favorites", ListKey{Favorites});
    v("/WorkDir", ListKey{WorkDir});
}

} // namespace tp::engine
