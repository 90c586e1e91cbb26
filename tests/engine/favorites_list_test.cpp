// The favourites list: its stored form, aliases, order and the separator rewrite.
#include "app/engine/favorites_list.h"

#include <gtest/gtest.h>

using namespace tp::engine;

TEST(FavoritesList, StoredElementsRoundTrip) {
    CFavoriteList list;
    list.load({"/home/u", "/srv/www|web", "/a|b|c", "", "/x|"});
    ASSERT_EQ(list.size(), 4u); // an empty element is no favourite
    EXPECT_EQ(list.items()[0], (Favorite{"/home/u", ""}));
    EXPECT_EQ(list.items()[1], (Favorite{"/srv/www", "web"}));
    EXPECT_EQ(list.items()[2], (Favorite{"/a", ""})); // more than two parts: the folder alone
    EXPECT_EQ(list.items()[3], (Favorite{"/x", ""}));
    EXPECT_EQ(list.elements(), (std::vector<wxString>{"/home/u", "/srv/www|web", "/a", "/x"}));
}

TEST(FavoritesList, AliasLookupOrderAndLimit) {
    CFavoriteList list;
    list.add({"/one", ""});
    list.add({"/two", "Proj"});
    list.add({"/three", "proj"});
    EXPECT_EQ(list.find_alias("PROJ"), 1u);
    EXPECT_EQ(list.find_alias(""), std::nullopt);
    EXPECT_EQ(list.find_alias("none"), std::nullopt);
    // Moving the third entry up makes it the second; an addition goes behind the last.
    EXPECT_TRUE(list.move_up(2));
    EXPECT_EQ(list.items()[1].folder, "/three");
    EXPECT_FALSE(list.move_up(0));
    EXPECT_FALSE(list.move_down(2));
    list.add({"/four", ""});
    EXPECT_EQ(list.items().back().folder, "/four");
    while (list.can_add()) list.add({"/more", ""});
    EXPECT_EQ(list.size(), CFavoriteList::kMaxEntries);
}

TEST(FavoritesList, LabelsValidationAndSeparator) {
    EXPECT_EQ(CFavoriteList::menu_label({"/srv/www", ""}), "/srv/www");
    EXPECT_EQ(CFavoriteList::menu_label({"/srv/www", "web"}), "/srv/www (web:)");
    EXPECT_EQ(CFavoriteList::invalid_character({"/a|b", ""}), "|");
    EXPECT_EQ(CFavoriteList::invalid_character({"/a", "x:y"}), ":");
    EXPECT_EQ(CFavoriteList::invalid_character({"/a:b", "ok"}), "");
    CFavoriteList list;
    list.add({"/a/b", ""});
    list.apply_separator('/', '\\');
    EXPECT_EQ(list.items()[0].folder, "\\a\\b");
    list.apply_separator('\\', '/');
    EXPECT_EQ(list.items()[0].folder, "/a/b");
}
