#include "tests/installer/InstallerFixture.h"

namespace testing_installer {

// SETUP.EXE has no host step: the system is the platform.
HostStartupStep PlatformStartup() { return nullptr; }

}  // namespace testing_installer
