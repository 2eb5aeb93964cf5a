// The completion's advice where shortcuts could not be saved. Each row runs
// on a machine of its own. Merge.bat on a full disk and as a link is in
// linux/MergeBatLinuxTest.cpp.
#include <gtest/gtest.h>

#include <functional>

#include "tests/installer/InstallerFixture.h"
#include "tests/support/DiskSnapshot.h"
#include "tests/support/RowNames.h"

namespace testing_installer {
namespace {

using testing_support::PrintTo;
using testing_support::RegistryValue;
using Type = RegistryValue::Type;

// The Shell Folders key holding Programs as the minimal prefix has it, and the given values.
std::vector<RegistryValue> ProgramsAnd(std::vector<RegistryValue> values) {
  // Programs goes first, ahead of the given values.
  values.insert(values.begin(), {"Programs", Type::String, "C:\\windows\\Start Menu\\Programs"});
  return values;
}

// --- The advice names only the shortcuts that exist ---------------------------

struct AdviceRow {
  const char* name;
  std::function<void(const testing_support::TempPrefix&)> prepare;
  // The answer to the desktop question; the test itself answers the earlier new-directory message
  // with OK.
  vcl::ModalResult desktopAnswer;
  std::string advice;
  bool startMenuShortcut;  // Calendar.lnk in the program group afterwards
  // Calendar.lnk in desktopFolder afterwards.
  bool desktopIcon;
  const char* desktopFolder = "windows/desktop";  // where the desktop shortcut goes, below drive C:
};

class AdviceTest : public InstallerTest, public ::testing::WithParamInterface<AdviceRow> {
 protected:
  // Counts .lnk files anywhere below the machine prefix, skipping folders it may not enter. The
  // first error ends the walk, and the count so far is returned.
  std::size_t LinksOnTheMachine() const {
    std::size_t links = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(prefix_.Machine(), fs::directory_options::skip_permission_denied,
                                                    error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
      if (it->path().extension() == ".lnk") ++links;
    return links;
  }
};

TEST_P(AdviceTest, NamesWhatExistsAfterTheSaves) {
  const AdviceRow& row = GetParam();
  // Prepare runs before the medium snapshot and the link count, so its own changes are part of the
  // baseline.
  if (row.prepare) row.prepare(prefix_);
  const DiskSnapshot mediumBefore = SnapshotOf(Medium());
  const std::size_t linksBefore = LinksOnTheMachine();
  Start();
  // OK answers the new-directory message; the row's answer then goes to the desktop question.
  Answer(mrOk);
  Answer(row.desktopAnswer);
  Install("C:\\Kestu");

  EXPECT_EQ(EditText(), row.advice);
  EXPECT_EQ(Caption(), WindowText("INSTALLED_CAPTION", "C:\\Kestu"));
  EXPECT_TRUE(State("Button3").Visible);
  EXPECT_EQ(fs::exists(C("windows/Start Menu/Programs/Kestu Graphics/Calendar.lnk")), row.startMenuShortcut);
  EXPECT_EQ(fs::exists(C(row.desktopFolder) / "Calendar.lnk"), row.desktopIcon);
  // No shortcut went anywhere else, the medium least of all.
  EXPECT_EQ(LinksOnTheMachine() - linksBefore, (row.startMenuShortcut ? 3u : 0u) + (row.desktopIcon ? 1u : 0u));
  EXPECT_EQ(SnapshotOf(Medium()), mediumBefore);
}

const AdviceRow kAdviceRows[] = {
    {"both shortcuts saved", {}, mrYes, WindowText("ADVICE_START_MENU_AND_ICON"), true, true},
    {"the Start menu alone", {}, mrNo, WindowText("ADVICE_START_MENU"), true, false},
    {"the Programs folder missing, the desktop icon made",
     [](const testing_support::TempPrefix& p) { testing_support::RemoveWhole(p.DriveC() / "windows/Start Menu/Programs"); },
     mrYes, WindowText("ADVICE_ICON"), false, true},
    {"the Programs folder missing, no desktop icon",
     [](const testing_support::TempPrefix& p) { testing_support::RemoveWhole(p.DriveC() / "windows/Start Menu/Programs"); },
     mrNo, WindowText("ADVICE_NO_SHORTCUT", "C:\\Kestu"), false, false},
    {"a relative Programs folder",
     [](const testing_support::TempPrefix& p) {
       // With only a relative path for Programs, no Start menu shortcut comes out, while the
       // desktop icon is still made.
       p.SetShellFolders(std::vector<RegistryValue>{{"Programs", Type::String, "Start Menu\\Programs"}});
     },
     mrYes, WindowText("ADVICE_ICON"), false, true},
    {"an unexpanded Programs folder",
     [](const testing_support::TempPrefix& p) {
       // The variable is left unexpanded, so no Start menu shortcut comes out. With the icon
       // declined, the advice names neither shortcut, only the install directory.
       p.SetShellFolders(
           std::vector<RegistryValue>{{"Programs", Type::ExpandString, "%USERPROFILE%\\Start Menu\\Programs"}});
     },
     mrNo, WindowText("ADVICE_NO_SHORTCUT", "C:\\Kestu"), false, false},
    {"Kestu Graphics cannot be made: a file of that name",
     [](const testing_support::TempPrefix& p) {
       // A file stands where the program group folder would be made, so only the desktop icon can
       // be saved.
       WriteFile(p.DriveC() / "windows/Start Menu/Programs/Kestu Graphics", "not a folder");
     },
     mrYes, WindowText("ADVICE_ICON"), false, true},
    {"neither folder there",
     [](const testing_support::TempPrefix& p) {
       testing_support::RemoveWhole(p.DriveC() / "windows/Start Menu/Programs");
       testing_support::RemoveWhole(p.DriveC() / "windows/desktop");
     },
     mrYes, WindowText("ADVICE_NO_SHORTCUT", "C:\\Kestu"), false, false},
    // Where the Windows directory has no desktop, the Desktop shell folder takes the icon.
    {"no Windows desktop: the Desktop shell folder",
     [](const testing_support::TempPrefix& p) {
       testing_support::RemoveWhole(p.DriveC() / "windows/desktop");
       fs::create_directories(p.DriveC() / "users/me/Desktop");
       // The Shell Folders key is replaced, so Programs must be given again along with Desktop.
       p.SetShellFolders(ProgramsAnd({{"Desktop", Type::String, "C:\\users\\me\\Desktop"}}));
     },
     mrYes, WindowText("ADVICE_START_MENU_AND_ICON"), true, true, "users/me/Desktop"},
    {"no Windows desktop: a Desktop shell folder ending in a backslash",
     [](const testing_support::TempPrefix& p) {
       testing_support::RemoveWhole(p.DriveC() / "windows/desktop");
       fs::create_directories(p.DriveC() / "Mine");
       // The trailing backslash must still lead to Mine, where the icon is checked.
       p.SetShellFolders(ProgramsAnd({{"Desktop", Type::String, "C:\\Mine\\"}}));
     },
     mrYes, WindowText("ADVICE_START_MENU_AND_ICON"), true, true, "Mine"},
    {"the Windows desktop wins over the Desktop shell folder",
     [](const testing_support::TempPrefix& p) {
       fs::create_directories(p.DriveC() / "Mine");
       // windows/desktop is left in place, so the icon is checked there under the default
       // desktopFolder, and the link count keeps Mine without one.
       p.SetShellFolders(ProgramsAnd({{"Desktop", Type::String, "C:\\Mine"}}));
     },
     mrYes, WindowText("ADVICE_START_MENU_AND_ICON"), true, true},
    {"no Windows desktop and no Desktop value: the save fails quietly",
     [](const testing_support::TempPrefix& p) {
       testing_support::RemoveWhole(p.DriveC() / "windows/desktop");
       p.SetShellFolders(ProgramsAnd({}));
     },
     mrYes, WindowText("ADVICE_START_MENU"), true, false},
    {"no Windows desktop and a Desktop value that is no string: no error",
     [](const testing_support::TempPrefix& p) {
       testing_support::RemoveWhole(p.DriveC() / "windows/desktop");
       // A number where a string is expected: no icon is made, and no error is shown.
       p.SetShellFolders(ProgramsAnd({{"Desktop", Type::Number, "", 1}}));
     },
     mrYes, WindowText("ADVICE_START_MENU"), true, false},
    {"no Windows desktop and a Desktop shell folder that is missing",
     [](const testing_support::TempPrefix& p) {
       testing_support::RemoveWhole(p.DriveC() / "windows/desktop");
       // desktopFolder names Gone so that the check looks where the value points and finds no
       // shortcut there.
       p.SetShellFolders(ProgramsAnd({{"Desktop", Type::String, "C:\\Gone"}}));
     },
     mrYes, WindowText("ADVICE_START_MENU"), true, false, "Gone"},
};
// Each row of kAdviceRows becomes one instance of NamesWhatExistsAfterTheSaves.
INSTANTIATE_TEST_SUITE_P(Rows, AdviceTest, ::testing::ValuesIn(kAdviceRows), testing_support::RowName());

}  // namespace
}  // namespace testing_installer
