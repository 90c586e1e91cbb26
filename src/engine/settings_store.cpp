/*
 * Wraps a wxFileConfig file as the program's settings store. It chooses between two ini locations
 * and a per-user config file, reads and writes typed values under absolute keys, and writes the
 * file back on flush() and on destruction. Before creating the config object, the constructor
 * reads the file itself to find out whether it is unreadable or not convertible text. That reason
 * is kept, and flush() then fails with it every time, so a file the store could not read is never
 * overwritten. Each read leaves the caller's value unchanged when the key is missing or does not
 * parse, which is how the options' defaults survive.
 */
#include "engine/settings_store.h"

#include <wx/convauto.h>
#include <wx/ffile.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "engine/app_info.h"
#include "platform/user_folders.h"

namespace tp::engine {

namespace {

// An empty path counts as absent, for example the executable-folder ini when no executable folder
// was found.
bool file_exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

// A colour value's key: "PREFIX_Name", or just "Name" for an empty prefix or one that is a group
// path ending in '/'.
wxString prefixed(const wxString& prefix, const char* name) {
    // For example, prefix "/Viewers/" gives "/Viewers/Text", and "/VisualState/font_pane/Normal"
    // gives "/VisualState/font_pane/Normal_Text".
    return prefix.empty() || prefix.EndsWith("/") ? prefix + name : prefix + "_" + name;
}

// Indexes 0 to 25 give 'a' to 'z' and 26 to 51 give 'A' to 'Z', so 27 gives 'B'; write_list stops
// at 52, so no higher index reaches this.
wxChar list_letter(size_t i) { return i < 26 ? wxChar('a' + i) : wxChar('A' + (i - 26)); }

// Why an existing store file cannot be read as the configuration reads it: no access, or text
// its converter refuses ("" when it reads, or when there is no file).
wxString read_failure(const std::string& path) {
    if (!file_exists(path)) return {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return wxString::FromUTF8(std::strerror(errno));
    std::string bytes;
    char buffer[65536];
    // The whole file is read so that the converter can test all of it.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    const bool failed = std::ferror(f);
    // errno is saved before fclose, which may change it.
    const int saved = errno;
    std::fclose(f);
    if (failed) return wxString::FromUTF8(std::strerror(saved));
    if (bytes.empty()) return {};
    wxConvAuto conv;
    // With a null output buffer ToWChar only converts and counts, so wxCONV_FAILED means some
    // bytes do not decode.
    if (conv.ToWChar(nullptr, 0, bytes.data(), bytes.size()) == wxCONV_FAILED) return "the file is not UTF-8 text";
    return {};
}

} // namespace

CSettingsStore::Locations CSettingsStore::Locations::standard() {
    Locations l;
    l.home_ini = platform::home_folder() + "/" + kAppName + ".ini";
    std::string exe = platform::executable_folder();
    // The executable-folder ini uses the lower-case program name, unlike the home ini.
    if (!exe.empty()) l.exe_ini = exe + "/" + wxString(kAppName).Lower().ToStdString() + ".ini";
    l.user_store = platform::xdg_config_home() + "/" + kVendorName + "/" + kAppName + "/" + kStoreVersionKey + ".conf";
    return l;
}

CSettingsStore::CSettingsStore(Kind kind, std::string path) : kind_(kind), path_(std::move(path)) {
    unreadable_ = read_failure(path_);
    wxLogNull quiet; // an unreadable file is reported by flush(), not by a log box at start
    config_ = std::make_unique<wxFileConfig>(kAppName, kVendorName, wxString::FromUTF8(path_), wxString(),
                                             wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
    // The store may hold passwords: keep it readable by its owner only.
    config_->SetUmask(0077);
}

// The result of flush() is dropped here; a caller that needs the error calls flush() itself
// beforehand.
CSettingsStore::~CSettingsStore() { flush(); }

std::unique_ptr<CSettingsStore> CSettingsStore::open(const Locations& where) {
    // The home ini takes precedence over the executable-folder ini. When neither exists, the
    // per-user store is used, even if it does not exist yet.
    if (file_exists(where.home_ini)) return open_kind(Kind::HomeIni, where);
    if (file_exists(where.exe_ini)) return open_kind(Kind::ExeIni, where);
    return open_kind(Kind::UserStore, where);
}

std::unique_ptr<CSettingsStore> CSettingsStore::open_kind(Kind kind, const Locations& where) {
    const std::string& path = kind == Kind::HomeIni ? where.home_ini
                              : kind == Kind::ExeIni ? where.exe_ini
                                                     : where.user_store;
    return std::unique_ptr<CSettingsStore>(new CSettingsStore(kind, path));
}

std::unique_ptr<CSettingsStore> CSettingsStore::open_file(const std::string& path, Kind kind) {
    return std::unique_ptr<CSettingsStore>(new CSettingsStore(kind, path));
}

std::string CSettingsStore::folder() const {
    auto slash = path_.rfind('/');
    // For example, "/a/b.conf" gives "/a", "/b.conf" gives "/", and a bare file name gives ".".
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path_.substr(0, slash);
}

bool CSettingsStore::flush() {
    error_.clear();
    // A file that could not be read is never written back, so its contents are not replaced by
    // defaults.
    if (!unreadable_.empty()) {
        error_ = unreadable_;
        return false;
    }
    // The folder is created first because the per-user store's folders may not exist yet.
    if (platform::make_folders(folder()) != 0) {
        error_ = wxString::FromUTF8(std::strerror(errno));
        return false;
    }
    wxLogNull quiet;
    // errno is cleared so that a failure which sets none can be told apart and gets the generic
    // text.
    errno = 0;
    if (config_->Flush()) return true;
    error_ = errno ? wxString::FromUTF8(std::strerror(errno)) : wxString("the file could not be written");
    return false;
}

void CSettingsStore::read(const wxString& key, bool& value) {
    long v;
    // Any nonzero number reads as true.
    if (config_->Read(key, &v)) value = v != 0;
}

void CSettingsStore::read(const wxString& key, int& value) {
    long v;
    // Out-of-range values are clamped, not wrapped; where long is 64-bit, 3000000000 becomes
    // INT_MAX.
    if (config_->Read(key, &v)) value = static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

void CSettingsStore::read(const wxString& key, wxString& value) { config_->Read(key, &value); }

void CSettingsStore::write(const wxString& key, bool value) { config_->Write(key, value ? 1L : 0L); }
void CSettingsStore::write(const wxString& key, int value) { config_->Write(key, static_cast<long>(value)); }
void CSettingsStore::write(const wxString& key, const wxString& value) { config_->Write(key, value); }

void CSettingsStore::read_time(const wxString& key, int64_t& value) {
    wxString text;
    long long v;
    // Kept as text and parsed with ToLongLong so that 64-bit times round-trip whatever the width
    // of long.
    if (config_->Read(key, &text) && text.ToLongLong(&v)) value = v;
}

void CSettingsStore::write_time(const wxString& key, int64_t value) {
    config_->Write(key, wxString::Format("%lld", static_cast<long long>(value)));
}

void CSettingsStore::read_hotkey(const wxString& key, HotKey& value) {
    wxString text;
    if (!config_->Read(key, &text)) return;
    long mods, code;
    wxString rest;
    // The form is "modifiers,key"; both parts must parse, or the value stays as it was.
    if (text.BeforeFirst(',', &rest).ToLong(&mods) && rest.ToLong(&code)) value = {int(mods), int(code)};
}

void CSettingsStore::write_hotkey(const wxString& key, const HotKey& value) {
    config_->Write(key, wxString::Format("%d,%d", value.modifiers, value.key));
}

void CSettingsStore::read_colours(const wxString& prefix, ColourSet& set, int count) {
    StoredColour* slots[] = {&set.text, &set.back0, &set.back1};
    const char* names[] = {"Text", "Back0", "Back1"};
    for (int i = 0; i < count && i < 3; ++i) {
        long v;
        // Stops at the first missing name, so later slots keep their values; only the low 24 bits
        // are kept.
        if (!config_->Read(prefixed(prefix, names[i]), &v)) return;
        *slots[i] = static_cast<StoredColour>(v) & 0xffffff;
    }
}

void CSettingsStore::write_colours(const wxString& prefix, const ColourSet& set, int count) {
    const StoredColour values[] = {set.text, set.back0, set.back1};
    const char* names[] = {"Text", "Back0", "Back1"};
    for (int i = 0; i < count && i < 3; ++i) config_->Write(prefixed(prefix, names[i]), static_cast<long>(values[i]));
}

void CSettingsStore::read_list(const wxString& key, std::vector<wxString>& list, wxChar separator) {
    // A nonzero separator selects the single-key joined form. With ';', "a;;" gives "a", "", "",
    // and a present but empty value gives an empty list.
    if (separator) {
        wxString joined;
        if (!config_->Read(key, &joined)) return;
        list.clear();
        if (joined.empty()) return;
        size_t start = 0;
        for (;;) {
            size_t sep = joined.find(separator, start);
            list.push_back(joined.substr(start, sep == wxString::npos ? wxString::npos : sep - start));
            if (sep == wxString::npos) break;
            start = sep + 1;
        }
        return;
    }
    wxString order;
    // Otherwise the MRUList value names the element keys in order, so "ba" yields element b and
    // then element a; letters without a key are skipped, and a missing MRUList leaves the list as
    // it was.
    if (!config_->Read(key + "/MRUList", &order)) return;
    list.clear();
    for (wxUniChar letter : order) {
        wxString element;
        if (config_->Read(key + "/" + wxString(letter), &element)) list.push_back(element);
    }
}

void CSettingsStore::write_list(const wxString& key, const std::vector<wxString>& list, wxChar separator) {
    if (separator) {
        wxString joined;
        for (size_t i = 0; i < list.size(); ++i) {
            if (i) joined += separator;
            joined += list[i];
        }
        config_->Write(key, joined);
        return;
    }
    // The old group goes first so that no element of a longer earlier list survives.
    config_->DeleteGroup(key);
    wxString order;
    // At most 52 elements are written, one for each letter that list_letter has.
    for (size_t i = 0; i < list.size() && i < 52; ++i) {
        order += list_letter(i);
        config_->Write(key + "/" + wxString(list_letter(i)), list[i]);
    }
    config_->Write(key + "/MRUList", order);
}

void CSettingsStore::retire_ini_files(const Locations& where) {
    // Renames each ini to ".bak", replacing an older backup. Failures are ignored, and an ini left
    // in place is still picked by open().
    for (const std::string* ini : {&where.home_ini, &where.exe_ini}) {
        if (!file_exists(*ini)) continue;
        std::string bak = *ini + ".bak";
        std::remove(bak.c_str());
        std::rename(ini->c_str(), bak.c_str());
    }
}

} // namespace tp::engine
