/*
 * Gives each test a fresh key under HKEY_CURRENT_USER with a string, a multi-string, a number and
 * a subkey holding one string, and deletes it whole afterwards. SetUp fails the test when the key
 * was there already. The handle count, taken once SetUp has closed its keys, is the baseline from
 * which OpenKeys counts handles still open, and TearDown expects none.
 */
#include "tests/support/UserHiveTest.h"

#include <windows.h>

#include <string>

namespace testing_support {

namespace {

constexpr const char* kKestuKey = "Software\\Kestu";

void SetValue(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS) << name;
}

}  // namespace

void UserHiveTest::SetUp() {
  HKEY kestu = nullptr;
  HKEY sub = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKestuKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &kestu,
                            &disposition),
            ERROR_SUCCESS);
  ASSERT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY)) << "the machine has a Software\\Kestu already";
  // Sizes include the nulls: 9 for Calendar; the multi-string's 5 bytes end in the extra null that
  // closes the list.
  SetValue(kestu, "Name", REG_SZ, "Calendar", 9);
  SetValue(kestu, "Lines", REG_MULTI_SZ, "a\0b\0", 5);
  const DWORD count = 7;
  SetValue(kestu, "Count", REG_DWORD, &count, sizeof count);
  ASSERT_EQ(RegCreateKeyExA(kestu, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
  SetValue(sub, "Deep", REG_SZ, "yes", 4);
  RegCloseKey(sub);
  RegCloseKey(kestu);
  DWORD handles = 0;
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handles));
  handlesBefore_ = handles;
}

void UserHiveTest::TearDown() {
  EXPECT_EQ(OpenKeys(), 0u) << "a key was left open";
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, kKestuKey), ERROR_SUCCESS);  // the key with all below it
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKestuKey, 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
}

// Keys are handles: those the process holds beyond what it held after SetUp.
std::size_t UserHiveTest::OpenKeys() const {
  DWORD handles = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &handles)) return static_cast<std::size_t>(-1);
  // A count below the baseline reads as none.
  return handles > handlesBefore_ ? handles - handlesBefore_ : 0;
}

}  // namespace testing_support
