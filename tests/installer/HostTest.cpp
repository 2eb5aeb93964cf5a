// The installer on a host that does not play along: sources that are no
// regular files, and a prefix that cannot be made or lies in the home folder
// the password database names. Each row runs in a prefix of its own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "platform/win32/prefix.h"
#include "tests/installer/InstallerFixture.h"
#include "tests/support/DiskSnapshot.h"
#include "tests/support/PrivateTmpfs.h"
#include "tests/support/RowNames.h"
#include "tests/support/ScopedVariable.h"

namespace testing_installer {
namespace {

using testing_support::PrintTo;

// --- Sources that are no regular files ----------------------------------------

struct SourceRow {
  const char* name;
  std::function<void(const fs::path& source)> replace;  // makes calendar.hlp on the medium something else
};

class SourceTest : public InstallerTest, public ::testing::WithParamInterface<SourceRow> {};

TEST_P(SourceTest, FailsThatCopyWithoutBlockingAndGoesOn) {
  const SourceRow& row = GetParam();
  const fs::path source = Medium() / "calendar.hlp";
  fs::remove(source);
  row.replace(source);
  Start();
  Answer(mrOk);
  Answer(mrNo);
  ::alarm(60);  // a copy that blocks ends the test instead of hanging it
  Install("C:\\Kestu");
  ::alarm(0);

  EXPECT_EQ(backend_.Beeps().size(), 1u);
  EXPECT_FALSE(fs::exists(C("Kestu/calendar.hlp")));
  EXPECT_EQ(ReadFile(C("Kestu/calendar.exe")), MediumFileContent("calendar.exe"));
  EXPECT_EQ(Caption(), WindowText("MISSING_FILES_CAPTION", "calendar.hlp"));
  EXPECT_EQ(EditText(), WindowText("MAY_RUN_REPORT"));
  EXPECT_TRUE(State("Button3").Visible);
}

const SourceRow kSourceRows[] = {
    {"a FIFO nobody writes to", [](const fs::path& source) { ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0); }},
    {"a link to a device that never ends",
     [](const fs::path& source) { fs::create_symlink("/dev/zero", source); }},
    {"a folder", [](const fs::path& source) { fs::create_directories(source); }},
};
INSTANTIATE_TEST_SUITE_P(Rows, SourceTest, ::testing::ValuesIn(kSourceRows), testing_support::RowName());

// --- A medium in a folder whose name Windows text cannot hold --------------------

struct MediumFolderRow {
  const char* name;
  fs::path folder;  // the medium, below the test's base folder, reached through Z:
};

class MediumFolderTest : public InstallerTest, public ::testing::WithParamInterface<MediumFolderRow> {};

TEST_P(MediumFolderTest, InstallsTheMediumsFilesNotTheDecoysAbove) {
  const MediumFolderRow& row = GetParam();
  const fs::path medium = prefix_.Base() / row.folder;
  for (const auto& [name, content] : MediumFiles()) WriteFile(medium / name, content);
  // A program and a read-me in every folder above it, as a Downloads folder holds.
  for (fs::path above = medium.parent_path(); above != prefix_.Base().parent_path(); above = above.parent_path()) {
    WriteFile(above / "calendar.exe", "decoy program");
    WriteFile(above / "read_me.txt", "decoy read-me");
  }
  prefix_.Enter(medium);
  const DiskSnapshot mediumBefore = SnapshotOf(medium);
  Start();
  Answer(mrOk);
  Answer(mrNo);
  Install("C:\\Kestu");

  for (const auto& [name, content] : MediumFiles()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(C("Kestu") / name), content);
  }
  EXPECT_TRUE(backend_.Beeps().empty());
  EXPECT_EQ(Caption(), WindowText("INSTALLED_CAPTION", "C:\\Kestu"));
  EXPECT_EQ(EditText(), WindowText("ADVICE_START_MENU"));
  EXPECT_EQ(SnapshotOf(medium), mediumBefore);
}

const MediumFolderRow kMediumFolderRows[] = {
    {"a localized Downloads folder",
     fs::path("\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB8") / "Kestu CD"},  // Загрузки
    {"a colon in the medium's name", "CD: Kestu"},
    {"a question mark in the medium's name", "a?b"},
};
INSTANTIATE_TEST_SUITE_P(Rows, MediumFolderTest, ::testing::ValuesIn(kMediumFolderRows), testing_support::RowName());

// --- A prefix that cannot be made ---------------------------------------------

// A test that points WINEPREFIX elsewhere; the variable is as it was afterwards.
class OtherPrefixTest : public InstallerTest {
 protected:
  // With no drive C, Install says the directory cannot be made.
  void ExpectInstallFindsNoDriveC() {
    Install("C:\\Kestu");
    EXPECT_EQ(backend_.Dialogs().size(), 2u);
    EXPECT_EQ(backend_.Dialogs().back().Request.Text,
              WindowText("NOT_CREATED_MESSAGE", "C:\\Kestu", "The system cannot find the path specified."));
  }

  // Starts the application: it shows one box, before the window, and that box says text.
  void ExpectOneBoxBeforeTheWindow(vcl::DialogKind kind, const std::string& text) {
    Answer(mrOk);
    StartApplication();
    ASSERT_EQ(backend_.Dialogs().size(), 1u) << "the message comes before the window";
    const auto& box = backend_.Dialogs()[0].Request;
    EXPECT_EQ(box.Kind, kind);
    EXPECT_EQ(box.Title, vcl::Application->Title());
    EXPECT_EQ(box.Text, text);
  }

  testing_support::ScopedVariable savedPrefix_{"WINEPREFIX"};
};

struct PrefixRow {
  const char* name;
  // Sets WINEPREFIX, and returns the folder the message names.
  std::function<std::string(const testing_support::TempPrefix&)> choose;
  const char* reason;
};

class UnmadePrefixAtStartTest : public OtherPrefixTest, public ::testing::WithParamInterface<PrefixRow> {};

TEST_P(UnmadePrefixAtStartTest, IsToldOnceBeforeTheWindowThenInstallFindsNoDrive) {
  const PrefixRow& row = GetParam();
  const DiskSnapshot before = SnapshotOf(prefix_.Base());
  const std::string folder = row.choose(prefix_);

  ASSERT_NO_FATAL_FAILURE(ExpectOneBoxBeforeTheWindow(
      vcl::DialogKind::Error, "Could not create the prefix folder " + folder + ": " + row.reason));
  Start();
  EXPECT_EQ(EditText(), "C:\\Kestu");

  // The program goes on; with no drive C, Install says the directory cannot be made.
  Answer(mrOk);
  ExpectInstallFindsNoDriveC();
  EXPECT_EQ(SnapshotOf(prefix_.Base()), before);
}

const PrefixRow kPrefixRows[] = {
    {"below a file",
     [](const testing_support::TempPrefix& p) {
       const fs::path chosen = p.Root() / "user.reg" / "prefix";
       ::setenv("WINEPREFIX", chosen.c_str(), 1);
       return chosen.string();
     },
     "Not a directory."},
    {"a relative folder, which would be the medium",
     [](const testing_support::TempPrefix&) {
       ::setenv("WINEPREFIX", "wine-prefix", 1);
       return std::string("wine-prefix");
     },
     "it is not a full path."},
};
INSTANTIATE_TEST_SUITE_P(Rows, UnmadePrefixAtStartTest, ::testing::ValuesIn(kPrefixRows), testing_support::RowName());

// --- Someone else's prefix ---------------------------------------------------------

class ForeignPrefixTest : public OtherPrefixTest {};

TEST_F(ForeignPrefixTest, IsRefusedInOneBoxBeforeTheWindowAndNothingIsWrittenThere) {
  // Another user's prefix, laid out as theirs, as sudo ./setup would find it.
  const fs::path theirs = prefix_.Base() / "their-prefix";
  { const win32::Prefix laidOut(theirs); }
  std::string whyNot;
  if (!testing_support::GiveToAnotherUser(theirs, whyNot)) GTEST_SKIP() << whyNot;
  ::setenv("WINEPREFIX", theirs.c_str(), 1);
  const DiskSnapshot before = SnapshotOf(prefix_.Base());

  ASSERT_NO_FATAL_FAILURE(ExpectOneBoxBeforeTheWindow(
      vcl::DialogKind::Error, "'" + theirs.string() + "' is not owned by you but by " +
                                  testing_support::OwnerNameOf(theirs) + "; it is not used as the prefix."));
  Start();

  Answer(mrOk);
  ExpectInstallFindsNoDriveC();
  // No program group, no folder, no hive: their prefix is as it was.
  EXPECT_EQ(SnapshotOf(prefix_.Base()), before);
}

// --- Another user's home, as sudo -E keeps it ------------------------------------

class ForeignHomeTest : public OtherPrefixTest {
 protected:
  // A home of another user's, with what a home holds (settings naming the
  // desktop, menus, a desktop) but no prefix, made HOME as sudo -E leaves it
  // (and with no XDG folders of its own); false, with the reason, where no
  // folder of another user's can be had.
  bool EnterTheirHome(std::string& whyNot) {
    const fs::path candidate = prefix_.Base() / "their-home";
    WriteFile(candidate / ".profile", "umask 022\n");
    WriteFile(candidate / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    fs::create_directories(candidate / ".local/share/applications");
    fs::create_directories(candidate / "Desktop");
    const auto theirs = testing_support::FolderOfAnotherUser(candidate, whyNot);
    if (!theirs) return false;
    home_ = *theirs;
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    // The root folder standing in for their home is not read whole.
    if (home_ != "/") {
      homeBefore_ = SnapshotOf(home_);
      ownersBefore_ = testing_support::OwnersOf(home_);
    }
    return true;
  }
  void ExpectTheirHomeAsItWas() const {
    if (home_ == "/") {
      EXPECT_FALSE(fs::exists("/.wine/user.reg"));
      return;
    }
    EXPECT_EQ(SnapshotOf(home_), homeBefore_);
    EXPECT_EQ(testing_support::OwnersOf(home_), ownersBefore_);
  }
  std::string NotYours() const {
    return "'" + home_.string() + "' is not owned by you but by " + testing_support::OwnerNameOf(home_);
  }

  fs::path home_;
  DiskSnapshot homeBefore_;
  testing_support::OwnerSnapshot ownersBefore_;

 private:
  testing_support::ScopedVariable savedHome_{"HOME"};
  testing_support::ScopedVariable savedDataHome_{"XDG_DATA_HOME"};
  testing_support::ScopedVariable savedConfigHome_{"XDG_CONFIG_HOME"};
};

// The prefix would be made in their home: refused in one box, nothing made there.
TEST_F(ForeignHomeTest, WithoutAPrefixChosenNothingIsMadeInTheirHomeAndOneBoxSaysWhy) {
  std::string whyNot;
  if (!EnterTheirHome(whyNot)) GTEST_SKIP() << whyNot;
  ::unsetenv("WINEPREFIX");

  ASSERT_NO_FATAL_FAILURE(ExpectOneBoxBeforeTheWindow(
      vcl::DialogKind::Error, NotYours() + "; the prefix '" + (home_ / ".wine").string() + "' is not made there."));
  Start();
  Answer(mrOk);
  ExpectInstallFindsNoDriveC();
  Stop();
  ExpectTheirHomeAsItWas();
}

// A prefix of the user's own, but a home that is not: said once before the
// window, and a whole install with the desktop icon leaves that home as it was.
TEST_F(ForeignHomeTest, BesideAPrefixOfTheirOwnOneBoxSaysNothingIsPublishedThere) {
  std::string whyNot;
  if (!EnterTheirHome(whyNot)) GTEST_SKIP() << whyNot;

  ASSERT_NO_FATAL_FAILURE(ExpectOneBoxBeforeTheWindow(
      vcl::DialogKind::Warning, NotYours() + "; nothing is published to its menus or desktop."));
  Start();
  EXPECT_EQ(EditText(), "C:\\Kestu");
  EXPECT_TRUE(fs::is_directory(C("windows/Start Menu/Programs/Kestu Graphics")));
  Answer(mrOk);
  Answer(mrYes);
  Install("C:\\Kestu");
  EXPECT_EQ(Caption(), WindowText("INSTALLED_CAPTION", "C:\\Kestu"));
  EXPECT_TRUE(fs::exists(C("windows/desktop/Calendar.lnk")));
  Stop();
  ExpectTheirHomeAsItWas();
}

// --- HOME unset ------------------------------------------------------------------

class HomeTest : public OtherPrefixTest {
 protected:
  testing_support::ScopedVariable savedHome_{"HOME"};
};

TEST_F(HomeTest, WithoutHomeThePrefixIsInThePasswordDatabasesHomeFolder) {
  // First the namespace, in which the user may be another one.
  std::string whyNot;
  if (!testing_support::EnterPrivateMountNamespace(whyNot)) GTEST_SKIP() << whyNot;
  const struct passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const fs::path home = user->pw_dir;
  ASSERT_NE(home, "/") << "a home at the root would not tell the two apart";
  const bool rootPrefixBefore = fs::exists("/.wine");
  // The real home folder stays out of reach: a tmpfs covers it for this process alone.
  testing_support::PrivateTmpfs hidden(home, 16 << 20);
  if (!hidden.Mounted()) GTEST_SKIP() << hidden.WhyNot();
  ::unsetenv("WINEPREFIX");
  ::unsetenv("HOME");
  const DiskSnapshot mediumBefore = SnapshotOf(Medium());

  Start();
  Answer(mrOk);
  Answer(mrNo);
  Install("C:\\Kestu");
  EXPECT_EQ(backend_.Dialogs().size(), 2u) << "no message about the prefix";
  for (const auto& [name, content] : MediumFiles()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(home / ".wine/drive_c/Kestu" / name), content);
  }
  EXPECT_TRUE(fs::exists(home / ".wine/user.reg"));
  EXPECT_TRUE(fs::exists(home / ".wine/drive_c/windows/Start Menu/Programs/Kestu Graphics/Calendar.lnk"));
  EXPECT_EQ(fs::exists("/.wine"), rootPrefixBefore);
  EXPECT_EQ(SnapshotOf(Medium()), mediumBefore);
  Stop();
}

}  // namespace
}  // namespace testing_installer
