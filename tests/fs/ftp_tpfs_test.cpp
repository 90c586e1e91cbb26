// tpfs on ftp:// paths against real servers on loopback: pyftpdlib over a scratch folder, and a
// scripted server that misbehaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "fs/ftp_test_support.h"
#include "support/test_env.h"

using namespace tp::test;
namespace fsys = std::filesystem;

namespace {

// Runs tpfs through env so the variables reach only the child. env applies assignments in order,
// so a caller's TPFS_FTP_TIMEOUT in `env` overrides the default 5.
RunResult tpfs(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv{"env", "TPFS_FTP_TIMEOUT=5"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(tpfs_exe());
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

// The tree under `top` as "ls -R" prints it: relative paths, folders ending in '/', sorted per folder.
std::string tree_listing(const fsys::path& top, const std::string& prefix = {}) {
    // directory_iterator order is unspecified, hence the sort by filename bytes, in which upper
    // case comes before lower case.
    std::vector<fsys::directory_entry> entries{fsys::directory_iterator(top), fsys::directory_iterator()};
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename().string() < b.path().filename().string(); });
    std::string out;
    for (const auto& e : entries) {
        std::string name = e.path().filename().string();
        // A symlink to a folder is printed without '/' and not descended into.
        bool dir = e.is_directory() && !e.is_symlink();
        out += prefix + name + (dir ? "/" : "") + "\n";
        if (dir) out += tree_listing(e.path(), prefix + name + "/");
    }
    return out;
}

// Covers spaces in names, a 70000-byte file, binary content with a NUL byte (the explicit length 4
// keeps it) and an empty folder.
void make_tree(const fsys::path& root) {
    fsys::create_directories(root / "docs" / "deep folder");
    write_file(root / "a.txt", "hello\n");
    write_file(root / "docs" / "readme with spaces.md", std::string(70000, 'r'));
    write_file(root / "docs" / "deep folder" / "x.bin", std::string("\0\1\2\3", 4));
    fsys::create_directories(root / "empty");
}

// server_args go to the pyftpdlib server and env to each tpfs run. The LIST modes pass --no-mlsd
// and the active modes set TPFS_FTP_ACTIVE=1, giving four combinations.
struct Mode {
    const char* name;
    std::vector<std::string> server_args;
    std::vector<std::string> env;
};

const std::vector<Mode>& modes() {
    static const std::vector<Mode> m = {
        {"MLSD, passive", {}, {}},
        {"LIST, passive", {"--no-mlsd"}, {}},
        {"MLSD, active", {}, {"TPFS_FTP_ACTIVE=1"}},
        {"LIST, active", {"--no-mlsd"}, {"TPFS_FTP_ACTIVE=1"}},
    };
    return m;
}

} // namespace

TEST(FtpTpfs, ListsAndReadsTheTreeOnDisk) {
    TP_REQUIRE_FTP_PYTHON();
    TempDir dir;
    make_tree(dir / "srv");
    // Two names differing only in case need a case-sensitive file system under the temporary
    // folder.
    write_file(dir / "srv" / "docs" / "Case.txt", "upper");
    write_file(dir / "srv" / "docs" / "case.txt", "lower");
    for (const Mode& mode : modes()) {
        SCOPED_TRACE(mode.name);
        ServerProcess server(pyftpd_args((dir / "srv").string(), mode.server_args));
        ASSERT_TRUE(server.ok());
        // Output must match tree_listing byte for byte, including order and the '/' after folders.
        RunResult ls = tpfs({"ls", "-R", server.url()}, mode.env);
        EXPECT_EQ(ls.status, 0) << ls.err;
        EXPECT_EQ(ls.out, tree_listing(dir / "srv"));
        // The exact name wins over one that differs in case.
        for (const char* name : {"Case.txt", "case.txt"}) {
            RunResult cat = tpfs({"cat", server.url() + "docs/" + name}, mode.env);
            EXPECT_EQ(cat.out, read_file(dir / "srv" / "docs" / name));
        }
        // cat with two URLs writes them one after the other, in argument order.
        RunResult cat = tpfs({"cat", server.url() + "docs/readme with spaces.md", server.url() + "a.txt"}, mode.env);
        EXPECT_EQ(cat.status, 0) << cat.err;
        EXPECT_EQ(cat.out, std::string(70000, 'r') + "hello\n");
        RunResult l = tpfs({"ls", "-l", server.url() + "docs/"}, mode.env);
        // The size shows padded with spaces and the folder "deep folder" with a permission string.
        EXPECT_NE(l.out.find("       70000 "), std::string::npos) << l.out;
        EXPECT_NE(l.out.find("drw"), std::string::npos) << l.out;
        RunResult missing = tpfs({"cat", server.url() + "nothing.txt"}, mode.env);
        EXPECT_EQ(missing.status, 1);
        EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;
    }
}

// A fresh TempDir per mode, so each server root starts empty.
TEST(FtpTpfs, EveryOperation) {
    TP_REQUIRE_FTP_PYTHON();
    for (const Mode& mode : modes()) {
        SCOPED_TRACE(mode.name);
        TempDir dir;
        const fsys::path srv = dir / "srv";
        fsys::create_directories(srv);
        make_tree(dir / "local");
        ServerProcess server(pyftpd_args(srv.string(), mode.server_args));
        ASSERT_TRUE(server.ok());
        const std::string u = server.url();
        // Upload a tree and a file, download them again.
        RunResult up = tpfs({"cp", "-r", (dir / "local" / "docs").string(), (dir / "local" / "a.txt").string(), u}, mode.env);
        ASSERT_EQ(up.status, 0) << up.err;
        EXPECT_EQ(tree_listing(srv / "docs"), tree_listing(dir / "local" / "docs"));
        EXPECT_EQ(read_file(srv / "docs" / "readme with spaces.md"), std::string(70000, 'r'));
        // A target that doesn't exist becomes the copy of docs itself, not a folder holding docs,
        // as the tree comparison shows.
        RunResult down = tpfs({"cp", "-r", u + "docs", (dir / "back").string()}, mode.env);
        ASSERT_EQ(down.status, 0) << down.err;
        EXPECT_EQ(tree_listing(dir / "back"), tree_listing(dir / "local" / "docs"));
        EXPECT_EQ(read_file(dir / "back" / "deep folder" / "x.bin"), std::string("\0\1\2\3", 4));
        // Rename, make a folder, delete a file and a folder with everything in it.
        EXPECT_EQ(tpfs({"mv", u + "a.txt", u + "b.txt"}, mode.env).status, 0);
        EXPECT_FALSE(fsys::exists(srv / "a.txt"));
        EXPECT_EQ(read_file(srv / "b.txt"), "hello\n");
        EXPECT_EQ(tpfs({"mkdir", u + "new folder"}, mode.env).status, 0);
        EXPECT_TRUE(fsys::is_directory(srv / "new folder"));
        // A second mkdir of the same folder must fail with a "File exists" message.
        RunResult again = tpfs({"mkdir", u + "new folder"}, mode.env);
        EXPECT_EQ(again.status, 1);
        EXPECT_NE(again.err.find("File exists"), std::string::npos) << again.err;
        EXPECT_EQ(tpfs({"rm", u + "b.txt"}, mode.env).status, 0);
        EXPECT_FALSE(fsys::exists(srv / "b.txt"));
        RunResult rm = tpfs({"rm", "-r", u + "docs"}, mode.env);
        EXPECT_EQ(rm.status, 0) << rm.err;
        EXPECT_FALSE(fsys::exists(srv / "docs"));
        // A move from the server deletes the source once the copy arrived.
        write_file(srv / "moving.txt", "m");
        EXPECT_EQ(tpfs({"mv", u + "moving.txt", (dir / "moved.txt").string()}, mode.env).status, 0);
        EXPECT_EQ(read_file(dir / "moved.txt"), "m");
        EXPECT_FALSE(fsys::exists(srv / "moving.txt"));
    }
}

TEST(FtpTpfs, LogsInWithoutShowingThePassword) {
    TP_REQUIRE_FTP_PYTHON();
    TempDir dir;
    fsys::create_directories(dir / "srv");
    write_file(dir / "srv" / "secret.txt", "s");
    // '|' and '\' test the %-decoding of the path and the masking of odd characters in the log.
    const std::string password = "p|a\\ss";
    ServerProcess server(pyftpd_args((dir / "srv").string(), {"--user", "tester", password}));
    ASSERT_TRUE(server.ok());
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // From the path ("|" and "\" %-encoded), with the dialogue logged.
    RunResult r = tpfs({"cat", "ftp://tester:p%7Ca%5Css@" + host + "/secret.txt"}, {"TPFS_FTP_LOG=1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "s");
    EXPECT_NE(r.err.find("==> USER tester"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("==> PASS ****"), std::string::npos) << r.err;
    // With the dialogue logged, the password must appear nowhere on stderr.
    EXPECT_EQ(r.err.find(password), std::string::npos) << r.err;
    // From ~/.netrc.
    write_file(dir / ".netrc", "machine 127.0.0.1 login tester password " + password + "\n");
    // HOME points at the scratch folder so this .netrc supplies the password for the login given
    // in the URL.
    r = tpfs({"cat", "ftp://tester@" + host + "/secret.txt"}, {"HOME=" + dir.str()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "s");
    // A wrong password: the server and the cause.
    r = tpfs({"ls", "ftp://tester:wrong@" + host + "/"}, {"HOME=/nonexistent"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(host), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Login denied"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("wrong"), std::string::npos) << r.err;
}

TEST(FtpTpfs, MisbehavingServersFailClearly) {
    TP_REQUIRE_FTP_PYTHON();
    struct Case {
        const char* mode;
        const char* cause; // in the message, beside the server
    };
    const Case cases[] = {
        {"garbage", "Timeout"}, // lines without a code are no reply: as silent as silence
        {"endless", ""},
        {"longline", ""},
        {"silent", "Timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ServerProcess server(fake_ftp_args(c.mode));
        ASSERT_TRUE(server.ok());
        // A timeout of 2 overrides tpfs's default 5 and keeps the timeout cases short.
        RunResult r = tpfs({"ls", server.url()}, {"TPFS_FTP_TIMEOUT=2"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("127.0.0.1:" + std::to_string(server.port()) + ": "), std::string::npos) << r.err;
        std::string lower = r.err;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        std::string cause = c.cause;
        std::transform(cause.begin(), cause.end(), cause.begin(), ::tolower);
        // For an empty cause find returns 0, so those modes check only the server prefix above.
        EXPECT_NE(lower.find(cause), std::string::npos) << r.err;
    }
}

// The server cuts the transfer short, and no file must be left at the target path, neither partial
// nor empty.
TEST(FtpTpfs, ShortDownloadsLeaveNoTarget) {
    TP_REQUIRE_FTP_PYTHON();
    for (const char* mode : {"drop", "abort426"}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        ServerProcess server(fake_ftp_args(mode));
        ASSERT_TRUE(server.ok());
        RunResult r = tpfs({"cp", server.url() + "f.bin", (dir / "f.bin").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("127.0.0.1:" + std::to_string(server.port())), std::string::npos) << r.err;
        EXPECT_FALSE(fsys::exists(dir / "f.bin"));
    }
}

TEST(FtpTpfs, DataComesFromTheControlPeer) {
    TP_REQUIRE_FTP_PYTHON();
    // A PASV reply naming another machine: the data connection goes to the server all the same.
    ServerProcess server(fake_ftp_args("pasv-elsewhere"));
    ASSERT_TRUE(server.ok());
    RunResult r = tpfs({"cat", server.url() + "f.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected;
    // Ten copies of "0123456789", 100 bytes.
    for (int i = 0; i < 10; ++i)
        expected += "0123456789";
    EXPECT_EQ(r.out, expected);
    // A connection dropped after a listing is made again for the next operation.
    ServerProcess dropping(fake_ftp_args("idle-drop"));
    ASSERT_TRUE(dropping.ok());
    r = tpfs({"cat", dropping.url() + "f.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}
