// main() of the GUI tests: the toolkit is initialised around the tests (a display is needed: the
// tests run under xvfb-run). Listing the tests needs no display.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include "gui/gui_test_support.h"

namespace {

class TestApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    tp::test::prepare_test_desktop();
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        tp::test::remove_test_desktop();
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    tp::test::remove_test_desktop();
    return result;
}
