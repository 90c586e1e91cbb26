// The ftp class through the layer's own calls, against pyftpdlib on loopback: the listings kept
// for stat, links, the busy flag, names no file can have, and TLS with its trust question.
#include <gtest/gtest.h>

#include <filesystem>

#include "fs/fs_test_support.h"
#include "fs/ftp.h"
#include "fs/ftp_test_support.h"
#include "support/test_env.h"

using namespace tp::fs;
using namespace tp::test;
namespace fsys = std::filesystem;

namespace {

struct Login {
    FtpSite settings; // what the callback puts into the site
    int trust_answer = kFtpTrustRefuse;
    int trust_asked = 0;
    FtpCertificate shown;
    std::vector<std::string> notes;
};

int login_cb(FtpSite* site, void* user) {
    auto* l = static_cast<Login*>(user);
    site->tls = l->settings.tls;
    site->ca_file = l->settings.ca_file;
    site->tls_pin = l->settings.tls_pin;
    site->timeout = 5;
    return 1;
}

int trust_cb(const FtpSite&, const FtpCertificate& cert, void* user) {
    auto* l = static_cast<Login*>(user);
    ++l->trust_asked;
    l->shown = cert;
    return l->trust_answer;
}

void note_cb(const char*, const std::string& text, void* user) {
    static_cast<Login*>(user)->notes.push_back(text);
}

struct FtpRoot : ScopedRoot {
    Login login;
    FtpRoot() {
        root.callbacks.user = &login;
        root.callbacks.ftp_login = login_cb;
        root.callbacks.ftp_trust = trust_cb;
        root.callbacks.diagnostic = note_cb;
    }
    // Resolves a path to its location (nullptr driver on failure).
    FSLocation open(const std::string& path) {
        FSResolved r;
        if (resolve(&root, path, registry(), &r) != 0) return {};
        return r.location;
    }
};

// A self-signed certificate for 127.0.0.1 (key and certificate in one PEM file).
std::string make_certificate(const TempDir& dir, const std::string& name) {
    const std::string pem = (dir / (name + ".pem")).string();
    RunResult r = run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                       "/CN=" + name, "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", pem, "-out", pem});
    return r.status == 0 ? pem : std::string();
}

} // namespace

TEST(FtpDriver, StatsFromListingsAndKeepsNamesSafe) {
    TP_REQUIRE_FTP_PYTHON();
    TempDir dir;
    fsys::create_directories(dir / "srv" / "folder");
    write_file(dir / "srv" / "file.txt", "0123456789");
    write_file(dir / "srv" / "folder" / "inner.txt", "in");
    fsys::create_symlink("folder", dir / "srv" / "to folder");
    fsys::create_symlink("file.txt", dir / "srv" / "to file");
    ServerProcess server(pyftpd_args((dir / "srv").string(), {"--no-mlsd"}));
    ASSERT_TRUE(server.ok());
    FtpRoot r;
    FSLocation loc = r.open(server.url());
    ASSERT_TRUE(loc.driver);
    FSDriver* d = loc.driver;
    EXPECT_EQ(full_path(d, "folder", '/'), "ftp://127.0.0.1:" + std::to_string(server.port()) + "/folder");
    FSEntry e;
    ASSERT_EQ(d->cls->stat(d, "file.txt", &e), 0);
    EXPECT_EQ(e.size, 10);
    EXPECT_FALSE(e.is_directory());
    ASSERT_EQ(d->cls->stat(d, "folder", &e), 0);
    EXPECT_TRUE(e.is_directory());
    // Links: entered like folders; a link to a file opens as the file once the server refuses it
    // as a folder.
    ASSERT_EQ(d->cls->stat(d, "to folder", &e), 0);
    EXPECT_TRUE(e.is_symlink());
    EXPECT_TRUE(e.opens_as_folder());
    FSDir* inside = d->cls->open_dir(d, "to folder");
    ASSERT_TRUE(inside);
    FSEntry child;
    EXPECT_EQ(inside->ops->next(inside, &child), 0);
    EXPECT_EQ(child.name, "inner.txt");
    dir_close(&inside);
    std::string text;
    EXPECT_EQ(read_link(d, "to file", &text), 0);
    EXPECT_EQ(text, "file.txt");
    EXPECT_FALSE(d->cls->open_dir(d, "to file"));
    ASSERT_EQ(d->cls->stat(d, "to file", &e), 0);
    EXPECT_FALSE(e.opens_as_folder());
    // One operation at a time: an open file makes the others wait their turn (EBUSY).
    FSFile* f = d->cls->open_file(d, "to file", kOpenRead, nullptr);
    ASSERT_TRUE(f);
    errno = 0;
    EXPECT_FALSE(d->cls->open_dir(d, "folder"));
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(d->cls->make_dir(d, "new", kTimeAllOnes), -1);
    EXPECT_EQ(errno, EBUSY);
    char buf[32];
    EXPECT_EQ(f->ops->read(f, buf, sizeof buf), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    // Reading goes on from any offset.
    EXPECT_EQ(f->ops->seek(f, 4, kSeekSet), 0);
    EXPECT_EQ(f->ops->read(f, buf, sizeof buf), 6);
    file_close(&f);
    EXPECT_EQ(d->cls->make_dir(d, "new", kTimeAllOnes), 0);
    // A second path on the same site uses the same connection.
    FSLocation again = r.open(server.url() + "folder/");
    EXPECT_EQ(again.driver, d);
    EXPECT_EQ(again.folder, "folder");
    location_release(&again);
    location_release(&loc);
}

TEST(FtpDriver, LeavesOutNamesNoFileCanHave) {
    TP_REQUIRE_FTP_PYTHON();
    ServerProcess server(fake_ftp_args("bad-names"));
    ASSERT_TRUE(server.ok());
    FtpRoot r;
    FSLocation loc = r.open(server.url());
    ASSERT_TRUE(loc.driver);
    FSDir* dir = loc.driver->cls->open_dir(loc.driver, "");
    ASSERT_TRUE(dir);
    std::vector<std::string> names;
    FSEntry e;
    while (dir->ops->next(dir, &e) == 0)
        names.push_back(e.name);
    dir_close(&dir);
    // A carriage return ends a line of a listing (libcurl reads listings as text): "cr\rname"
    // arrives as "cr" and a line that is no entry.
    EXPECT_EQ(names, (std::vector<std::string>{"cr", "good"}));
    ASSERT_EQ(r.login.notes.size(), 2u); // "a/b" and "nul\0name"; ".." silently
    EXPECT_NE(r.login.notes[0].find("\"a/b\""), std::string::npos) << r.login.notes[0];
    EXPECT_NE(r.login.notes[1].find("nul\\x00name"), std::string::npos) << r.login.notes[1];
    location_release(&loc);
}

TEST(FtpDriver, FailedUploadsAreRemoved) {
    TP_REQUIRE_FTP_PYTHON();
    TempDir dir;
    fsys::create_directories(dir / "srv");
    ServerProcess server(pyftpd_args((dir / "srv").string()));
    ASSERT_TRUE(server.ok());
    FtpRoot r;
    FSLocation loc = r.open(server.url());
    ASSERT_TRUE(loc.driver);
    // A copy cancelled after its first chunk leaves nothing on the server.
    write_file(dir / "big.bin", std::string(3 << 20, 'b'));
    FSCopyParams params;
    params.buffer_size = 1 << 20;
    params.progress = [](int64_t, int64_t, int64_t, void*) { return 0; };
    EXPECT_EQ(copy_file(loc.driver, r.host(), "big.bin", (dir / "big.bin").string().substr(1), nullptr, &params), 0);
    EXPECT_FALSE(fsys::exists(dir / "srv" / "big.bin"));
    location_release(&loc);
}

TEST(FtpDriver, TlsAsksTrustsAndPins) {
    TP_REQUIRE_FTP_PYTHON();
    TP_REQUIRE_TOOL("openssl");
    TempDir dir;
    const std::string cert = make_certificate(dir, "first");
    const std::string other = make_certificate(dir, "second");
    ASSERT_FALSE(cert.empty());
    std::vector<std::string> args = vsftpd_args((dir / "srv").string(), cert);
    if (args.empty()) GTEST_SKIP() << "vsftpd cannot run here (it needs root for its chroot)";
    write_file(dir / "srv" / "pub" / "f.txt", "tls");
    ServerProcess server(args);
    ASSERT_TRUE(server.ok());
    auto read_f = [&](FtpRoot& r) -> std::string {
        FSLocation loc = r.open(server.url());
        if (!loc.driver) return "failed: " + std::string(strerror(errno));
        FSFile* f = loc.driver->cls->open_file(loc.driver, "pub/f.txt", kOpenRead, nullptr);
        char buf[8] = {};
        int64_t n = f ? f->ops->read(f, buf, sizeof buf) : -1;
        file_close(&f);
        location_release(&loc);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "no data";
    };
    {
        // The CA file vouches for it: no question.
        FtpRoot r;
        r.login.settings.tls = kFtpTlsRequire;
        r.login.settings.ca_file = cert;
        EXPECT_EQ(read_f(r), "tls");
        EXPECT_EQ(r.login.trust_asked, 0);
    }
    std::string pin;
    {
        // Unknown: shown, refused.
        FtpRoot r;
        r.login.settings.tls = kFtpTlsAuto;
        EXPECT_EQ(read_f(r).rfind("failed", 0), 0u);
        EXPECT_EQ(r.login.trust_asked, 1);
        EXPECT_EQ(r.login.shown.subject, "CN=first");
        EXPECT_EQ(r.login.shown.sha256.size(), 95u); // 32 bytes as hex with colons
        EXPECT_EQ(r.login.shown.public_pin.rfind("sha256//", 0), 0u);
        pin = r.login.shown.public_pin;
    }
    {
        // Accepted once.
        FtpRoot r;
        r.login.settings.tls = kFtpTlsRequire;
        r.login.trust_answer = kFtpTrustOnce;
        EXPECT_EQ(read_f(r), "tls");
        EXPECT_EQ(r.login.trust_asked, 1);
    }
    {
        // Pinned: no question; another key under the pin is refused.
        FtpRoot r;
        r.login.settings.tls = kFtpTlsRequire;
        r.login.settings.tls_pin = pin;
        EXPECT_EQ(read_f(r), "tls");
        EXPECT_EQ(r.login.trust_asked, 0);
    }
    ServerProcess changed(vsftpd_args((dir / "srv").string(), other));
    ASSERT_TRUE(changed.ok());
    {
        FtpRoot r;
        r.login.settings.tls = kFtpTlsRequire;
        r.login.settings.tls_pin = pin;
        r.login.trust_answer = kFtpTrustOnce;
        FSLocation loc = r.open(changed.url());
        EXPECT_FALSE(loc.driver);
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(r.login.trust_asked, 0);
        ASSERT_FALSE(r.login.notes.empty());
        EXPECT_NE(r.login.notes.back().find("pinned"), std::string::npos) << r.login.notes.back();
    }
    {
        // TLS required of a server without it: refused, nothing sent in the clear.
        ServerProcess plain(pyftpd_args((dir / "srv").string()));
        ASSERT_TRUE(plain.ok());
        FtpRoot r;
        r.login.settings.tls = kFtpTlsRequire;
        FSLocation loc = r.open(plain.url());
        EXPECT_FALSE(loc.driver);
        EXPECT_EQ(errno, EPROTONOSUPPORT);
    }
}
