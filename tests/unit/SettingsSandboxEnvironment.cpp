// Every test of this binary runs with the settings key and data folders in a scratch folder,
// whichever code under test reaches the settings store.
#include <memory>

#include <gtest/gtest.h>

#include "SettingsSandbox.h"

namespace {

class SettingsSandboxEnvironment : public ::testing::Environment {
public:
    void SetUp() override { sandbox_ = std::make_unique<dravik::test::SettingsSandbox>(); }
    void TearDown() override { sandbox_.reset(); }

private:
    std::unique_ptr<dravik::test::SettingsSandbox> sandbox_;
};

// gtest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const registered
    = ::testing::AddGlobalTestEnvironment(new SettingsSandboxEnvironment);

} // namespace
