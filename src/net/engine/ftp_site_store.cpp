/*
 * Stores the FTP site list in a wxFileConfig group. ftp_record_text() and ftp_record_read()
 * convert a record to and from its escaped text. The text is sealed with FtpMasterKey, using the
 * site's subgroup path as associated data. Callers read the verifier with ftp_stored_verifier(),
 * open a key with it, then call ftp_load_sites(). ftp_save_sites() writes a fresh verifier,
 * renumbers the sites into subgroups "a" onwards, and deletes the rest. Reads run under
 * LiteralReads so that values beginning with "$" come back unchanged.
 */
#include "net/engine/ftp_site_store.h"

#include <wx/fileconf.h>

namespace tp::engine {

namespace {

constexpr const char* kGroup = "/FTP";

// Index 0 gives 'a' and index 25 gives 'z'; kFtpMaxSites keeps i inside that range.
char letter_of(size_t i) {
    return static_cast<char>('a' + i);
}

wxString wx(const std::string& s) {
    return wxString::FromUTF8(s.data(), s.size());
}

std::string utf8(const wxString& s) {
    wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// Stored values begin with "$": read as they are, never as environment variables to expand.
class LiteralReads {
  public:
    // Turns environment-variable expansion off for its lifetime and restores the previous setting
    // on destruction, even on an early return.
    explicit LiteralReads(wxFileConfig& c) : c_(c), was_(c.IsExpandingEnvVars()) { c_.SetExpandEnvVars(false); }
    ~LiteralReads() { c_.SetExpandEnvVars(was_); }

  private:
    wxFileConfig& c_;
    bool was_;
};

// Each backslash or bar gets a backslash before it; for example, "a|b" becomes "a\|b".
std::string escaped(const std::string& field) {
    std::string out;
    for (char c : field) {
        if (c == '\\' || c == '|') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

} // namespace

// Host and port are escaped together as one field. For example, host "h", port 2121 and user "x|y"
// start the text "h:2121|x\|y|".
std::string ftp_record_text(const FtpSiteRecord& s) {
    return escaped(s.host + ":" + std::to_string(s.port)) + "|" + escaped(s.user) + "|" + escaped(s.password) + "|" +
           escaped(s.session) + "|" + escaped(s.folder);
}

void ftp_record_read(const std::string& text, FtpSiteRecord* s) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash takes the next character literally; a backslash at the very end is kept as
        // itself.
        if (text[i] == '\\' && i + 1 < text.size()) {
            fields.back().push_back(text[++i]);
        } else if (text[i] == '|') {
            fields.emplace_back();
        } else {
            fields.back().push_back(text[i]);
        }
    }
    // Missing fields are padded with empty strings; fields after the fifth are ignored.
    fields.resize(std::max<size_t>(fields.size(), 5));
    std::string host = fields[0];
    s->port = 21;
    // The last colon is used, so a host that contains colons keeps all but the last. A port
    // outside 1..65535 leaves 21, yet the host is still cut; for example, "h:0" gives host "h" and
    // port 21.
    size_t colon = host.rfind(':');
    if (colon != std::string::npos) {
        int port = std::atoi(host.c_str() + colon + 1);
        if (port >= 1 && port <= 65535) s->port = port;
        host.resize(colon);
    }
    s->host = host;
    s->user = fields[1];
    s->password = fields[2];
    s->session = fields[3];
    s->folder = fields[4];
}

std::string ftp_site_title(const FtpSiteRecord& s) {
    if (!s.session.empty()) return s.session;
    return s.port == 21 ? s.host : s.host + ":" + std::to_string(s.port);
}

std::string ftp_stored_verifier(CSettingsStore& store) {
    LiteralReads literal(store.config());
    wxString v;
    store.config().Read(wxString(kGroup) + "/Password", &v);
    return utf8(v);
}

int ftp_load_sites(CSettingsStore& store, const FtpMasterKey& key, std::vector<FtpSiteRecord>* sites) {
    wxFileConfig& c = store.config();
    LiteralReads literal(c);
    sites->clear();
    long index = 0;
    wxString list;
    c.Read(wxString(kGroup) + "/Index", &index);
    c.Read(wxString(kGroup) + "/MRUList", &list);
    for (wxUniChar ch : list) {
        if (sites->size() >= kFtpMaxSites) break;
        // kGroup + 1 drops the leading slash, so sub is, for example, "FTP/c", and the associated
        // data is "FTP/c/Password". A record copied under another letter therefore does not open.
        const std::string sub = std::string(kGroup + 1) + "/" + static_cast<char>(ch.GetValue());
        wxString value;
        // Letters with no record, an empty one, or one that doesn't open are skipped; later sites
        // move up in the list.
        if (!c.Read("/" + wx(sub) + "/Password", &value) || value.empty()) continue;
        std::string text;
        if (!key.unseal(utf8(value), sub + "/Password", &text)) continue;
        FtpSiteRecord site;
        ftp_record_read(text, &site);
        bool passive = true;
        long tls = 1;
        wxString pin;
        c.Read("/" + wx(sub) + "/EnablePassive", &passive);
        c.Read("/" + wx(sub) + "/TLS", &tls);
        c.Read("/" + wx(sub) + "/TLSPin", &pin);
        site.passive = passive;
        // A TLS value outside 0..2 falls back to 1.
        site.tls = tls >= 0 && tls <= 2 ? static_cast<int>(tls) : 1;
        site.tls_pin = utf8(pin);
        sites->push_back(site);
    }
    // The index counts positions among the sites that loaded; an index outside that range gives 0.
    return index >= 0 && index < static_cast<long>(sites->size()) ? static_cast<int>(index) : 0;
}

void ftp_save_sites(CSettingsStore& store, const FtpMasterKey& key, const std::vector<FtpSiteRecord>& sites,
                    int index, int64_t now) {
    wxFileConfig& c = store.config();
    const size_t count = std::min(sites.size(), kFtpMaxSites);
    std::string letters;
    // The verifier is written only when there is at least one site to seal.
    if (count > 0) c.Write(wxString(kGroup) + "/Password", wx(key.verifier(now)));
    c.Write(wxString(kGroup) + "/Index", static_cast<long>(index));
    for (size_t i = 0; i < count; ++i) {
        const FtpSiteRecord& s = sites[i];
        // Site i always goes to letter i, so the letters in MRUList are contiguous from "a".
        letters.push_back(letter_of(i));
        const std::string sub = std::string(kGroup + 1) + "/" + letter_of(i);
        const wxString path = "/" + wx(sub) + "/";
        // Sealed under its new subgroup path, which is the path ftp_load_sites() will pass to
        // unseal().
        c.Write(path + "Password", wx(key.seal(ftp_record_text(s), sub + "/Password")));
        c.Write(path + "EnablePassive", s.passive);
        c.Write(path + "TLS", static_cast<long>(s.tls));
        if (s.tls_pin.empty())
            c.DeleteEntry(path + "TLSPin", false);
        else
            c.Write(path + "TLSPin", wx(s.tls_pin));
    }
    c.Write(wxString(kGroup) + "/MRUList", wx(letters));
    // Sites no longer in the list leave nothing behind.
    for (size_t i = count; i < kFtpMaxSites; ++i)
        c.DeleteGroup(wxString(kGroup) + "/" + wxUniChar(letter_of(i)));
    // Everything written above reaches the file only with this flush.
    store.flush();
}

} // namespace tp::engine
