// The class library's registry object over the registry calls. The prefixes
// of our Linux layer are read in linux/RegistryLinuxTest.cpp.
#include "platform/vcl/Registry.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/windows_api.h"
#include "tests/support/UserHiveTest.h"

namespace {

class RegistryTest : public testing_support::UserHiveTest {};

TEST_F(RegistryTest, ObjectReportsRealTypesAndPaths) {
  vcl::TRegistry registry(KEY_READ);
  EXPECT_EQ(registry.RootKey(), HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKey("\\Software\\Kestu"));
  EXPECT_EQ(registry.CurrentPath(), "Software\\Kestu");

  vcl::TRegDataInfo info;
  ASSERT_TRUE(registry.GetDataInfo("Lines", info));
  EXPECT_EQ(info.DataType, REG_MULTI_SZ);
  EXPECT_EQ(info.RegData, vcl::TRegDataType::rdUnknown);
  EXPECT_EQ(info.DataSize, 5);
  EXPECT_EQ(registry.GetDataType("Count"), vcl::TRegDataType::rdInteger);
  EXPECT_EQ(registry.GetDataSize("Count"), 4);
  EXPECT_EQ(registry.GetDataSize("Missing"), -1);
  EXPECT_THROW(registry.ReadString("Count"), vcl::ERegistryException);
  EXPECT_EQ(registry.ReadString("Missing"), "");

  // Without a leading backslash a path continues from the open key.
  ASSERT_TRUE(registry.OpenKey("Sub"));
  EXPECT_EQ(registry.CurrentPath(), "Software\\Kestu\\Sub");
  EXPECT_EQ(registry.ReadString("Deep"), "yes");
  EXPECT_FALSE(registry.OpenKey("\\Software\\Nothing", true));  // the registry is never written
  EXPECT_EQ(registry.CurrentPath(), "Software\\Kestu\\Sub");

  registry.SetRootKey(HKEY_LOCAL_MACHINE);  // a new root closes the key
  EXPECT_EQ(registry.CurrentKey(), nullptr);
  EXPECT_EQ(OpenKeys(), 0u);
}

}  // namespace
