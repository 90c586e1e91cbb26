// The user menu: usermenu.xml round trips, the global menu in the settings store, placeholders.
#include "app/engine/user_menu_doc.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/engine/prompt_words.h"
#include "app/engine/user_menu_context.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace tp::engine;
using tp::test::TempDir;

namespace {

// Every store opened on the same folder reads the same store.ini, which lets a test reopen what an
// earlier store saved.
std::unique_ptr<CSettingsStore> store_in(const TempDir& dir) {
    return CSettingsStore::open_file((dir / "store.ini").string());
}

// The second item has all four fields empty; the third holds &, <, > and both quote kinds, which
// must survive XML escaping.
UserMenu sample_menu() {
    UserMenu menu;
    menu.items = {{"Edit", "/usr/bin/gedit", "", "<selection>"},
                  {"", "", "", ""},
                  {"Wörter & <mehr>", "<folder>/usermenu.xml", "/tmp", "\"quoted\" 'x'"}};
    menu.selection = 2;
    return menu;
}

} // namespace

TEST(UserMenu, XmlRoundTripOmitsEmptyAttributes) {
    TempDir dir;
    auto store = store_in(dir);
    const wxString path = wxString::FromUTF8((dir / "usermenu.xml").string());
    wxUserMenuDoc doc;
    // A missing file makes Load fail, but the document still takes the name, so a later Save
    // writes there.
    EXPECT_FALSE(doc.Load(path, *store)); // not there yet: an empty menu under that name
    EXPECT_EQ(doc.GetFilename(), path);
    EXPECT_TRUE(doc.GetMenu().items.empty());
    doc.SetMenu(sample_menu());
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.Save(*store));

    const std::string text = tp::test::read_file(dir / "usermenu.xml");
    EXPECT_NE(text.find("encoding=\"UTF-8\""), std::string::npos);
    EXPECT_NE(text.find("<usermenu version=\"1.0\" selection=\"2\">"), std::string::npos);
    // The empty folder field gets no attribute, and < and > in parm are written as entities.
    EXPECT_NE(text.find("<menu name=\"Edit\" file=\"/usr/bin/gedit\" parm=\"&lt;selection&gt;\"/>"), std::string::npos);
    EXPECT_NE(text.find("<menu/>"), std::string::npos); // all fields empty: no attributes

    wxUserMenuDoc again;
    ASSERT_TRUE(again.Load(path, *store));
    // The whole menu compares equal, including the escaped name and parm of the third item and the
    // selection.
    EXPECT_EQ(again.GetMenu(), sample_menu());
    EXPECT_FALSE(again.IsReadOnly());
}

// The comment, the <other> element and the text between the two menus are skipped; the second menu
// counts although it has no name.
TEST(UserMenu, ForeignNodesAreSkippedAndBadFilesAreNeverOverwritten) {
    TempDir dir;
    auto store = store_in(dir);
    tp::test::write_file(dir / "usermenu.xml", "<?xml version=\"1.0\"?>\n<usermenu selection=\"x1\">\n"
                                               "  <!-- a comment -->\n  <other name=\"no\"/>\n"
                                               "  <menu name=\"A\" file=\"a\"/>text<menu file=\"b\"/>\n</usermenu>\n");
    wxUserMenuDoc doc;
    ASSERT_TRUE(doc.Load(wxString::FromUTF8((dir / "usermenu.xml").string()), *store));
    const UserMenu menu = doc.GetMenu();
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(menu.items[1].file, "b");
    EXPECT_EQ(menu.selection, 0); // not a number

    tp::test::write_file(dir / "broken.xml", "<usermenu><menu name=");
    wxUserMenuDoc broken;
    EXPECT_FALSE(broken.Load(wxString::FromUTF8((dir / "broken.xml").string()), *store));
    EXPECT_TRUE(broken.GetMenu().items.empty());
    broken.SetMenu(sample_menu());
    // A file that failed to parse is never overwritten: Save refuses and the broken bytes stay as
    // they were.
    EXPECT_FALSE(broken.Save(*store));
    EXPECT_EQ(tp::test::read_file(dir / "broken.xml"), "<usermenu><menu name=");
}

TEST(UserMenu, GlobalMenuInTheStoreSplitsFieldsAtBars) {
    TempDir dir;
    auto store = store_in(dir);
    wxUserMenuDoc doc;
    // An empty path selects the global menu, which lives in the settings store rather than in a
    // file.
    ASSERT_TRUE(doc.Load("", *store));
    EXPECT_TRUE(doc.IsGlobal());
    UserMenu menu = sample_menu();
    menu.items.push_back({"a|b", "file", "", "parm"});
    doc.SetMenu(menu);
    ASSERT_TRUE(doc.Save(*store));

    wxString value;
    // Each item is stored under its own key as four fields joined by bars; the all-empty second
    // item becomes "|||", and Index holds the selection.
    store->read("/Usermenu/a", value);
    EXPECT_EQ(value, "Edit|/usr/bin/gedit||<selection>");
    store->read("/Usermenu/b", value);
    EXPECT_EQ(value, "|||");
    int index = -1;
    store->read("/Usermenu/Index", index);
    EXPECT_EQ(index, 2);

    // A second store on the same file shows that the values reached store.ini and were not only
    // kept in memory.
    auto reopened = store_in(dir);
    wxUserMenuDoc again;
    ASSERT_TRUE(again.Load("", *reopened));
    const UserMenu back = again.GetMenu();
    // The added item was stored as "a|b|file||parm"; split at bars that gives five fields, of
    // which the first four are kept.
    ASSERT_EQ(back.items.size(), 4u);
    EXPECT_EQ(back.selection, 2);
    EXPECT_EQ(back.items[0], menu.items[0]);
    EXPECT_EQ(back.items[1], menu.items[1]);
    // The bar in the name splits it: the fields after it shift, the last one is lost.
    EXPECT_EQ(back.items[3], (UserMenuItem{"a", "b", "file", ""}));
    // A menu from the store has no version.
    EXPECT_FALSE(again.GetXml().GetRoot()->HasAttribute("version"));
}

TEST(UserMenu, IndexThatIsNoNumberLeavesTheSelectionAtZero) {
    TempDir dir;
    // The store file is written by hand: MRUList names the one key a, whose value "T|f||" splits
    // into T, f and two empty fields.
    tp::test::write_file(dir / "store.ini", "[Usermenu]\nMRUList=a\na=T|f||\nIndex=abc\n");
    auto store = store_in(dir);
    wxUserMenuDoc doc;
    ASSERT_TRUE(doc.Load("", *store));
    EXPECT_EQ(doc.GetMenu().selection, 0);
    EXPECT_EQ(doc.GetMenu().items, (std::vector<UserMenuItem>{{"T", "f", "", ""}}));
}

TEST(UserMenu, PlaceholdersExpandQuotedAndOnce) {
    UserMenuContext context{"/home/u/my docs", "file name.txt"};
    const UserMenuItem item{"x", "<folder>/usermenu.xml", "/work", "-o <selection> <folder> <folder"};
    // Each placeholder is filled and quoted: <folder> becomes "/home/u/my docs" and <selection>
    // the quoted joined path, while "<folder" without its closing bracket is kept as written.
    const UserMenuItem out = expand_placeholders(item, context);
    EXPECT_EQ(out.file, "\"/home/u/my docs\"/usermenu.xml");
    EXPECT_EQ(out.parm, "-o \"/home/u/my docs/file name.txt\" \"/home/u/my docs\" <folder");
    EXPECT_EQ(split_words(out.parm),
              (std::vector<wxString>{"-o", "/home/u/my docs/file name.txt", "/home/u/my docs", "<folder"}));
    const LaunchRequest request = user_menu_request(out);
    // The launch request drops the quotes, leaving the plain path /home/u/my docs/usermenu.xml as
    // the program.
    EXPECT_EQ(request.program, "/home/u/my docs/usermenu.xml");
    EXPECT_EQ(request.folder, "/work");
    EXPECT_TRUE(request.folders.empty());
    // The name is matched without regard to case and must end the path: UserMenu.XML counts,
    // usermenu.xml.bak does not.
    EXPECT_TRUE(is_user_menu_file(request.program));
    EXPECT_TRUE(is_user_menu_file("/x/UserMenu.XML"));
    EXPECT_FALSE(is_user_menu_file("/x/usermenu.xml.bak"));

    // Names holding a placeholder's text are not filled again; plain names stay unquoted.
    const UserMenuItem twice = expand_placeholders({"", "", "", "<folder>"}, {"/tmp/<selection>", ""});
    // The folder text is put in once, so the <selection> inside it is not filled again; it has no
    // space, so it gets no quotes.
    EXPECT_EQ(twice.parm, "/tmp/<selection>");
    // The focused path joins folder and selection with one slash ("/" and "etc" give "/etc"); an
    // empty selection leaves the folder alone.
    EXPECT_EQ(UserMenuContext({"/", "etc"}).focused_path(), "/etc");
    EXPECT_EQ(UserMenuContext({"/home", ""}).focused_path(), "/home");
}
