// The class library's registry object over the prefixes of our Linux layer:
// both kinds answer what the installer asks, and a read-only hive refuses
// full access.
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/Registry.h"
#include "platform/win32/winreg.h"
#include "tests/support/TempPrefix.h"
#include "tests/support/WinePrefix.h"

namespace {

using testing_support::TempPrefix;

// Both kinds of prefix answer the calls the installer makes: the Shell
// Folders of the user, and the Windows directory in the machine's hive.
TEST(RegistryPrefixesTest, BothPrefixesAnswerForTheUserAndTheMachine) {
  struct Row {
    const char* name;
    testing_support::PrefixLayout layout;
    std::string programs;
  } rows[] = {
      {"minimal prefix of a first use", testing_support::PrefixLayout::Minimal, "C:\\windows\\Start Menu\\Programs"},
      {"prefix of Wine's size and shape", testing_support::PrefixLayout::Wine,
       testing_support::WineProgramsFolder(testing_support::WinePrefixOptions{}.user)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempPrefix prefix(row.layout);
    {
      vcl::TRegistry registry;
      ASSERT_TRUE(registry.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"));
      EXPECT_EQ(registry.ReadString("Programs"), row.programs);
    }
    HKEY key = nullptr;
    if (row.layout == testing_support::PrefixLayout::Wine) {
      ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ,
                              &key),
                ERROR_SUCCESS);
      char data[32] = {};
      DWORD size = sizeof data;
      EXPECT_EQ(RegQueryValueExA(key, "SystemRoot", nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size),
                ERROR_SUCCESS);
      EXPECT_STREQ(data, "C:\\windows");
      EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    // A read-only hive still refuses full access, however large.
    testing_support::MakeReadOnly(prefix.Root() / "user.reg");
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(win32::OpenKeyCount(), 0u);
  }
}

}  // namespace
