// A whole installation as the host desktop sees it: the menu entries and the
// desktop entry the shell publishes for the shortcuts, read back by
// independent readers, in both kinds of prefix; and a home that refuses them
// changes nothing of the installer's course.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "tests/installer/InstallerFixture.h"
#include "tests/support/DesktopReaders.h"
#include "tests/support/DiskSnapshot.h"
#include "tests/support/RowNames.h"
#include "tests/support/WinePrefix.h"

namespace testing_installer {
namespace {

using testing_support::DesktopEntryKeys;
using testing_support::DesktopFileComplaints;
using testing_support::PrintTo;
using testing_support::UnquoteExec;

using Argv = std::vector<std::string>;

struct Layout {
  const char* name;
  PrefixLayout layout;
  std::string programs;  // the Programs folder the user hive names
};

// Constructing the base from GetParam().layout builds each instance's prefix in the row's shape
// before any test body runs, so every test below sees exactly one of the two prefix kinds.
class PublishedEntriesTest : public InstallerTest, public ::testing::WithParamInterface<Layout> {
 protected:
  PublishedEntriesTest() : InstallerTest(GetParam().layout) {}

  // Answers OK to the new-directory notice and Yes to the desktop-icon question ahead of Install,
  // in the order those dialogs come, so that the run publishes the three menu entries and the
  // desktop entry.
  void InstallWithDesktopIcon() {
    Start();
    Answer(mrOk);
    Answer(mrYes);
    Install("C:\\Kestu");
  }
};

// Keeps only the snapshot entries whose content begins with "file "; since the comparison is
// against a whole list, an extra published file fails the test as surely as a missing one.
TEST_P(PublishedEntriesTest, AWholeRunEndsWithValidEntriesInTheParsedMenu) {
  InstallWithDesktopIcon();
  const fs::path home = prefix_.Home();
  std::vector<std::string> published;
  for (const auto& [name, content] : SnapshotOf(home))
    if (content.starts_with("file ")) published.push_back(name);
  EXPECT_EQ(published, (std::vector<std::string>{
                           ".config/menus/applications-merged/wine-Programs-Kestu Graphics-Calendar.menu",
                           ".config/menus/applications-merged/wine-Programs-Kestu Graphics-PrintCal.menu",
                           ".config/menus/applications-merged/wine-Programs-Kestu Graphics-Read_me.menu",
                           ".local/share/applications/wine/Programs/Kestu Graphics/Calendar.desktop",
                           ".local/share/applications/wine/Programs/Kestu Graphics/PrintCal.desktop",
                           ".local/share/applications/wine/Programs/Kestu Graphics/Read_me.desktop",
                           ".local/share/desktop-directories/wine-Programs-Kestu Graphics.directory",
                           ".local/share/desktop-directories/wine-Programs.directory",
                           ".local/share/desktop-directories/wine-wine.directory",
                           "Desktop/Calendar.desktop",
                       }));
  // The .menu files are left out here: only the .desktop and .directory files go through
  // DesktopFileComplaints, where an empty string means no complaint.
  for (const auto& name : published) {
    SCOPED_TRACE(name);
    if (!name.ends_with(".menu")) {
      EXPECT_EQ(DesktopFileComplaints(home / name), "");
    }
  }
  // ParsedMenu reads the data and config homes with a scratch folder under the test's base; the
  // expected text nests the three entries under Wine, Programs and Kestu Graphics, and its last
  // line "exit 0" is part of that output.
  EXPECT_EQ(testing_support::ParsedMenu(prefix_.DataHome(), prefix_.ConfigHome(), prefix_.Base() / "menu-scratch"),
            "Menu Wine\n"
            "  Menu Programs\n"
            "    Menu Kestu Graphics\n"
            "      Entry Calendar <wine-Programs-Kestu Graphics-Calendar.desktop>\n"
            "      Entry PrintCal <wine-Programs-Kestu Graphics-PrintCal.desktop>\n"
            "      Entry Read_me <wine-Programs-Kestu Graphics-Read_me.desktop>\n"
            "exit 0\n");

  // Each menu entry starts its shortcut through wine in this prefix.
  for (const char* name : {"Read_me", "PrintCal", "Calendar"}) {
    SCOPED_TRACE(name);
    auto keys = DesktopEntryKeys(prefix_.DataHome() / "applications/wine/Programs/Kestu Graphics" /
                                 (std::string(name) + ".desktop"));
    // Each menu entry runs the shortcut, not the program: env sets WINEPREFIX to this prefix's
    // root and wine opens the .lnk under the row's Programs folder, which differs between the
    // Minimal and Wine rows.
    EXPECT_EQ(UnquoteExec(keys["Exec"]), (Argv{"env", "WINEPREFIX=" + prefix_.Root().string(), "wine",
                                               GetParam().programs + "\\Kestu Graphics\\" + name + ".lnk"}));
    // The value comes back with its backslash still doubled, so the description C:\Kestu is
    // expected as C:\\Kestu here.
    EXPECT_EQ(keys["Comment"], "C:\\\\Kestu");
    // fs::equivalent rather than string equality lets the Path key pass however the host spells
    // the folder, as long as it is the same directory as drive C:'s Kestu.
    EXPECT_TRUE(fs::equivalent(keys["Path"], C("Kestu")));
  }
  // The documents carry the desktop's generic text icon; the medium's stand-in
  // program holds no icon, and its entries name none. The top menu level has
  // Wine's own icon, the others a folder.
  const auto keysOf = [&](const fs::path& file) { return DesktopEntryKeys(home / file); };
  // iconOf goes through operator[] and yields "" for a missing key, so the two checks that follow
  // use count() to tell "no Icon key" from an empty one.
  const auto iconOf = [&](const fs::path& file) { return keysOf(file)["Icon"]; };
  EXPECT_EQ(keysOf(".local/share/applications/wine/Programs/Kestu Graphics/Calendar.desktop").count("Icon"), 0u);
  EXPECT_EQ(keysOf("Desktop/Calendar.desktop").count("Icon"), 0u);
  for (const char* document : {"Read_me", "PrintCal"})
    EXPECT_EQ(iconOf(".local/share/applications/wine/Programs/Kestu Graphics/" + std::string(document) + ".desktop"),
              "text-x-generic")
        << document;
  // The top menu level names Wine's own icon; the two folder levels below it name "folder".
  EXPECT_EQ(iconOf(".local/share/desktop-directories/wine-wine.directory"), "wine");
  EXPECT_EQ(iconOf(".local/share/desktop-directories/wine-Programs.directory"), "folder");
  EXPECT_EQ(iconOf(".local/share/desktop-directories/wine-Programs-Kestu Graphics.directory"), "folder");

  // The desktop entry starts the program itself.
  const fs::path desktopEntry = home / "Desktop/Calendar.desktop";
  // Unlike the menu entries, the desktop entry names Calendar.exe directly rather than the .lnk
  // file.
  EXPECT_EQ(UnquoteExec(DesktopEntryKeys(desktopEntry)["Exec"]),
            (Argv{"env", "WINEPREFIX=" + prefix_.Root().string(), "wine", "C:\\Kestu\\Calendar.exe"}));
  struct stat status {};
  // The mode is masked with 0777 so only the permission bits are compared: the entry must be
  // exactly rwxr-xr-x.
  ASSERT_EQ(::stat(desktopEntry.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0755u);
}

// The Minimal row spells its Programs folder under C:\windows; the Wine row takes it from
// WineProgramsFolder for the default user of WinePrefixOptions.
const Layout kLayouts[] = {
    {"Minimal", PrefixLayout::Minimal, "C:\\windows\\Start Menu\\Programs"},
    {"Wine", PrefixLayout::Wine, testing_support::WineProgramsFolder(testing_support::WinePrefixOptions{}.user)},
};
INSTANTIATE_TEST_SUITE_P(BothPrefixes, PublishedEntriesTest, ::testing::ValuesIn(kLayouts),
                         testing_support::RowName());

// A home that takes no entries: the shortcuts, dialogs and texts of any run.
struct FailureRow {
  const char* name;
  // prepare spoils the homes of the fixture's prefix before Start, so the program meets the
  // failure throughout the run.
  std::function<void(testing_support::TempPrefix&)> prepare;
};

// No layout parameter is taken, so the default prefix is used; the checks below rely on it having
// C:\windows\Start Menu and C:\windows\desktop.
class PublishingFailureTest : public InstallerTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(PublishingFailureTest, LeavesTheShortcutsTheDialogsAndTheTextsAsTheyWere) {
  GetParam().prepare(prefix_);
  Start();
  Answer(mrOk);
  Answer(mrYes);
  Install("C:\\Kestu");
  // Exactly the notice and the confirmation appear: the refused publishing adds no dialog of its
  // own.
  EXPECT_EQ(DialogTitles(), (std::vector<std::string>{WindowText("INFORMATION_TITLE"), WindowText("CONFIRM_TITLE")}));
  EXPECT_EQ(Caption(), WindowText("INSTALLED_CAPTION", "C:\\Kestu"));
  EXPECT_EQ(EditText(), WindowText("ADVICE_START_MENU_AND_ICON"));
  // Button3 being visible shows the window reached its finished state despite the failure.
  EXPECT_TRUE(State("Button3").Visible);
  for (const char* name : {"Read_me", "PrintCal", "Calendar"})
    EXPECT_TRUE(fs::exists(C("windows/Start Menu/Programs/Kestu Graphics") / (std::string(name) + ".lnk"))) << name;
  EXPECT_TRUE(fs::exists(C("windows/desktop/Calendar.lnk")));
  // The failed writes must leave no temporaries in the home.
  EXPECT_TRUE(testing_support::TemporariesIn(SnapshotOf(prefix_.Home())).empty());
}

// Read-only folders stop any user but root; files in the way stop root too.
const FailureRow kFailureRows[] = {
    {"a read-only data home",
     [](testing_support::TempPrefix& p) {
       fs::create_directories(p.DataHome());
       // Read-only folders stop every user except root, which is why the second row exists.
       testing_support::MakeReadOnly(p.DataHome());
     }},
    {"files where the homes' folders should be",
     [](testing_support::TempPrefix& p) {
       // Ordinary files where the data home, the config home and Desktop should be stop root as
       // well, since no folder can be made through a file.
       testing_support::WriteFile(p.DataHome(), "x");
       testing_support::WriteFile(p.ConfigHome(), "x");
       testing_support::WriteFile(p.Home() / "Desktop", "x");
     }},
};
INSTANTIATE_TEST_SUITE_P(Homes, PublishingFailureTest, ::testing::ValuesIn(kFailureRows), testing_support::RowName());

// The homes of people other than the one installing.
class PeoplesHomesTest : public InstallerTest {
 protected:
  // Besides installing, checks that only the two usual dialogs appeared and that the Windows
  // desktop got its link, so each test begins from a verified run.
  void InstallWithDesktopIcon() {
    Start();
    Answer(mrOk);
    Answer(mrYes);
    Install("C:\\Kestu");
    EXPECT_EQ(DialogTitles(), (std::vector<std::string>{WindowText("INFORMATION_TITLE"), WindowText("CONFIRM_TITLE")}));
    EXPECT_TRUE(fs::exists(C("windows/desktop/Calendar.lnk")));
  }
};

TEST_F(PeoplesHomesTest, AnotherProgramsReadOnlyDesktopEntrySurvivesAnInstallWithYes) {
  const fs::path theirs = prefix_.Home() / "Desktop/Calendar.desktop";
  // A foreign entry with the very name the installer would publish, made read-only, so the install
  // must choose another name rather than replace it.
  WriteFile(theirs, "[Desktop Entry]\nType=Application\nName=Calendar\nExec=gnome-calendar\n");
  MakeReadOnly(theirs);
  const auto before = SnapshotOf(prefix_.Home() / "Desktop");
  // Owners are snapshotted as well as contents, so replacing the file by one with the same text
  // would still be caught.
  const auto ownersBefore = testing_support::OwnersOf(prefix_.Home() / "Desktop");
  InstallWithDesktopIcon();
  auto after = SnapshotOf(prefix_.Home() / "Desktop");
  auto ownersAfter = testing_support::OwnersOf(prefix_.Home() / "Desktop");
  EXPECT_EQ(after.at("Calendar.desktop"), before.at("Calendar.desktop"));
  EXPECT_EQ(ownersAfter.at("Calendar.desktop"), ownersBefore.at("Calendar.desktop"));
  // The installer's own entry goes beside it as Calendar-2.desktop and must be valid and start
  // Calendar.exe in this prefix.
  const fs::path ours = prefix_.Home() / "Desktop/Calendar-2.desktop";
  EXPECT_EQ(DesktopFileComplaints(ours), "");
  EXPECT_EQ(UnquoteExec(DesktopEntryKeys(ours)["Exec"]),
            (Argv{"env", "WINEPREFIX=" + prefix_.Root().string(), "wine", "C:\\Kestu\\Calendar.exe"}));
  // Once the new entry is removed from the after-snapshot, the rest of Desktop must equal the
  // before-snapshot: nothing else was added or changed.
  after.erase("Calendar-2.desktop");
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace testing_installer
