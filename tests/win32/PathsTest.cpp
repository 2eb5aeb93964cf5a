/*
 * Tests how Windows paths map to host paths and back. win32::ResolvePath fills a ResolvedPath with
 * the full Windows form, the host path and whether the parent folder exists, and
 * Prefix::HostToWindows converts a host path back. The fixture maps drive C, maps drive D to a
 * d-drive folder and adds a share, then enters C:\\work\\sub so that relative forms resolve there.
 * CurrentFolderTest uses current folders whose host names no Windows path can hold, and requires
 * resolution to follow the real folder rather than a re-reading of its Windows text. PrefixTest
 * covers the layout a new prefix receives.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/paths.h"
#include "platform/win32/prefix.h"
#include "tests/support/TempPrefix.h"

namespace fs = std::filesystem;
using testing_support::TempPrefix;
using testing_support::WriteFile;

namespace {

class PathsTest : public ::testing::Test {
 protected:
  PathsTest() {
    fs::create_directories(prefix_.DriveC() / "work" / "sub");
    prefix_.MapDrive('d', prefix_.Base() / "d-drive");
    prefix_.MapShare("server", "share", prefix_.Base() / "share");
    prefix_.Enter(prefix_.DriveC() / "work" / "sub");
  }
  TempPrefix prefix_;
};

TEST_F(PathsTest, ResolvesEveryFormToItsFullWindowsPath) {
  struct Row {
    const char* name;
    const char* input;
    const char* windows;
  } rows[] = {
      {"drive-absolute", "C:\\a\\b", "C:\\a\\b"},
      {"lower-case drive letter", "c:\\a", "C:\\a"},
      {"drive-relative on the current drive", "C:a", "C:\\work\\sub\\a"},
      {"drive-relative on another drive starts at its root", "D:a", "D:\\a"},
      {"rooted on the current drive", "\\a", "C:\\a"},
      {"relative to the current folder", "a\\b", "C:\\work\\sub\\a\\b"},
      {"forward slashes and doubled separators", "C:/a//b/", "C:\\a\\b"},
      {"dot-dot never climbs above the root", "C:\\a\\..\\..\\..\\b", "C:\\b"},
      {"single dots vanish", "C:\\.\\a\\.", "C:\\a"},
      {"trailing dots and blanks dropped", "C:\\a\\name. .", "C:\\a\\name"},
      {"drive root keeps its backslash", "C:\\", "C:\\"},
      {"drive letter alone is the root or current folder", "D:", "D:\\"},
      {"UNC path", "\\\\server\\share\\x\\y", "\\\\server\\share\\x\\y"},
      {"UNC share root", "\\\\server\\share", "\\\\server\\share\\"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    win32::ResolvedPath resolved;
    ASSERT_EQ(win32::ResolvePath(row.input, resolved), ERROR_SUCCESS);
    EXPECT_EQ(resolved.windows, row.windows);
  }
}

// "C:\\" plus 256 characters is 259 long and resolves, while one more character makes 260 and
// fails. Syntax faults give ERROR_INVALID_NAME. Well-formed paths on an unmapped drive or share
// give ERROR_PATH_NOT_FOUND.
TEST_F(PathsTest, RefusesInvalidNamesLongPathsAndUnmappedDrives) {
  struct Row {
    const char* name;
    std::string input;
    DWORD error;
  } rows[] = {
      {"reserved character", "C:\\a<b", ERROR_INVALID_NAME},
      {"wildcard", "C:\\a*", ERROR_INVALID_NAME},
      {"colon inside a name", "C:\\a:b", ERROR_INVALID_NAME},
      {"control character", "C:\\a\tb", ERROR_INVALID_NAME},
      {"device name", "C:\\CON", ERROR_INVALID_NAME},
      {"device name with an extension", "C:\\dir\\lpt1.txt", ERROR_INVALID_NAME},
      {"no drive letter before the colon", "1:\\a", ERROR_INVALID_NAME},
      {"UNC without a share", "\\\\server", ERROR_INVALID_NAME},
      {"unmapped drive", "Q:\\a", ERROR_PATH_NOT_FOUND},
      {"unmapped share", "\\\\other\\share\\a", ERROR_PATH_NOT_FOUND},
      {"empty path", "", ERROR_PATH_NOT_FOUND},
      {"259 characters fit", "C:\\" + std::string(256, 'x'), ERROR_SUCCESS},
      {"260 characters are too long", "C:\\" + std::string(257, 'x'), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    win32::ResolvedPath resolved;
    EXPECT_EQ(win32::ResolvePath(row.input, resolved), row.error);
  }
}

// The host path takes each existing component's stored case, under dosdevices/c: of the prefix
// root, not the case typed. parentExists is true because the folder was found.
TEST_F(PathsTest, LooksUpExistingEntriesWithoutRegardToCase) {
  WriteFile(prefix_.DriveC() / "Kestu" / "Read_Me.TXT", "x");
  win32::ResolvedPath resolved;
  ASSERT_EQ(win32::ResolvePath("c:\\KESTU\\read_me.txt", resolved), ERROR_SUCCESS);
  EXPECT_EQ(resolved.host, prefix_.Root() / "dosdevices" / "c:" / "Kestu" / "Read_Me.TXT");
  EXPECT_TRUE(resolved.parentExists);

  // A new name keeps the case it was given; a missing folder on the way is told.
  ASSERT_EQ(win32::ResolvePath("C:\\kestu\\Missing\\New.txt", resolved), ERROR_SUCCESS);
  EXPECT_EQ(resolved.host.filename(), "New.txt");
  EXPECT_FALSE(resolved.parentExists);
}

// Two host files differ only in case, and each spelling must resolve to its own file, so an
// exact-case match is chosen over a case-insensitive one.
TEST_F(PathsTest, ExactMatchWinsOverOtherCases) {
  WriteFile(prefix_.DriveC() / "file.txt", "lower");
  WriteFile(prefix_.DriveC() / "FILE.TXT", "upper");
  for (const char* name : {"file.txt", "FILE.TXT"}) {
    SCOPED_TRACE(name);
    win32::ResolvedPath resolved;
    ASSERT_EQ(win32::ResolvePath(std::string("C:\\") + name, resolved), ERROR_SUCCESS);
    EXPECT_EQ(resolved.host.filename(), name);
  }
}

TEST_F(PathsTest, ConvertsNamesBetweenTheAnsiCodePageAndUtf8) {
  WriteFile(prefix_.DriveC() / "Caf\xC3\xA9" / "\xE2\x82\xAC.txt", "x");  // Café/€.txt on the host
  win32::ResolvedPath resolved;
  // The Windows path gives the names as 1252 bytes in another case, while the host names are
  // UTF-8. Resolving converts them and matches without regard to case, and HostToWindows converts
  // back using the host's stored case.
  ASSERT_EQ(win32::ResolvePath("C:\\CAF\xC9\\\x80.TXT", resolved), ERROR_SUCCESS);  // 1252 bytes
  EXPECT_TRUE(fs::exists(resolved.host));
  EXPECT_EQ(win32::Prefix::Current().HostToWindows(resolved.host), "C:\\Caf\xE9\\\x80.txt");
}

// A host path maps to the drive whose root holds it most deeply, so the d-drive folder reads as D:
// although Z: maps the whole host. Characters a Windows name cannot carry become '?', while ':'
// and '?' themselves are passed through. The result can therefore be text that ResolvePath
// refuses.
TEST_F(PathsTest, MapsHostPathsToTheClosestDrive) {
  const win32::Prefix& current = win32::Prefix::Current();
  struct Row {
    const char* name;
    fs::path host;
    std::string windows;
  } rows[] = {
      {"inside drive C", prefix_.DriveC() / "work" / "sub", "C:\\work\\sub"},
      {"drive root", prefix_.Base() / "d-drive", "D:\\"},
      {"a deeper drive wins over Z:", prefix_.Base() / "d-drive" / "x", "D:\\x"},
      {"anything else is on Z:", "/usr/bin", "Z:\\usr\\bin"},
      // What the program's own path reads as, which the installer compares with the target typed.
      {"a colon and a question mark stay", "/media/CD: KESTU/a?b/setup", "Z:\\media\\CD: KESTU\\a?b\\setup"},
      {"a character outside 1252 is a question mark", "/media/\xD0\x97/setup", "Z:\\media\\?\\setup"},
      {"a trailing dot or blank is a question mark", "/media/CD./CD /setup", "Z:\\media\\CD?\\CD?\\setup"},
      {"a backslash in a name is a question mark", "/media/CD\\KESTU/setup", "Z:\\media\\CD?KESTU\\setup"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(current.HostToWindows(row.host), row.windows);
  }
  EXPECT_EQ(win32::CurrentDirectory(), "C:\\work\\sub");
}

// The current folder under names its Windows form cannot hold: relative names
// still resolve in it, never in a parent, and its Windows form names no folder.
TEST(CurrentFolderTest, RelativeNamesResolveInTheRealFolderWhateverItsNames) {
  struct Row {
    const char* name;
    fs::path folder;            // the current folder, below the test's base
    std::string windowsTail;    // its Windows form below the base's
    fs::path lossyReading;      // a folder its text would name, with a decoy in it; may be empty
  } rows[] = {
      {"a localized Downloads folder", fs::path("\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB8") / "Kestu CD",
       "????????\\Kestu CD", {}},
      {"a Japanese folder", fs::path("\xE3\x83\x80\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x89"), "??????", {}},
      {"a dotted capital I", "\xC4\xB0ndirilenler", "?ndirilenler", {}},
      {"a colon", "CD: Kestu", "CD: Kestu", {}},
      {"a question mark", "a?b", "a?b", {}},
      {"a trailing dot, which Windows drops", "Kestu CD.", "Kestu CD?", "Kestu CD"},
      {"a trailing blank, which Windows drops", "Kestu CD ", "Kestu CD?", "Kestu CD"},
      {"a backslash, which Windows reads as a separator", "CD\\Kestu", "CD?Kestu", "CD/Kestu"},
  };
  // Each row gets its own TempPrefix, so the folder entered and the decoys do not carry over
  // between rows.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempPrefix prefix;
    const fs::path folder = prefix.Base() / row.folder;
    WriteFile(folder / "read_me.txt", "medium");
    WriteFile(folder / "sub" / "x", "");
    // A decoy in every folder above it, and where a lossy reading would lead.
    for (fs::path above = folder.parent_path(); above != prefix.Base().parent_path(); above = above.parent_path())
      WriteFile(above / "read_me.txt", "decoy");
    if (!row.lossyReading.empty()) WriteFile(prefix.Base() / row.lossyReading / "read_me.txt", "decoy");
    // The current folder is entered only after every file, decoys included, exists.
    prefix.Enter(folder);

    const std::string base = win32::Prefix::Current().HostToWindows(prefix.Base());
    // The base has to be below Z:'s root, so that the relative forms tried below cannot fall back
    // to a drive root.
    ASSERT_EQ(base[0], 'Z') << "the folder lies on Z:, below the drive's root";
    // These spellings include a dot-dot through sub, a case change and a drive-relative form on
    // Z:. Each must reach the file in the entered folder and never a decoy.
    for (const char* relative : {"read_me.txt", "sub\\..\\read_me.txt", ".\\READ_ME.TXT", "Z:read_me.txt"}) {
      SCOPED_TRACE(relative);
      win32::ResolvedPath resolved;
      ASSERT_EQ(win32::ResolvePath(relative, resolved), ERROR_SUCCESS);
      EXPECT_EQ(testing_support::ReadFile(resolved.host), "medium");
      EXPECT_TRUE(resolved.parentExists);
    }
    // Up one level is the parent, as it should be.
    win32::ResolvedPath parent;
    ASSERT_EQ(win32::ResolvePath("..\\read_me.txt", parent), ERROR_SUCCESS);
    EXPECT_EQ(testing_support::ReadFile(parent.host), "decoy");

    // The Windows form is made on request, and its text names no folder at all.
    const std::string current = win32::CurrentDirectory();
    EXPECT_EQ(current, base + "\\" + row.windowsTail);
    win32::ResolvedPath fromText;
    // The Windows text of these folders holds '?' (a localized name, a trailing dot or a backslash
    // reads as one), so resolving it gives ERROR_INVALID_NAME. It therefore never reaches the
    // decoy that a lossy reading would name.
    EXPECT_EQ(win32::ResolvePath(current + "\\read_me.txt", fromText), ERROR_INVALID_NAME);
  }
}

// Drive D is mapped to the test's base, so the entered folder a?b lies on D:. D:read_me.txt stays
// in that folder, C:read_me.txt starts at C:'s root, and a leading backslash goes to D:'s root. A
// null content marks the one row expected to fail, because its typed text holds a '?'.
TEST(CurrentFolderTest, DriveRelativeAndRootedNamesKeepTheirDrives) {
  TempPrefix prefix;
  const fs::path folder = prefix.Base() / "a?b";
  WriteFile(folder / "read_me.txt", "medium");
  WriteFile(prefix.DriveC() / "read_me.txt", "drive c");
  WriteFile(prefix.Base() / "read_me.txt", "root of d");
  prefix.MapDrive('d', prefix.Base());
  prefix.Enter(folder);
  struct Row {
    const char* name;
    const char* path;
    const char* content;
  } rows[] = {
      {"drive-relative on the current drive", "D:read_me.txt", "medium"},
      {"drive-relative on another drive starts at its root", "C:read_me.txt", "drive c"},
      {"rooted on the current drive", "\\read_me.txt", "root of d"},
      {"the folder's text typed, which may not hold a '?'", "\\a?b\\read_me.txt", nullptr},
      {"bare name", "read_me.txt", "medium"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    win32::ResolvedPath resolved;
    const DWORD error = win32::ResolvePath(row.path, resolved);
    if (row.content == nullptr) {
      EXPECT_EQ(error, ERROR_INVALID_NAME);
      continue;
    }
    ASSERT_EQ(error, ERROR_SUCCESS);
    EXPECT_EQ(testing_support::ReadFile(resolved.host), row.content);
  }
  EXPECT_EQ(win32::CurrentDirectory(), "D:\\a?b");
}

// A new TempPrefix lays out the prefix. dosdevices links c: to ../drive_c and z: to /, and the
// Programs and desktop folders exist. user.reg holds Shell Folders values naming those folders,
// with each backslash written doubled.
TEST(PrefixTest, FirstUseLaysOutAMinimalCompletePrefix) {
  TempPrefix prefix;
  const fs::path root = prefix.Root();
  EXPECT_EQ(fs::read_symlink(root / "dosdevices" / "c:"), "../drive_c");
  EXPECT_EQ(fs::read_symlink(root / "dosdevices" / "z:"), "/");
  EXPECT_TRUE(fs::is_directory(root / "drive_c" / "windows" / "Start Menu" / "Programs"));
  EXPECT_TRUE(fs::is_directory(root / "drive_c" / "windows" / "desktop"));
  const std::string hive = testing_support::ReadFile(root / "user.reg");
  EXPECT_NE(hive.find("Explorer\\\\Shell Folders]"), std::string::npos);
  EXPECT_NE(hive.find("\"Programs\"=\"C:\\\\windows\\\\Start Menu\\\\Programs\""), std::string::npos);
  EXPECT_NE(hive.find("\"Desktop\"=\"C:\\\\windows\\\\desktop\""), std::string::npos);
}

// The prefix already has a dosdevices link for a:. Constructing win32::Prefix keeps that link and
// adds drive C, user.reg and the windows folders. DriveRoot accepts either case of the letter and
// returns an optional, as the has_value check on 'c' shows.
TEST(PrefixTest, APrefixBeingSetUpKeepsItsMappedDrivesAndGetsTheRest) {
  TempPrefix outer;
  const fs::path root = outer.Base() / "fresh";
  fs::create_directories(root / "dosdevices");
  fs::create_symlink(outer.Base(), root / "dosdevices" / "a:");
  const win32::Prefix fresh(root);
  EXPECT_EQ(fresh.DriveRoot('A'), root / "dosdevices" / "a:");
  EXPECT_TRUE(fresh.DriveRoot('c').has_value());
  EXPECT_TRUE(fs::exists(root / "user.reg"));
  EXPECT_TRUE(fs::is_directory(root / "drive_c" / "windows" / "desktop"));
}

}  // namespace
