// Where the prefix is, and what a prefix that cannot be laid out tells.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <tuple>

#include "platform/win32/prefix.h"
#include "tests/support/DiskSnapshot.h"
#include "tests/support/PrivateTmpfs.h"
#include "tests/support/RowNames.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempPrefix.h"

namespace fs = std::filesystem;
using testing_support::SnapshotOf;
using testing_support::TemporariesIn;

namespace {

using testing_support::PrintTo;

fs::path PasswordDatabaseHome() {
  const struct passwd* user = ::getpwuid(::getuid());
  return user != nullptr ? fs::path(user->pw_dir) : fs::path();
}

TEST(PrefixRootTest, WinePrefixElseHomeElseThePasswordDatabase) {
  const fs::path databaseHome = PasswordDatabaseHome();
  ASSERT_FALSE(databaseHome.empty());
  struct Row {
    const char* name;
    const char* winePrefix;
    const char* home;
    fs::path expected;
  } rows[] = {
      {"WINEPREFIX wins", "/srv/prefix", "/home/someone", "/srv/prefix"},
      {"HOME where WINEPREFIX is unset", nullptr, "/home/someone", "/home/someone/.wine"},
      {"an empty WINEPREFIX counts as unset", "", "/home/someone", "/home/someone/.wine"},
      {"the password database where HOME is unset", nullptr, nullptr, databaseHome / ".wine"},
      {"the password database where HOME is empty", nullptr, "", databaseHome / ".wine"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const testing_support::ScopedVariable prefix("WINEPREFIX", row.winePrefix);
    const testing_support::ScopedVariable home("HOME", row.home);
    EXPECT_EQ(win32::Prefix::ChosenRoot(), row.expected);
    EXPECT_NE(win32::Prefix::ChosenRoot(), "/.wine");
  }
}

struct UnmadeRow {
  const char* name;
  // The root to open, and the folder and the reason the message then names.
  std::function<std::tuple<fs::path, std::string, std::string>(const testing_support::TempPrefix&)> choose;
  bool hasRoot;  // a host folder the prefix keeps, with no drives in it
};

class UnmadePrefixTest : public ::testing::TestWithParam<UnmadeRow> {
 protected:
  testing_support::TempPrefix base_;
};

TEST_P(UnmadePrefixTest, SaysWhereAndWhyAndLooksUpNothingElsewhere) {
  const UnmadeRow& row = GetParam();
  const auto [root, named, reason] = row.choose(base_);
  const auto before = SnapshotOf(base_.Base());
  const win32::Prefix prefix(root);
  EXPECT_EQ(prefix.CreationFailure(), "Could not create the prefix folder " + named + ": " + reason);
  EXPECT_EQ(prefix.Root().empty(), !row.hasRoot);
  EXPECT_FALSE(prefix.DriveRoot('c').has_value());
  EXPECT_FALSE(prefix.ShareRoot("server", "share").has_value());
  if (!row.hasRoot) {
    EXPECT_TRUE(prefix.UserHive().empty()) << "no hive looked up in the current folder";
    EXPECT_TRUE(prefix.SystemHive().empty());
  }
  EXPECT_EQ(SnapshotOf(base_.Base()), before);
}

const UnmadeRow kUnmadeRows[] = {
    {"below a file",
     [](const testing_support::TempPrefix& t) {
       const fs::path root = t.Root() / "user.reg" / "prefix";
       return std::tuple{root, root.string(), std::string("Not a directory.")};
     },
     true},
    {"a relative folder",
     [](const testing_support::TempPrefix&) {
       return std::tuple{fs::path("relative/prefix"), std::string("relative/prefix"),
                         std::string("it is not a full path.")};
     },
     false},
    {"no home folder known",
     [](const testing_support::TempPrefix&) {
       // The user as the process is now: a user namespace of an earlier test may have changed it.
       return std::tuple{fs::path(), std::string("~/.wine"),
                         "no home folder is known for user " + std::to_string(::getuid()) + "."};
     },
     false},
};
INSTANTIATE_TEST_SUITE_P(Rows, UnmadePrefixTest, ::testing::ValuesIn(kUnmadeRows), testing_support::RowName());

// A folder inside the prefix that cannot be made is the one the message names, not the root.
TEST(PrefixRootTest, AFolderThatCannotBeMadeInsideThePrefixIsTheOneNamed) {
  testing_support::TempPrefix base;
  struct Row {
    const char* name;
    fs::path file;    // a file, below the root, where the layout wants a folder
    fs::path failed;  // the folder then named, below the root
  } rows[] = {
      {"drive C: a file", "drive_c", "drive_c/windows"},
      {"the Windows folder a file", "drive_c/windows", "drive_c/windows/Start Menu"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path root = base.Base() / row.name;
    testing_support::WriteFile(root / row.file, "not a folder");
    const win32::Prefix prefix(root);
    EXPECT_EQ(prefix.CreationFailure(),
              "Could not create the prefix folder " + (root / row.failed).string() + ": Not a directory.");
  }
}

// Wine refuses a prefix another user owns; so does the layer, and writes nothing there.
TEST(PrefixRootTest, APrefixAnotherUserOwnsIsRefusedAndNothingIsWrittenThere) {
  testing_support::TempPrefix base;
  struct Row {
    const char* name;
    bool laidOut;  // a whole prefix, or a folder made for one
  } rows[] = {{"an empty folder", false}, {"a prefix laid out", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path root = base.Base() / (row.laidOut ? "laid-out" : "empty");
    fs::create_directories(root);
    if (row.laidOut) {
      const win32::Prefix own(root);
      ASSERT_EQ(own.CreationFailure(), "");
    }
    std::string whyNot;
    if (!testing_support::GiveToAnotherUser(root, whyNot)) GTEST_SKIP() << whyNot;
    const std::string ownerName = testing_support::OwnerNameOf(root);
    const auto before = SnapshotOf(base.Base());

    const win32::Prefix prefix(root);
    EXPECT_EQ(prefix.CreationFailure(),
              "'" + root.string() + "' is not owned by you but by " + ownerName + "; it is not used as the prefix.");
    EXPECT_TRUE(prefix.Root().empty());
    EXPECT_FALSE(prefix.DriveRoot('c').has_value());
    EXPECT_TRUE(prefix.UserHive().empty());
    EXPECT_EQ(SnapshotOf(base.Base()), before);
  }
}

// Root run with a person's HOME (sudo -E) makes no root-owned prefix in that
// person's home: the prefix is refused as another user's prefix is.
TEST(PrefixRootTest, ANewPrefixIsNotMadeInAFolderAnotherUserOwns) {
  struct Row {
    const char* name;
    fs::path below;  // the prefix, below the other user's folder
  } rows[] = {{"their home without a prefix yet", ".wine"},
              {"folders missing on the way", "missing/on the way/.wine"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testing_support::TempPrefix base;
    const fs::path home = base.Base() / "their-home";
    testing_support::WriteFile(home / ".profile", "umask 022\n");
    fs::create_directories(home / ".local/share");
    std::string whyNot;
    const auto theirs = testing_support::FolderOfAnotherUser(home, whyNot);
    if (!theirs) GTEST_SKIP() << whyNot;
    // Where the root folder stands for their home, a name under it that is not there.
    const fs::path root = (*theirs == home ? home : *theirs / base.Base().filename()) / row.below;
    const auto before = SnapshotOf(home);
    const auto ownersBefore = testing_support::OwnersOf(home);

    const win32::Prefix prefix(root);
    EXPECT_EQ(prefix.CreationFailure(), "'" + theirs->string() + "' is not owned by you but by " +
                                            testing_support::OwnerNameOf(*theirs) + "; the prefix '" + root.string() +
                                            "' is not made there.");
    EXPECT_TRUE(prefix.Root().empty());
    EXPECT_FALSE(prefix.DriveRoot('c').has_value());
    EXPECT_TRUE(prefix.UserHive().empty());
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(SnapshotOf(home), before);
    EXPECT_EQ(testing_support::OwnersOf(home), ownersBefore);
  }
}

// What is made in a folder like /tmp stays its maker's: a prefix is laid out there.
TEST(PrefixRootTest, ANewPrefixIsMadeInAStickyFolderOfTheSuperuser) {
  const fs::path temporary = fs::temp_directory_path();
  struct stat folder {};
  ASSERT_EQ(::stat(temporary.c_str(), &folder), 0);
  if (::geteuid() == 0) GTEST_SKIP() << "needs a user other than the superuser, whose folder it would be anyway";
  if (folder.st_uid != 0 || (folder.st_mode & S_ISVTX) == 0)
    GTEST_SKIP() << temporary << " is not a sticky folder of the superuser's";
  testing_support::TempPrefix base;  // its name, free, for the prefix beside it
  const fs::path root = temporary / (base.Base().filename().string() + "-sticky");
  const win32::Prefix prefix(root);
  EXPECT_EQ(prefix.CreationFailure(), "");
  EXPECT_TRUE(fs::exists(root / "user.reg"));
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

// Where a link cannot be made (exFAT has none), the prefix is not taken for
// whole: each start says what is missing, and the first start after the cause
// is gone completes it. A drive mapped beforehand is kept.
TEST(PrefixRootTest, APrefixLaidOutPartWayIsNotTakenForWholeAndIsCompletedOnceItCanBe) {
  struct Row {
    const char* name;
    bool driveCMapped;      // C: mapped before the first start
    const char* missing;    // the first link that cannot be made
  } rows[] = {{"nothing mapped beforehand", false, "c:"}, {"drive C mapped beforehand", true, "z:"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testing_support::TempPrefix base;
    const fs::path root = base.Base() / "links-refused";
    const fs::path driveC = base.Base() / "mapped-c";
    testing_support::PrivateTmpfs dosDevices(root / "dosdevices", 64 << 10);
    if (!dosDevices.Mounted()) GTEST_SKIP() << dosDevices.WhyNot();
    if (row.driveCMapped) {
      fs::create_directories(driveC);
      fs::create_symlink(driveC, root / "dosdevices/c:");
    }
    ASSERT_TRUE(dosDevices.Remount(testing_support::PrivateTmpfs::Access::ReadOnly));
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE(start);
      const win32::Prefix prefix(root);
      EXPECT_EQ(prefix.CreationFailure(), "Could not create the prefix folder " +
                                              (root / "dosdevices" / row.missing).string() +
                                              ": Read-only file system.");
      EXPECT_FALSE(fs::exists(root / "user.reg")) << "the mark of a prefix laid out";
      EXPECT_TRUE(fs::is_directory(root / "drive_c/windows/Start Menu/Programs"));
    }
    ASSERT_TRUE(dosDevices.Remount(testing_support::PrivateTmpfs::Access::ReadWrite));
    const win32::Prefix prefix(root);
    EXPECT_EQ(prefix.CreationFailure(), "");
    EXPECT_NE(testing_support::ReadFile(root / "user.reg").find("\"Programs\"="), std::string::npos);
    EXPECT_EQ(fs::read_symlink(root / "dosdevices/c:"), row.driveCMapped ? driveC : fs::path("../drive_c"));
    EXPECT_EQ(fs::read_symlink(root / "dosdevices/z:"), "/");
    EXPECT_EQ(prefix.HostToWindows((row.driveCMapped ? driveC : root / "drive_c") / "windows"), "C:\\windows");
  }
}

TEST(PrefixRootTest, AHiveThatDoesNotFitIsNotLeftHalfWrittenAndTheNextStartLaysItOut) {
  testing_support::TempPrefix base;
  const fs::path root = base.Base() / "full";
  testing_support::PrivateTmpfs disk(root, 64 << 10);
  if (!disk.Mounted()) GTEST_SKIP() << disk.WhyNot();
  disk.Fill(root / "filler");
  {
    const win32::Prefix prefix(root);
    EXPECT_EQ(prefix.CreationFailure(),
              "Could not create the prefix folder " + root.string() + ": There is not enough space on the disk.");
    EXPECT_FALSE(fs::exists(root / "user.reg"));
    EXPECT_TRUE(TemporariesIn(SnapshotOf(root)).empty());
  }
  fs::remove(root / "filler");
  const win32::Prefix prefix(root);
  EXPECT_EQ(prefix.CreationFailure(), "");
  EXPECT_NE(testing_support::ReadFile(root / "user.reg").find("\"Programs\"="), std::string::npos);
  EXPECT_TRUE(prefix.DriveRoot('c').has_value());
}

}  // namespace
