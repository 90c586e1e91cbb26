// The drive dialog's path history and the rules by which panes follow drives that come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/path_history.h"
#include "engine/settings_store.h"
#include "panes/engine/drive_reaction.h"
#include "support/test_env.h"

using namespace tp::engine;
using namespace tp::panes;
using tp::platform::Volume;
using tp::platform::VolumeChange;
using tp::platform::VolumeNotice;

// Empty strings and roots ("/", "D:" and "D:\\") are not kept. Adding a path already present moves
// it to the front instead of duplicating it, so the first seven adds leave two entries.
TEST(DrivesHistory, MostRecentFirstWithoutRootsAndAtMost25) {
    CPathHistory h;
    for (const char* p : {"/srv/a", "", "/", "D:", "D:\\", "/srv/b", "/srv/a"})
        h.add(p);
    EXPECT_EQ(h.entries(), (std::vector<wxString>{"/srv/a", "/srv/b"}));
    // Thirty more adds overflow the 25-entry cap. The oldest fall off the back, leaving /p29 first
    // and /p5 last; /p0 to /p4 and the earlier entries are gone.
    for (int i = 0; i < 30; ++i)
        h.add(wxString::Format("/p%d", i));
    ASSERT_EQ(h.entries().size(), 25u);
    EXPECT_EQ(h.entries().front(), "/p29");
    EXPECT_EQ(h.entries().back(), "/p5");
}

// The history is saved under MRU letters. MRUList lists the letters newest first, and the newest
// path, /two, is stored under a.
TEST(DrivesHistory, StoredInTheMruFormAndReadBack) {
    tp::test::TempDir dir;
    auto store = CSettingsStore::open_file((dir / "t.ini").string());
    CPathHistory h;
    h.add("/one");
    h.add("/two");
    h.save(*store);
    store->flush();
    const std::string ini = tp::test::read_file(dir / "t.ini");
    EXPECT_NE(ini.find("[Settings/UncHistory]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MRUList=ab"), std::string::npos) << ini;
    EXPECT_NE(ini.find("a=/two"), std::string::npos) << ini;
    // A hand-edited store with a root in it: the rules hold for what is read too.
    store->write("/Settings/UncHistory/c", wxString("/"));
    store->write("/Settings/UncHistory/MRUList", wxString("abc"));
    CPathHistory back;
    // Loading follows MRUList but applies the same filter as add, so the root stored under c is
    // dropped.
    back.load(*store);
    EXPECT_EQ(back.entries(), (std::vector<wxString>{"/two", "/one"}));
}

namespace {

// Builds a Volume from a mount point and platform flag bits. The media bit is checked after the
// network bit, so with both set the kind ends up CdRom.
Volume vol(const std::string& mp, int flags_kind = 0) {
    Volume v;
    v.mount_point = mp;
    if (flags_kind & tp::platform::kVolumeUsb) v.usb = true;
    if (flags_kind & tp::platform::kVolumeNetwork) v.kind = tp::platform::VolumeKind::Network;
    if (flags_kind & tp::platform::kVolumeMedia) v.kind = tp::platform::VolumeKind::CdRom;
    return v;
}

// A notice about a volume the user attached (below /media), or with `attached` false one that
// another program mounted (a loop-mounted image elsewhere).
VolumeNotice notice(VolumeChange c, int flags, bool inserted = false, bool attached = true) {
    // The two kinds of notice differ only in mount point and the attached flag; the same flags go
    // into both the volume and the notice.
    Volume v = vol(attached ? "/media/u/S" : "/srv/images/S", flags);
    v.attached = attached;
    return {c, v, flags, inserted};
}

} // namespace

// A path is on the drive only when the first argument is true and the drive is the longest mount
// point containing it, matched by whole path components. So /media/u/Stick is not under
// /media/u/S, and /media/u/S/inner/x belongs to the inner mount.
TEST(DrivesRules, OnThatDriveMeansTheLongestMountOfAHostFolder) {
    const std::vector<Volume> volumes = {vol("/"), vol("/media/u/S"), vol("/media/u/S/inner")};
    EXPECT_TRUE(is_on_drive(true, "/media/u/S/docs", "/media/u/S", volumes));
    EXPECT_TRUE(is_on_drive(true, "/media/u/S", "/media/u/S", volumes));
    EXPECT_FALSE(is_on_drive(true, "/media/u/S/inner/x", "/media/u/S", volumes)) << "another drive below it";
    EXPECT_FALSE(is_on_drive(false, "/media/u/S/a.zip", "/media/u/S", volumes)) << "inside a container";
    EXPECT_FALSE(is_on_drive(true, "/media/u/Stick", "/media/u/S", volumes));
}

// Adding a removable volume opens its root only in the active, shown pane, and only while its
// option is on. If the other pane is already on the drive, this pane activates it instead, unless
// this pane is on it too.
TEST(DrivesRules, PaneReactions) {
    using A = DriveAction;
    const int usb = tp::platform::kVolumeUsb, cd = tp::platform::kVolumeMedia,
              net = tp::platform::kVolumeNetwork;
    const PaneSituation active{true, true, false, false, false};
    PaneSituation other_has_it = active;
    other_has_it.other_on_drive = true;
    PaneSituation both = other_has_it;
    both.on_drive = true;
    PaneSituation inactive = active;
    inactive.active = false;
    PaneSituation hidden = active;
    hidden.shown = false;
    PaneSituation on_it{false, true, true, false, false};
    PaneSituation busy = on_it;
    busy.busy = true;
    // A default DevChgOptions has every option on, and each variant turns one off. The USB option
    // does not gate network volumes, and the CD option does not gate sticks.
    const DevChgOptions all;
    DevChgOptions no_usb;
    no_usb.usb = false;
    DevChgOptions no_cd;
    no_cd.cd = false;

    struct Case {
        VolumeNotice n;
        PaneSituation pane;
        DevChgOptions options;
        A want;
        const char* what;
    } cases[] = {
        {notice(VolumeChange::Added, usb), active, all, A::OpenRoot, "USB stick opens in the active pane"},
        {notice(VolumeChange::Added, usb), other_has_it, all, A::ActivateOther,
         "the other pane has it already"},
        {notice(VolumeChange::Added, usb), both, all, A::OpenRoot, "both on it: this pane opens it"},
        {notice(VolumeChange::Added, usb), inactive, all, A::None, "only the active pane acts"},
        {notice(VolumeChange::Added, usb), hidden, all, A::None, "a hidden pane does nothing"},
        {notice(VolumeChange::Added, usb), active, no_usb, A::None, "USB option off"},
        {notice(VolumeChange::Added, usb), active, no_cd, A::OpenRoot, "a stick is not a disc"},
        {notice(VolumeChange::Added, net), active, no_usb, A::OpenRoot, "network option still on"},
        {notice(VolumeChange::Added, 0), active, all, A::None, "a fixed disk opens nowhere"},
        {notice(VolumeChange::Removed, usb), on_it, all, A::OpenFallback, "removed under the pane"},
        {notice(VolumeChange::Removed, usb), active, all, A::None, "removed elsewhere"},
        {notice(VolumeChange::Removed, usb), busy, all, A::None, "busy panes stay"},
        {notice(VolumeChange::MediaChanged, cd, true), active, all, A::OpenRoot, "disc inserted"},
        {notice(VolumeChange::MediaChanged, cd, true), active, no_cd, A::None,
         "disc inserted, CD option off"},
        {notice(VolumeChange::MediaChanged, cd, false), on_it, no_cd, A::OpenFallback, "disc taken out"},
        {notice(VolumeChange::Added, cd, false, false), active, all, A::None, "another program's image"},
        {notice(VolumeChange::MediaChanged, cd, true, false), active, all, A::None,
         "another program's image changed"},
        {notice(VolumeChange::Removed, cd, false, false), on_it, all, A::OpenFallback,
         "whoever mounted it, a pane on it leaves"},
    };
    // Removal, or a disc taken out, sends a pane on the drive to its fallback unless the pane is
    // busy; the options never stop that. Volumes not attached by the user never open anywhere, yet
    // a pane on one still leaves when it goes.
    for (const Case& c : cases)
        EXPECT_EQ(pane_reaction(c.n, c.pane, c.options), c.want) << c.what;
}

// The pane returns to its previous folder if that still exists. Otherwise it goes to the nearest
// existing folder above the mount point, skipping missing levels such as /srv/work/deep, and
// failing that to home. An empty previous folder means the pane reached the drive on its own.
TEST(DrivesRules, APaneLeavingADriveGoesBackElseAboveElseHome) {
    const std::vector<std::string> left = {"/", "/srv", "/srv/work", "/media/u", "/home/u"};
    auto is_folder = [&left](const std::string& p) {
        return std::find(left.begin(), left.end(), p) != left.end();
    };
    struct Case {
        const char *before, *mount_point, *want;
    } cases[] = {
        {"/srv/work", "/media/u/S", "/srv/work"}, // back where it was
        {"/srv/gone", "/media/u/S", "/media/u"},  // that folder went too: above the drive
        {"", "/media/u/S", "/media/u"},           // it came to the drive by itself
        {"", "/srv/work/deep/mnt", "/srv/work"},  {"", "/mnt", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folder_after_drive(c.before, c.mount_point, "/home/u", is_folder), c.want) << c.mount_point;
    // When no folder exists at all, not even /, the home argument is returned.
    EXPECT_EQ(folder_after_drive("", "/media/u/S", "/home/u", [](const std::string&) { return false; }),
              "/home/u");
}
