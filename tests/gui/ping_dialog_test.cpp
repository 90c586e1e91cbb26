// The ping dialog in process: a run to 127.0.0.1 fills the report (header, one row a reply, the
// empty end row) while the inputs are off, and closing the dialog in the middle of a long run
// ends its thread at once. Skips where the machine allows no ICMP socket.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <chrono>
#include <functional>
#include <regex>

#include "gui/gui_test_support.h"
#include "net/ping_dialog.h"
#include "net/ping_panel.h"
#include "platform/icmp_socket.h"
#include "resources/xrc.h"

using tp::app::find_control;

namespace {

// Probes once whether this process may open an ICMP socket; open answers 0 on success.
bool icmp_allowed() {
    tp::platform::IcmpSocket socket;
    return socket.open() == 0;
}

// done is checked once more after the deadline, so a condition met during the last pump still
// counts.
bool wait_for(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end)
        tp::test::pump(20);
    return done();
}

// The text of each row, in index order.
std::vector<std::string> rows(wxListCtrl* list) {
    std::vector<std::string> out;
    for (long i = 0; i < list->GetItemCount(); ++i)
        out.push_back(list->GetItemText(i).utf8_string());
    return out;
}

class PingDialogTest : public ::testing::Test {
  protected:
    // Resources load before the ICMP check, so missing resources fail the test rather than skip
    // it. After a skip, dialog stays null and TearDown destroys nothing.
    void SetUp() override {
        ASSERT_TRUE(tp::test::load_dp_resources());
        if (!icmp_allowed())
            GTEST_SKIP()
                << "no ICMP socket here: neither CAP_NET_RAW nor a group in net.ipv4.ping_group_range";
        dialog = new CPingDialog(nullptr);
        panel = dialog->GetPanel();
        ASSERT_TRUE(panel->IsOk());
        dialog->Show();
        tp::test::pump();
    }
    // Destroy is deferred, and the pump lets it run. A test that has already closed the dialog
    // nulls the pointer, so it is not destroyed twice.
    void TearDown() override {
        if (dialog) dialog->Destroy();
        tp::test::pump();
    }
    // Sets both boxes directly, with no typing involved.
    void enter(const char* host, const char* count) {
        find_control<wxComboBox>(panel, "edit0")->SetValue(host);
        find_control<wxTextCtrl>(panel, "edit1")->SetValue(count);
    }
    // Whether the host box, the count, its spin button and the start button are all enabled.
    bool inputs_on() {
        return find_control<wxComboBox>(panel, "edit0")->IsEnabled() &&
               find_control<wxTextCtrl>(panel, "edit1")->IsEnabled() &&
               find_control<wxSpinButton>(panel, "spin")->IsEnabled() &&
               panel->FindWindow(wxID_APPLY)->IsEnabled();
    }
    // Not the negation of inputs_on: every control must be off here, so a half-enabled state fails
    // both checks.
    bool inputs_off() {
        return !find_control<wxComboBox>(panel, "edit0")->IsEnabled() &&
               !find_control<wxTextCtrl>(panel, "edit1")->IsEnabled() &&
               !find_control<wxSpinButton>(panel, "spin")->IsEnabled() &&
               !panel->FindWindow(wxID_APPLY)->IsEnabled();
    }
    CPingDialog* dialog = nullptr;
    CPingPanel* panel = nullptr;
};

TEST_F(PingDialogTest, ThreeRequestsFillTheReport) {
    enter("127.0.0.1", "3");
    // Enter in the host box starts, as the start button does.
    wxCommandEvent enter_key(wxEVT_TEXT_ENTER, find_control<wxComboBox>(panel, "edit0")->GetId());
    enter_key.SetEventObject(find_control<wxComboBox>(panel, "edit0"));
    find_control<wxComboBox>(panel, "edit0")->GetEventHandler()->ProcessEvent(enter_key);
    ASSERT_TRUE(panel->IsRunning());
    tp::test::pump(200);
    EXPECT_TRUE(inputs_off()) << "the inputs stay off while the thread runs";
    // A second start while a run is going is refused.
    EXPECT_FALSE(panel->StartPing()) << "one thread at a time";
    // Waits up to 10 s for the three requests to finish.
    ASSERT_TRUE(wait_for([&] { return !panel->IsRunning(); }, 10000));
    tp::test::pump(200);
    EXPECT_TRUE(inputs_on());

    auto* list = find_control<wxListCtrl>(panel, "list");
    const auto lines = rows(list);
    // Five rows: the header, three replies and the empty end row.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Pinging 127.0.0.1 [127.0.0.1] with 32 bytes of data:");
    // The reply index is one digit, matched against 1 to 3 below; the time and TTL may be any
    // numbers.
    const std::regex reply(R"(Reply\[(\d)\] from: 127\.0\.0\.1: bytes=32 time=\d+ms TTL=\d+)");
    for (int i = 1; i <= 3; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, reply)) << lines[i];
        EXPECT_EQ(m[1], std::to_string(i));
    }
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 4) << "the last row is selected";
    EXPECT_EQ(find_control<wxComboBox>(panel, "edit0")->GetString(0), "127.0.0.1")
        << "the host joins the history";
}

TEST_F(PingDialogTest, BadCountsAreRefused) {
    // 0 and 3601 lie just outside the counts accepted here, with 3600 accepted in the last test,
    // and empty text is no count. Each must be refused without starting a thread.
    for (const char* count : {"0", "3601", ""}) {
        enter("127.0.0.1", count);
        EXPECT_FALSE(panel->StartPing()) << count;
        EXPECT_FALSE(panel->IsRunning()) << count;
    }
}

// Lets a run of 3600 requests go for 1.5 s, then times Close alone: it must return within a
// second, with the thread gone.
TEST_F(PingDialogTest, ClosingEndsALongRunAtOnce) {
    enter("127.0.0.1", "3600");
    ASSERT_TRUE(panel->StartPing());
    tp::test::pump(1500);
    const auto asked = std::chrono::steady_clock::now();
    dialog->Close();
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_FALSE(panel->IsRunning());
    dialog = nullptr; // closing destroyed it
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);
}

} // namespace
