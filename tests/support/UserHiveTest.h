// A test whose current user's registry holds Software\Kestu (a string, a
// REG_MULTI_SZ, a number) and Software\Kestu\Sub, and which fails when a test
// leaves a registry key open. The Reg* calls and the class library's registry
// object are both tested over it.
//
// On Linux the prefix's user.reg holds the keys (UserHiveTest.cpp); on
// Windows the real Reg* calls write them before the test and remove them
// after it (windows/UserHiveTest.cpp).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "tests/support/TempPrefix.h"

namespace testing_support {

class UserHiveTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The registry keys the test holds open now.
  std::size_t OpenKeys() const;

  TempPrefix prefix_;

 private:
  std::size_t handlesBefore_ = 0;  // on Windows, where keys are handles among others
};

}  // namespace testing_support
