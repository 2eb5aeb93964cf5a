/*
 * Tests the registry calls against the user hive of a temporary prefix. They cover querying a
 * value's type and size before its data, and opening keys with rights checked against the hive
 * file's permissions and the process's effective user. They also cover opening a subkey relative
 * to an open key, and the exact hive text a new prefix writes. The tests rely on the fixture's
 * hive holding Software\\Kestu with a Name value and a Sub subkey with a Deep value. Key names
 * match without regard to case, as the KESTU lookup shows.
 */
#include "platform/win32/winreg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/registry/hive.h"
#include "tests/support/TempPrefix.h"
#include "tests/support/UserHiveTest.h"
#include "tests/support/WinePrefix.h"

namespace {

using testing_support::TempPrefix;

class WinRegTest : public testing_support::UserHiveTest {};

TEST_F(WinRegTest, QueryGivesTypeAndSizeThenTheData) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\KESTU", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0;
  DWORD size = 0;
  // With no data buffer, the call fills in only the type and the size needed.
  ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, registry::REG_SZ);
  // The size is 9: the eight characters of "Calendar" plus its terminator.
  EXPECT_EQ(size, 9u);  // with its terminator

  // A buffer of 4 is too small for 9 bytes, so the call gives ERROR_MORE_DATA and writes the size
  // it needs.
  char small[4] = {'x', 'x', 'x', 'x'};
  DWORD smallSize = sizeof small;
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<LPBYTE>(small),
                             &smallSize),
            ERROR_MORE_DATA);
  EXPECT_EQ(smallSize, 9u);

  std::string data(size, 'x');
  ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<LPBYTE>(data.data()),
                             &size),
            ERROR_SUCCESS);
  EXPECT_EQ(data, std::string("Calendar\0", 9));

  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A data buffer with no size pointer is refused, rather than written blindly.
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<LPBYTE>(data.data()),
                             nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A handle that is already closed is no longer known, so closing it again fails.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(WinRegTest, OpenFollowsKeysAndTheHiveFileRights) {
  struct Row {
    const char* name;
    HKEY root;
    const char* path;
    REGSAM access;
    bool readOnlyHive;
    LONG expected;
  };
  const Row rows[] = {
      {"full access to a writable hive", HKEY_CURRENT_USER, "Software\\Kestu", KEY_ALL_ACCESS, false,
       ERROR_SUCCESS},
      {"full access to a read-only hive", HKEY_CURRENT_USER, "Software\\Kestu", KEY_ALL_ACCESS, true,
       ERROR_ACCESS_DENIED},
      {"any write right to a read-only hive", HKEY_CURRENT_USER, "Software\\Kestu", KEY_SET_VALUE,
       true, ERROR_ACCESS_DENIED},
      {"reading a read-only hive", HKEY_CURRENT_USER, "Software\\Kestu", KEY_READ, true, ERROR_SUCCESS},
      {"a missing key", HKEY_CURRENT_USER, "Software\\Nothing", KEY_READ, false, ERROR_FILE_NOT_FOUND},
      {"a missing key of a read-only hive", HKEY_CURRENT_USER, "Software\\Nothing", KEY_ALL_ACCESS,
       true, ERROR_FILE_NOT_FOUND},
      {"a leading backslash names no key", HKEY_CURRENT_USER, "\\Software\\Kestu", KEY_READ, false,
       ERROR_FILE_NOT_FOUND},
      {"the machine's hive is another file", HKEY_LOCAL_MACHINE, "Software\\Kestu", KEY_READ, false,
       ERROR_FILE_NOT_FOUND},
      {"the root itself", HKEY_CURRENT_USER, "", KEY_READ, false, ERROR_SUCCESS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row first gives the owner write again, because an earlier row may have made the hive
    // read-only. Without that, every row would see the read-only hive.
    const auto hive = prefix_.Root() / "user.reg";
    std::filesystem::permissions(hive, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    if (row.readOnlyHive) testing_support::MakeReadOnly(hive);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(row.root, row.path, 0, row.access, &key), row.expected);
    // A key handle is set only on success, and every other result leaves it null.
    EXPECT_EQ(key != nullptr, row.expected == ERROR_SUCCESS);
    if (key != nullptr) RegCloseKey(key);
  }
}

// The process as another user until the end of a scope; root can come back.
class ScopedEffectiveUser {
 public:
  // changed_ records whether seteuid worked, so the destructor goes back to uid 0 only when it
  // left it.
  explicit ScopedEffectiveUser(uid_t uid) : changed_(::seteuid(uid) == 0) {}
  ~ScopedEffectiveUser() {
    if (changed_ && ::seteuid(0) != 0) ADD_FAILURE() << "root could not come back";
  }
  ScopedEffectiveUser(const ScopedEffectiveUser&) = delete;
  ScopedEffectiveUser& operator=(const ScopedEffectiveUser&) = delete;
  bool Changed() const { return changed_; }

 private:
  bool changed_;
};

TEST_F(WinRegTest, AHiveThisProcessCannotWriteRefusesEveryWriteRight) {
  // root's user.reg with its usual rights, read by another user: only root
  // can hand its files to another user, or become one.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to read a root-owned hive as another user";
  constexpr uid_t kOtherUser = testing_support::kOtherUser;
  namespace fs = std::filesystem;
  // The base folder becomes 0755 and the hive 0644. The other user can then reach and read the
  // hive but cannot write it.
  fs::permissions(prefix_.Base(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(prefix_.Root() / "user.reg", fs::perms(0644));
  struct Row {
    const char* name;
    REGSAM access;
    LONG expected;
  } rows[] = {
      {"full access", KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
      {"one write right", KEY_SET_VALUE, ERROR_ACCESS_DENIED},
      {"reading", KEY_READ, ERROR_SUCCESS},
  };
  {
    // A one-off probe, so the test is skipped before any expectation if the process cannot act as
    // that user.
    const ScopedEffectiveUser probe(kOtherUser);
    if (!probe.Changed()) GTEST_SKIP() << "this process cannot act as uid " << kOtherUser;
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HKEY key = nullptr;
    LONG result = 0;
    {
      // The scope ends before the result is checked, so the process is root again before any
      // assertion can return from the test.
      const ScopedEffectiveUser other(kOtherUser);
      result = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kestu", 0, row.access, &key);
    }
    EXPECT_EQ(result, row.expected);
    if (key != nullptr) RegCloseKey(key);
    // As its owner, the same hive takes full access.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kestu", 0, row.access, &key), ERROR_SUCCESS);
    RegCloseKey(key);
  }
}

// The subkey path has two parts, Kestu and then Sub, resolved below the already open Software key.
TEST_F(WinRegTest, SubkeyOpensFromAnOpenKey) {
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &parent), ERROR_SUCCESS);
  HKEY child = nullptr;
  ASSERT_EQ(RegOpenKeyExA(parent, "Kestu\\Sub", 0, KEY_READ, &child), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(child, "Deep", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  RegCloseKey(child);
  RegCloseKey(parent);
}

// The user hive laid out at first use is one Wine takes: its own format, and
// no #arch= line, which a Wine of the other architecture refuses.
TEST(PrefixHiveTest, TheUserHiveOfAFirstUseIsInWinesFormatByteForByte) {
  // The comparison is of the whole file, so any change to the header, the key lines or their order
  // fails it.
  TempPrefix prefix;
  EXPECT_EQ(testing_support::ReadFile(prefix.Root() / "user.reg"),
            "WINE REGISTRY Version 2\n"
            ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
            "\n"
            "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 0\n"
            "\"Desktop\"=\"C:\\\\windows\\\\desktop\"\n"
            "\"Programs\"=\"C:\\\\windows\\\\Start Menu\\\\Programs\"\n"
            "\"Start Menu\"=\"C:\\\\windows\\\\Start Menu\"\n"
            "\n"
            "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\User Shell Folders] 0\n"
            "\"Desktop\"=str(2):\"C:\\\\windows\\\\desktop\"\n"
            "\"Programs\"=str(2):\"C:\\\\windows\\\\Start Menu\\\\Programs\"\n"
            "\"Start Menu\"=str(2):\"C:\\\\windows\\\\Start Menu\"\n");
}

// Wine's first start rebuilds Shell Folders from User Shell Folders: the
// three folders the shortcuts need are named there, as REG_EXPAND_SZ, and
// agree with Shell Folders.
TEST(PrefixHiveTest, TheUserShellFoldersOfAFirstUseNameTheSameFoldersAsTheShellFolders) {
  TempPrefix prefix;
  const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
  for (const char* name : {"Desktop", "Programs", "Start Menu"}) {
    SCOPED_TRACE(name);
    std::string folders[2];
    DWORD types[2] = {};
    const char* keys[2] = {"Shell Folders", "User Shell Folders"};
    // The same value is read from both keys so that the two can be compared.
    for (int i = 0; i < 2; ++i) {
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (explorer + keys[i]).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
      // Zero-filled, so the data always ends in a terminator within MAX_PATH.
      char data[MAX_PATH] = {};
      DWORD size = sizeof data;
      EXPECT_EQ(RegQueryValueExA(key, name, nullptr, &types[i], reinterpret_cast<LPBYTE>(data), &size),
                ERROR_SUCCESS);
      folders[i] = data;
      EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    EXPECT_EQ(types[0], registry::REG_SZ);
    EXPECT_EQ(types[1], registry::REG_EXPAND_SZ);
    // Both keys name the same folder, so rebuilding Shell Folders from User Shell Folders changes
    // nothing.
    EXPECT_EQ(folders[1], folders[0]);
    EXPECT_TRUE(folders[0].starts_with("C:\\windows\\")) << folders[0];
  }
}

}  // namespace
