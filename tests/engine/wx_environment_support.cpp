// The engine tests use wxBase services (standard paths, configuration, translations) that need
// the toolkit initialised, as the program has it.
#include <gtest/gtest.h>

#include <wx/init.h>

namespace {

class WxEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(wxInitialize()); }
    void TearDown() override { wxUninitialize(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

} // namespace
