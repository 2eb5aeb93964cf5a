// A test with a prefix of its own whose user hive holds Software\Kestu (a
// string, a REG_MULTI_SZ, a number) and Software\Kestu\Sub, and which fails
// when a test leaves a registry key open. The Reg* calls and the class
// library's registry object are both tested over it.
#pragma once

#include <gtest/gtest.h>

#include "platform/win32/winreg.h"
#include "tests/support/TempPrefix.h"

namespace testing_support {

inline constexpr const char* kKestuUserHive =
    "WINE REGISTRY Version 2\n"
    "[Software\\\\Kestu] 0\n"
    "\"Name\"=\"Calendar\"\n"
    "\"Lines\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
    "\"Count\"=dword:00000007\n"
    "[Software\\\\Kestu\\\\Sub] 0\n"
    "\"Deep\"=\"yes\"\n";

class UserHiveTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(prefix_.Root() / "user.reg", kKestuUserHive); }
  void TearDown() override { EXPECT_EQ(win32::OpenKeyCount(), 0u) << "a key was left open"; }

  TempPrefix prefix_;
};

}  // namespace testing_support
