// The function-key bar: its four layers, their update rules and check buttons.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <array>

#include "app/command_router.h"
#include "app/key_bar.h"
#include "app/shell_commands.h"
#include "resources/xrc.h"
#include "gui/gui_test_support.h"

using tp::app::command_id;

TEST(KeyBar, Disable4IsOffInAllFourPlacesAndCheckButtonsCheck) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "keybar");
    CShellCommands shell; // the application's table, last stage of the route
    auto* router = new CCommandRouter(frame);
    router->set_doc_manager(&shell);
    frame->PushEventHandler(router);
    const auto table = tp::engine::build_accelerator_table(tp::app::command_ids(), false);
    std::array<CKeyBar*, 4> bars;
    for (int layer = 0; layer < 4; ++layer) bars[layer] = new CKeyBar(frame, wxID_ANY, layer, table);
    frame->Show();
    tp::test::pump(200); // the toolbars ask for their tools' states at idle time

    const int disable4 = command_id("disable4");
    // Ctrl F12, Alt F6 and F12, Shift F5: the buttons at those positions carry disable4, disabled.
    const std::pair<int, int> places[] = {{1, 11}, {2, 5}, {2, 11}, {3, 4}};
    for (auto [layer, key] : places) {
        const wxAuiToolBarItem* item = bars[layer]->FindToolByIndex(key);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetId(), disable4) << layer << "/" << key;
        EXPECT_FALSE(bars[layer]->GetToolEnabled(disable4)) << layer;
    }
    EXPECT_FALSE(bars[3]->GetToolEnabled(command_id("disable7")));
    EXPECT_TRUE(bars[3]->GetToolEnabled(command_id("disable9"))); // no handler of any kind
    EXPECT_TRUE(bars[0]->GetToolEnabled(wxID_EXIT));
    EXPECT_EQ(bars[0]->FindToolByIndex(0)->GetLabel(), "1 Help");
    EXPECT_EQ(bars[0]->FindToolByIndex(0)->GetShortHelp(), "F1");
    EXPECT_EQ(bars[0]->FindToolByIndex(10)->GetKind(), wxITEM_CHECK); // view_fullscreen
    EXPECT_EQ(bars[1]->FindToolByIndex(2)->GetKind(), wxITEM_CHECK);  // sort by name
    EXPECT_EQ(bars[0]->FindToolByIndex(4)->GetKind(), wxITEM_NORMAL);

    frame->PopEventHandler(true);
    frame->Destroy();
    tp::test::pump(50);
}
