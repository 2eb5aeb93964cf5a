#include "platform/vcl/linux/HostStartup.h"
#include "tests/installer/InstallerFixture.h"

namespace testing_installer {

// What the prefix or the home lacks is told before the window, as setup does.
HostStartupStep PlatformStartup() { return vcl::RunHostStartup; }

}  // namespace testing_installer
