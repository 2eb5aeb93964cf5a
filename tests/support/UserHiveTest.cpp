/*
 * Writes a user.reg holding the Software\Kestu keys into the fixture's temporary prefix before
 * each test. After the test, it fails the test with a message if the registry layer still counts
 * any key open.
 */
#include "tests/support/UserHiveTest.h"

#include "platform/win32/winreg.h"

namespace testing_support {

namespace {

constexpr const char* kKestuUserHive =
    "WINE REGISTRY Version 2\n"
    "[Software\\\\Kestu] 0\n"
    "\"Name\"=\"Calendar\"\n"
    "\"Lines\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
    "\"Count\"=dword:00000007\n"
    "[Software\\\\Kestu\\\\Sub] 0\n"
    "\"Deep\"=\"yes\"\n";

}  // namespace

void UserHiveTest::SetUp() { WriteFile(prefix_.Root() / "user.reg", kKestuUserHive); }

void UserHiveTest::TearDown() { EXPECT_EQ(OpenKeys(), 0u) << "a key was left open"; }

std::size_t UserHiveTest::OpenKeys() const { return win32::OpenKeyCount(); }

}  // namespace testing_support
