// The FTP site list under a master password: records, the store's layout, the key.
#include <gtest/gtest.h>

#include "net/engine/ftp_site_store.h"
#include "support/test_env.h"

using namespace tp::engine;
using tp::test::read_file;
using tp::test::TempDir;

namespace {

// A cheap key for the tests that are not about the key's cost.
constexpr FtpKeyCost kCheap{1, 8192};

// Opens a master key at the cheap cost and fails the calling test unless the result is Ok. With an
// empty verifier the open succeeds for these non-empty passwords.
std::unique_ptr<FtpMasterKey> key_for(const std::string& password, const std::string& verifier = {}) {
    FtpMasterKey::Opened r;
    auto key = FtpMasterKey::open(password, verifier, &r, kCheap);
    EXPECT_EQ(r, FtpMasterKey::Opened::Ok);
    return key;
}

// The three records cover: the separators '|' and '\\' inside password, session and folder; an
// IPv6 host with colons beside a non-default port, TLS settings and passive off; and values longer
// than 255 characters.
std::vector<FtpSiteRecord> sample_sites() {
    FtpSiteRecord a;
    a.host = "ftp.example.org";
    a.user = "me";
    a.password = "pa|ss\\word|";
    a.session = "Work | home \\";
    a.folder = "/pub/\\odd|";
    FtpSiteRecord b;
    b.host = "::1";
    b.port = 2121;
    b.passive = false;
    b.tls = 2;
    b.tls_pin = "sha256//AAAA";
    FtpSiteRecord c;
    c.host = "long.example";
    c.password = std::string(400, 'p'); // past the old 255 limit
    c.folder = std::string(300, 'f');
    return {a, b, c};
}

} // namespace

// This round trip pins down only host, port, user, password, session and folder; other fields are
// not compared here.
TEST(FtpSiteStore, RecordsRoundTrip) {
    for (const FtpSiteRecord& site : sample_sites()) {
        FtpSiteRecord back;
        ftp_record_read(ftp_record_text(site), &back);
        EXPECT_EQ(back.host, site.host);
        EXPECT_EQ(back.port, site.port);
        EXPECT_EQ(back.user, site.user);
        EXPECT_EQ(back.password, site.password);
        EXPECT_EQ(back.session, site.session);
        EXPECT_EQ(back.folder, site.folder);
    }
    // The text is host:port followed by '|'-separated fields in the order user, password, session,
    // folder. Fields missing from the end read as empty.
    FtpSiteRecord partial;
    ftp_record_read("host.only:2121|user", &partial);
    EXPECT_EQ(partial.host, "host.only");
    EXPECT_EQ(partial.port, 2121);
    EXPECT_EQ(partial.user, "user");
    EXPECT_EQ(partial.password, "");
    EXPECT_EQ(partial.folder, "");
}

// The session name wins over the host. The port appears after a colon once it is set to 2121, but
// not for a default-constructed record.
TEST(FtpSiteStore, Titles) {
    FtpSiteRecord s;
    s.host = "ftp.example.org";
    EXPECT_EQ(ftp_site_title(s), "ftp.example.org");
    s.port = 2121;
    EXPECT_EQ(ftp_site_title(s), "ftp.example.org:2121");
    s.session = "Mine";
    EXPECT_EQ(ftp_site_title(s), "Mine");
}

// The file must not contain a site's password (raw or escaped), its host, or the master password.
// MRUList=abc shows all three sites were stored under letters.
TEST(FtpSiteStore, SavesAndLoadsWithoutClearSecrets) {
    TempDir dir;
    const std::string path = (dir / "store.ini").string();
    std::vector<FtpSiteRecord> sites = sample_sites();
    {
        auto store = CSettingsStore::open_file(path);
        EXPECT_EQ(ftp_stored_verifier(*store), "");
        auto key = key_for("master pass");
        ftp_save_sites(*store, *key, sites, 1, 1700000000);
    }
    const std::string file = read_file(path);
    for (const char* secret : {"pa|ss", "pa\\|ss", "ftp.example.org", "master pass"})
        EXPECT_EQ(file.find(secret), std::string::npos) << secret;
    EXPECT_NE(file.find("MRUList=abc"), std::string::npos) << file;
    auto store = CSettingsStore::open_file(path);
    const std::string verifier = ftp_stored_verifier(*store);
    // The verifier carries its cost parameters: with kCheap it begins with m=8192,t=1,p=1.
    EXPECT_EQ(verifier.rfind("$tp2$argon2id$v=19$m=8192,t=1,p=1$", 0), 0u) << verifier;
    std::vector<FtpSiteRecord> back;
    auto key = key_for("master pass", verifier);
    ASSERT_TRUE(key);
    // A key opened from the stored verifier loads the sites back whole and returns the 1 that was
    // passed to the save.
    EXPECT_EQ(ftp_load_sites(*store, *key, &back), 1);
    EXPECT_EQ(back, sites);
    // Wrong and empty passwords.
    FtpMasterKey::Opened r;
    // One character short gives Wrong. An empty password gives Empty whether or not a verifier
    // exists.
    EXPECT_FALSE(FtpMasterKey::open("master pas", verifier, &r, kCheap));
    EXPECT_EQ(r, FtpMasterKey::Opened::Wrong);
    EXPECT_FALSE(FtpMasterKey::open("", verifier, &r, kCheap));
    EXPECT_EQ(r, FtpMasterKey::Opened::Empty);
    EXPECT_FALSE(FtpMasterKey::open("", "", &r, kCheap));
    EXPECT_EQ(r, FtpMasterKey::Opened::Empty);
    // Each save makes a new verifier.
    ftp_save_sites(*store, *key, sites, 0, 1700000001);
    EXPECT_NE(ftp_stored_verifier(*store), verifier);
}

// Each encrypted value is bound to its place and its content. Slot a holding b's value and b's
// value with one character flipped both fail, yet loading still returns c instead of failing as a
// whole.
TEST(FtpSiteStore, TamperedOrMovedValuesDoNotOpen) {
    TempDir dir;
    auto store = CSettingsStore::open_file((dir / "store.ini").string());
    auto key = key_for("pw");
    ftp_save_sites(*store, *key, sample_sites(), 0, 1);
    wxFileConfig& c = store->config();
    wxString a, b;
    c.Read("/FTP/a/Password", &a);
    c.Read("/FTP/b/Password", &b);
    // b's value under a's key, and a value with one character changed.
    c.Write("/FTP/a/Password", b);
    wxString changed = a;
    // The ternary makes sure the character really changes, whatever it was before.
    changed[10] = changed[10] == 'A' ? 'B' : 'A';
    c.Write("/FTP/b/Password", changed);
    std::vector<FtpSiteRecord> back;
    ftp_load_sites(*store, *key, &back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].host, "long.example");
}

// Saving a shorter list removes the groups of sites no longer present.
TEST(FtpSiteStore, ShorterListsLeaveNoGhosts) {
    TempDir dir;
    const std::string path = (dir / "store.ini").string();
    auto store = CSettingsStore::open_file(path);
    auto key = key_for("pw");
    std::vector<FtpSiteRecord> sites = sample_sites();
    ftp_save_sites(*store, *key, sites, 2, 1);
    ftp_save_sites(*store, *key, {sites[0]}, 0, 2);
    std::vector<FtpSiteRecord> back;
    ftp_load_sites(*store, *key, &back);
    EXPECT_EQ(back.size(), 1u);
    EXPECT_FALSE(store->config().HasGroup("/FTP/b"));
    EXPECT_FALSE(store->config().HasGroup("/FTP/c"));
    // An empty list still writes an MRUList key with an empty value, and removes group a.
    ftp_save_sites(*store, *key, {}, 0, 3);
    ftp_load_sites(*store, *key, &back);
    EXPECT_TRUE(back.empty());
    wxString list = "x";
    EXPECT_TRUE(store->config().Read("/FTP/MRUList", &list));
    EXPECT_EQ(list, "");
    EXPECT_FALSE(store->config().HasGroup("/FTP/a"));
    // At most 26 sites are kept.
    std::vector<FtpSiteRecord> many(30, sites[0]);
    ftp_save_sites(*store, *key, many, 0, 4);
    ftp_load_sites(*store, *key, &back);
    EXPECT_EQ(back.size(), kFtpMaxSites);
}

// In the older layout, /FTP/Password holds old_encipher of the password plus a suffix, records use
// the plain host:port|user|password|session|folder text, and passive is a separate EnablePassive
// key.
TEST(FtpSiteStore, ReadsTheOldCipherAndWritesTheNewOne) {
    TempDir dir;
    const std::string path = (dir / "store.ini").string();
    auto store = CSettingsStore::open_file(path);
    wxFileConfig& c = store->config();
    const std::string password = "old secret";
    c.Write("/FTP/Password", wxString(FtpMasterKey::old_encipher(password + "2019-05-01 10:00:00", password)));
    c.Write("/FTP/MRUList", "a");
    c.Write("/FTP/a/Password", wxString(FtpMasterKey::old_encipher("old.example:21|bob|bobs pw||/in", password)));
    c.Write("/FTP/a/EnablePassive", false);
    const std::string verifier = ftp_stored_verifier(*store);
    FtpMasterKey::Opened r;
    // The old verifier still rejects a wrong password. The right one opens a key that reads old
    // records, and the next save rewrites both the record and the verifier in the $tp2$ form.
    EXPECT_FALSE(FtpMasterKey::open("old secre", verifier, &r, kCheap));
    EXPECT_EQ(r, FtpMasterKey::Opened::Wrong);
    auto key = key_for(password, verifier);
    ASSERT_TRUE(key);
    std::vector<FtpSiteRecord> back;
    ftp_load_sites(*store, *key, &back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].host, "old.example");
    EXPECT_EQ(back[0].password, "bobs pw");
    EXPECT_EQ(back[0].folder, "/in");
    EXPECT_FALSE(back[0].passive);
    ftp_save_sites(*store, *key, back, 0, 5);
    wxString value;
    c.Read("/FTP/a/Password", &value);
    EXPECT_TRUE(value.StartsWith("$tp2$"));
    EXPECT_TRUE(wxString(ftp_stored_verifier(*store)).StartsWith("$tp2$argon2id$"));
}

// Without a cost argument, open uses the full cost, seen in the verifier as m=262144,t=3. Case
// matters: "pW" is Wrong.
TEST(FtpSiteStore, TheRealCostOpens) {
    FtpMasterKey::Opened r;
    auto key = FtpMasterKey::open("pw", "", &r);
    ASSERT_TRUE(key);
    const std::string verifier = key->verifier(1);
    EXPECT_EQ(verifier.rfind("$tp2$argon2id$v=19$m=262144,t=3,p=1$", 0), 0u);
    EXPECT_TRUE(FtpMasterKey::open("pw", verifier, &r));
    EXPECT_FALSE(FtpMasterKey::open("pW", verifier, &r));
    EXPECT_EQ(r, FtpMasterKey::Opened::Wrong);
}
