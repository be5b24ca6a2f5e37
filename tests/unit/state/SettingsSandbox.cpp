#include "SettingsSandbox.h"

#include <memory>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "state/SettingsStore.h"

namespace dravik::test {

namespace {

// For the whole unit-test binary: the settings key and both data folders live in a scratch folder,
// whatever test calls the settings store.
class SettingsSandboxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        root() = dir_->path();
        state::SettingsStore::SetLocationsForTest({dir_->filePath("settings.ini"), dir_->filePath("appdata"),
            dir_->filePath("install/Data")});
    }
    void TearDown() override { dir_.reset(); }

    static QString& root()
    {
        static QString path;
        return path;
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

[[maybe_unused]] ::testing::Environment* const registered
    = ::testing::AddGlobalTestEnvironment(new SettingsSandboxEnvironment);

} // namespace

QString settingsSandboxRoot()
{
    return SettingsSandboxEnvironment::root();
}

} // namespace dravik::test
