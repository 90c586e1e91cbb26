// The disk label: set through the desktop's disk service on the system bus. The service here is a
// stand-in on a bus of the test's own (dbus-daemon), answering as udisks2 does; the test never
// reaches the machine's own system bus, so no real volume is relabelled.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <wx/textdlg.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <mutex>
#include <thread>

#include "engine/catalogue.h"
#include "fs/cpm/dsk_image.h"
#include "fs/mount_table.h"
#include "gui/dialog_driver_support.h"
#include "gui/pane_support.h"
#include "platform/volume_label.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using tp::test::DialogDriver;
using tp::test::ShownDialog;

// Declared so that posix_spawnp below can hand the test's current environment on to the spawned
// dbus-daemon.
extern char** environ;

namespace {

// DBUS_SYSTEM_BUS_ADDRESS for the life of the object.
class SystemBus {
  public:
    // Remembers whether the variable was set, and to what, before overwriting it. Scoped objects
    // restore in reverse order, so the `none` object in the first test is restored at the end of
    // its inner block, before `system` is made.
    explicit SystemBus(const std::string& address) {
        if (const char* old = getenv("DBUS_SYSTEM_BUS_ADDRESS")) old_ = old, had_ = true;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }
    // Puts back the earlier value, or removes the variable if there was none, so that later tests
    // in the process see the environment as it was.
    ~SystemBus() {
        if (had_)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", old_.c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

  private:
    // Only meaningful when had_ is true; an empty old value and an unset variable are told apart
    // by had_ alone.
    std::string old_;
    bool had_ = false;
};

// A message bus of the test's own.
class PrivateBus {
  public:
    // Runs the daemon in the foreground (--nofork), so pid_ is the daemon itself and the
    // destructor can signal and reap it. Its stderr goes to /dev/null. It then polls for the
    // socket for up to 200 × 25 ms = 5 s. If the spawn fails or the socket never appears, address_
    // is left empty, which the tests check before going on.
    explicit PrivateBus(const fs::path& folder) {
        const fs::path socket = folder / "bus";
        address_ = "unix:path=" + socket.string();
        // argv below points into these strings through data(), so `args` must stay alive until
        // posix_spawnp has returned.
        std::vector<std::string> args = {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                         "--address=" + address_};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        // A failed spawn sets pid_ to -1, which ends the polling loop at once and keeps the
        // destructor from signalling anything.
        if (posix_spawnp(&pid_, "dbus-daemon", &quiet, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&quiet);
        for (int i = 0; i < 200 && pid_ > 0 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!fs::exists(socket)) address_.clear();
    }
    // SIGTERM, then waitpid, so the daemon is reaped before the test's temporary folder goes away.
    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // An empty address means no bus could be started.
    const std::string& address() const { return address_; }

  private:
    pid_t pid_ = -1;
    std::string address_;
};

// Prefix of each device's object path. A kernel name is appended (e.g. "sdz1" gives
// ".../block_devices/sdz1"), and call() strips it again with substr(kObjects.size()).
const std::string kObjects = "/org/freedesktop/UDisks2/block_devices/";

// serve() picks the interfaces by position, so the Manager interface must stay first
// (interfaces[0]) and Filesystem second (interfaces[1]).
constexpr const char* kInterfaces = R"(<node>
  <interface name="org.freedesktop.UDisks2.Manager">
    <method name="ResolveDevice">
      <arg type="a{sv}" direction="in"/><arg type="a{sv}" direction="in"/><arg type="ao" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.UDisks2.Filesystem">
    <method name="SetLabel"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/></method>
  </interface>
</node>)";

// The disk service's part that labels take: it knows the block devices named (kernel names; a
// device named "sdz2" holds a file system that takes no label) and keeps the labels it was given.
class DiskService {
  public:
    // Runs serve() on its own thread and blocks on the promise until that thread has connected,
    // registered and asked for the name, or failed. ok() is therefore settled once the constructor
    // returns. `ready` is captured by reference; serve touches it only up to set_value, and the
    // constructor is still waiting at that point.
    DiskService(const std::string& address, std::set<std::string> devices) : devices_(std::move(devices)) {
        std::promise<bool> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, address, &ready] { serve(address, ready); });
        ok_ = started.get();
    }
    // loop_ is set only when serving succeeded. The quit is scheduled onto the service's own
    // context, so it runs on the service thread, and join then waits for serve's cleanup. Without
    // a loop, serve has already returned or is about to return, so join does not hang.
    ~DiskService() {
        if (loop_) {
            GMainLoop* loop = loop_;
            g_main_context_invoke(context_, [](gpointer l) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(l));
                return G_SOURCE_REMOVE;
            }, loop);
        }
        thread_.join();
    }
    bool ok() const { return ok_; }
    // Returns "" for a device that was never labelled; operator[] also inserts that empty entry.
    // The lock is needed because call() writes labels_ on the service thread.
    std::string label(const std::string& device) {
        std::lock_guard<std::mutex> lock(mutex_);
        return labels_[device];
    }

  private:
    // The context is pushed as this thread's default before connecting, so the connection
    // dispatches incoming calls to call() from this thread's loop. The two flags make it a client
    // of a message bus, which it must be to request a well-known name. `ok` ends up false if the
    // connection, the XML parse or RequestName fails; the results of registering objects are not
    // checked.
    void serve(const std::string& address, std::promise<bool>& ready) {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        GError* e = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &e);
        GDBusNodeInfo* info = bus ? g_dbus_node_info_new_for_xml(kInterfaces, &e) : nullptr;
        bool ok = info != nullptr;
        // Static because GDBus keeps using the vtable pointer for as long as the objects stay
        // registered. Only the method-call handler is given.
        static const GDBusInterfaceVTable vtable = {&DiskService::call, nullptr, nullptr, {}};
        if (ok) {
            g_dbus_connection_register_object(bus, "/org/freedesktop/UDisks2/Manager", info->interfaces[0], &vtable,
                                              this, nullptr, nullptr);
            for (const std::string& device : devices_)
                g_dbus_connection_register_object(bus, (kObjects + device).c_str(), info->interfaces[1], &vtable, this,
                                                  nullptr, nullptr);
            // Any reply within the 5000 ms timeout counts as success; the returned code inside the
            // (u) reply is not inspected.
            GVariant* owner = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.UDisks2", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                5000, nullptr, &e);
            ok = owner != nullptr;
            if (owner) g_variant_unref(owner);
        }
        if (e) g_error_free(e);
        // The loop is created only on success, which is what lets the destructor use loop_ to
        // decide whether there is a loop to stop.
        if (ok) loop_ = g_main_loop_new(context_, FALSE);
        // Signalled before the loop runs, so the constructor is released while the service is
        // already answering.
        ready.set_value(ok);
        if (loop_) g_main_loop_run(loop_);
        if (loop_) g_main_loop_unref(loop_);
        if (info) g_dbus_node_info_unref(info);
        if (bus) g_object_unref(bus);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    // Serves both interfaces and tells them apart only by method name: ResolveDevice is answered,
    // and any other method is treated as SetLabel. For example, a lookup path "/dev/sdz1" reduces
    // to "sdz1" and returns one object path, while "tmpfs" or "sdy1" return an empty array.
    static void call(GDBusConnection*, const gchar*, const gchar* object, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer user) {
        auto* self = static_cast<DiskService*>(user);
        const std::string name = method;
        if (name == "ResolveDevice") {
            GVariant* spec = g_variant_get_child_value(parameters, 0);
            const gchar* path = nullptr;
            g_variant_lookup(spec, "path", "&s", &path);
            GVariantBuilder found;
            g_variant_builder_init(&found, G_VARIANT_TYPE("ao"));
            // As the service does: a link resolves to the kernel's name of the device.
            const std::string device = path ? fs::path(path).filename().string() : "";
            if (self->devices_.count(device)) g_variant_builder_add(&found, "o", (kObjects + device).c_str());
            g_variant_unref(spec);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ao)", &found));
            return;
        }
        const gchar* label = nullptr;
        // The label string is borrowed from `parameters` ("&s") and is copied into labels_ while
        // `parameters` is still alive. The options dictionary is skipped.
        g_variant_get(parameters, "(&s@a{sv})", &label, nullptr);
        const std::string device = std::string(object).substr(kObjects.size());
        // Every SetLabel on sdz2 fails with a D-Bus error, so its stored label stays "" (as the
        // first test checks).
        if (device == "sdz2") {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.UDisks2.Error.NotSupported",
                                                       "Don't know how to change label on device of type ntfs");
            return;
        }
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->labels_[device] = label;
        }
        // A null value sends an empty reply, which is what a method without out-arguments returns.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    bool ok_ = false;
    std::mutex mutex_;
    // Never changed after construction, so both threads read it without the mutex. labels_ below
    // is shared and guarded by mutex_.
    const std::set<std::string> devices_;
    std::map<std::string, std::string> labels_;
};

} // namespace

// Walks through three states of the bus. First there is no bus at all, then a private bus with
// nobody owning the service name, then a bus with the service. Each failure must come with a
// non-empty reason in `why`.
TEST(OpsDiskLabel, TheDiskServiceSetsItOrSaysWhyNot) {
    TP_REQUIRE_TOOL("dbus-daemon");
    tp::test::TempDir dir;
    std::string why;
    {
        // The address names a socket that does not exist in the temporary folder, so connecting to
        // the system bus fails.
        SystemBus none("unix:path=" + (dir / "no-bus").string());
        EXPECT_FALSE(tp::platform::set_volume_label("/dev/sdz1", "DATA", &why));
        EXPECT_FALSE(why.empty());
    }
    // Made after the inner SystemBus has restored the environment.
    PrivateBus bus(dir.path());
    ASSERT_FALSE(bus.address().empty());
    SystemBus system(bus.address());
    // A bus without the service: it is not there to ask.
    EXPECT_FALSE(tp::platform::set_volume_label("/dev/sdz1", "DATA", &why));
    EXPECT_NE(why.find("org.freedesktop.UDisks2"), std::string::npos) << why;

    DiskService service(bus.address(), {"sdz1", "sdz2"});
    ASSERT_TRUE(service.ok());
    EXPECT_TRUE(tp::platform::set_volume_label("/dev/sdz1", "DATA 2", &why)) << why;
    EXPECT_EQ(service.label("sdz1"), "DATA 2");
    // Refused by the file system, a device the service does not know, not a device at all.
    for (const char* device : {"/dev/sdz2", "/dev/sdy1", "tmpfs"}) {
        // Cleared so that each device's reason is checked on its own, not left over from the
        // previous one.
        why.clear();
        EXPECT_FALSE(tp::platform::set_volume_label(device, "X", &why)) << device;
        EXPECT_FALSE(why.empty()) << device;
    }
    // None of the failed calls above may have touched the label set earlier.
    EXPECT_EQ(service.label("sdz1"), "DATA 2");
    EXPECT_EQ(service.label("sdz2"), "");
}

// No daemon is spawned here, so dbus-daemon is not required. The first dialog is the label entry
// and gets "NEW"; the second is the failure box, whose text seen[1] holds.
TEST(OpsDiskLabel, WithoutTheServiceThePaneSaysItFailed) {
    tp::test::PaneFixture f;
    SystemBus none("unix:path=" + (f.dir() / "no-bus").string());
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8(f.dir().string())));
    f.left->Activate();
    DialogDriver driver;
    driver
        .then([](ShownDialog& shown) -> int {
            auto* d = dynamic_cast<wxTextEntryDialog*>(shown.dialog);
            EXPECT_NE(d, nullptr);
            if (!d) return wxID_CANCEL;
            d->SetValue("NEW");
            return DialogDriver::press(wxID_OK)(shown);
        })
        .then(DialogDriver::answer(wxID_OK));
    EXPECT_TRUE(tp::test::drive([&] { tp::test::PaneFixture::command(f.left, "disk_label"); }, driver));
    // Exactly the entry dialog and the failure box.
    ASSERT_EQ(driver.seen.size(), 2u);
    // The message, then why: here the folder's file system is no device of the service, or there is
    // no service to ask.
    EXPECT_EQ(driver.seen[1].rfind(tp::engine::catalogue_text(tp::engine::kMsgFailedToChangeLabel).utf8_string() + ":\n", 0), 0u) << driver.seen[1];
    // The rfind(..., 0) == 0 form above is a prefix test: the box must open with the catalogue
    // message followed by ":\n" and then the reason.
    EXPECT_EQ(driver.unexpected, 0);
}

// Labelling from inside a disk image goes to the block device that holds the image file. The
// service knows only that device (e.g. mount source "/dev/sda3" gives "sda3"), and exactly one
// dialog, the label entry, may appear.
TEST(OpsDiskLabel, InsideADiskImageThePaneLabelsTheDriveOfTheImage) {
    TP_REQUIRE_TOOL("dbus-daemon");
    tp::test::PaneFixture f;
    tp::fs::MountInfo mount;
    ASSERT_TRUE(tp::fs::find_mount(f.dir().string(), &mount));
    // Prefix test: a source such as "tmpfs" or an overlay is not under /dev/, so there is no
    // device to label.
    if (mount.source.rfind("/dev/", 0) != 0) GTEST_SKIP() << "the test folder is on no block device: " << mount.source;
    const std::string device = fs::path(mount.source).filename().string();
    // A writable container: a blank CP/M disk image.
    const auto blank = tp::fs::cpm::DskImage::create_blank(tp::fs::cpm::kBlankData40)->save_extended("test");
    tp::test::write_file(f.dir() / "disk.dsk", std::string(blank.begin(), blank.end()));
    // The bus socket goes into the same fixture folder as the image.
    PrivateBus bus(f.dir());
    ASSERT_FALSE(bus.address().empty());
    SystemBus system(bus.address());
    DiskService service(bus.address(), {device});
    ASSERT_TRUE(service.ok());
    f.open_frame();
    ASSERT_TRUE(f.left->OpenPath(wxString::FromUTF8((f.dir() / "disk.dsk").string())));
    f.left->Activate();
    DialogDriver driver;
    driver.then([](ShownDialog& shown) -> int {
        auto* d = dynamic_cast<wxTextEntryDialog*>(shown.dialog);
        EXPECT_NE(d, nullptr);
        if (!d) return wxID_CANCEL;
        d->SetValue("NEW");
        return DialogDriver::press(wxID_OK)(shown);
    });
    EXPECT_TRUE(tp::test::drive([&] { tp::test::PaneFixture::command(f.left, "disk_label"); }, driver));
    EXPECT_EQ(driver.seen.size(), 1u) << "no failure box";
    EXPECT_EQ(driver.unexpected, 0);
    // The label reached the service under the kernel name of the image's drive.
    EXPECT_EQ(service.label(device), "NEW");
}
