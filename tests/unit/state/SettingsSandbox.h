#pragma once

#include <QString>

namespace dravik::test {

// Root of the scratch folder that holds the settings file, application data and installation data
// of the unit tests (set up before the first test; the real user's settings are never touched).
QString settingsSandboxRoot();

} // namespace dravik::test
