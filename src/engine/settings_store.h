// The settings store: an INI file or the per-user store, both text files read through
// wxFileConfig, plus the value forms the program keeps in it (string lists, colour sets, fonts,
// 64-bit times, hot keys).
//
// Selection at start: "wxTwinpane.ini" in the home folder, then "wxtwinpane.ini" beside the
// executable; the first that exists is the store. Without either, the store is the per-user file
// $XDG_CONFIG_HOME/<vendor>/wxTwinpane/V01.00.00.conf (the place the registry's
// HKCU\Software\<vendor>\<application>\V01.00.00 key takes on this platform).
//
// Every read takes the current value as its default: a missing key or a value of the wrong type
// leaves the caller's value as it was. A store whose file exists but cannot be read (no access,
// or text that is not UTF-8) starts empty and is never written: flush() fails with the reason, so
// that the file is not replaced by less than it held. The store is used on the user-interface
// thread only.
#pragma once

#include <wx/fileconf.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tp::engine {

// A colour as stored: 0x00BBGGRR (red in the low byte).
using StoredColour = uint32_t;
inline constexpr StoredColour rgb(unsigned r, unsigned g, unsigned b) {
    return (r & 0xff) | (g & 0xff) << 8 | (b & 0xff) << 16;
}

// Up to three colours stored under one prefix as PREFIX_Text, PREFIX_Back0, PREFIX_Back1.
struct ColourSet {
    StoredColour text = 0;
    StoredColour back0 = 0;
    StoredColour back1 = 0;
    bool operator==(const ColourSet&) const = default;
};

// A global hot key: modifier flags (Alt 1, Ctrl 2, Shift 4) and key code; 0, 0 is none.
struct HotKey {
    int modifiers = 0;
    int key = 0;
    bool operator==(const HotKey&) const = default;
};

class CSettingsStore {
  public:
    enum class Kind { HomeIni, ExeIni, UserStore };

    // Where the three possible stores live.
    struct Locations {
        std::string home_ini;   // <home>/wxTwinpane.ini
        std::string exe_ini;    // <executable folder>/wxtwinpane.ini
        std::string user_store; // <XDG config>/<vendor>/wxTwinpane/V01.00.00.conf
        static Locations standard(); // the places of this user and executable
    };

    // Opens the store the selection rule picks among `where`. Never fails: a store that cannot be
    // read starts empty, and writing it is tried on flush().
    static std::unique_ptr<CSettingsStore> open(const Locations& where);

    // Opens the given kind of store, whether its file exists or not.
    static std::unique_ptr<CSettingsStore> open_kind(Kind kind, const Locations& where);

    // Opens an INI store at an arbitrary path (export to a text profile).
    static std::unique_ptr<CSettingsStore> open_file(const std::string& path, Kind kind = Kind::HomeIni);

    Kind kind() const { return kind_; }
    bool is_ini() const { return kind_ != Kind::UserStore; }
    const std::string& path() const { return path_; }
    // The folder that holds the store's file.
    std::string folder() const;

    // The underlying configuration (groups are paths with '/').
    wxFileConfig& config() { return *config_; }
    // Hands the configuration object over (to become the toolkit's global configuration); the
    // store keeps using it and must outlive no user of it. Returns the object.
    wxFileConfig* config_ptr() { return config_.get(); }

    // Writes pending changes, creating the store's folder first. False when it cannot be written
    // or when its file could not be read at opening; error() then says why.
    bool flush();
    // Why the store could not be read or written ("" when nothing failed).
    const wxString& error() const { return error_; }

    // Plain values (the key may be a path relative to the current group, or absolute).
    void read(const wxString& key, bool& value);
    void read(const wxString& key, int& value);
    void read(const wxString& key, wxString& value);
    void write(const wxString& key, bool value);
    void write(const wxString& key, int value);
    void write(const wxString& key, const wxString& value);

    // A 64-bit time stamp (seconds since 1970) stored as decimal text.
    void read_time(const wxString& key, int64_t& value);
    void write_time(const wxString& key, int64_t value);

    // A hot key stored as the text "%d,%d" (modifiers, key code).
    void read_hotkey(const wxString& key, HotKey& value);
    void write_hotkey(const wxString& key, const HotKey& value);

    // A colour set under `prefix` (an empty prefix, or a group path ending in '/', gives the plain
    // names "Text", "Back0", "Back1"); `count` is 2 for
    // sets without Back1, else 3. Reading stops at the first missing value, the rest keep theirs.
    void read_colours(const wxString& prefix, ColourSet& set, int count = 3);
    void write_colours(const wxString& prefix, const ColourSet& set, int count = 3);

    // A string list. With a separator the list is one value joined by it; without (separator 0)
    // it is a group named `key` holding "MRUList" (one letter per element in list order: 'a' to
    // 'z', then 'A' to 'Z') and one value per letter. Reading replaces `list` only when the key is
    // present. A list longer than 52 elements keeps its first 52 in the letter form.
    void read_list(const wxString& key, std::vector<wxString>& list, wxChar separator = 0);
    void write_list(const wxString& key, const std::vector<wxString>& list, wxChar separator = 0);

    // Switches the program to the store of `target`: opens it, lets `save_all` write every option
    // into it, flushes it, and when the target is the per-user store renames each existing INI file
    // to "<name>.bak" (deleting an older ".bak" first) so that the per-user store wins at the next
    // start. Returns the new store, or nothing when it could not be written (the INI files are then
    // left alone, and `error` receives the reason).
    template <class SaveAll>
    static std::unique_ptr<CSettingsStore> switch_to(Kind target, const Locations& where, SaveAll&& save_all,
                                                     wxString* error = nullptr) {
        auto store = open_kind(target, where);
        save_all(*store);
        if (!store->flush()) {
            if (error) *error = store->error();
            return nullptr;
        }
        if (target == Kind::UserStore) retire_ini_files(where);
        return store;
    }

    // Writes what is pending (see flush()).
    ~CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

  private:
    CSettingsStore(Kind kind, std::string path);
    static void retire_ini_files(const Locations& where);

    Kind kind_;
    std::string path_;
    std::unique_ptr<wxFileConfig> config_;
    wxString unreadable_; // why the existing file could not be read ("" when it could)
    wxString error_;
};

} // namespace tp::engine
