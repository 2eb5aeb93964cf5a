// The start-up over our Linux layer alone: the Windows directory is the
// prefix's SystemRoot value, which a test sets (the real system has no such
// knob: GetWindowsDirectoryA is its own), and the layer's link objects are
// counted.
#include <gtest/gtest.h>

#include "platform/com/objbase.h"
#include "tests/installer/InstallerFixture.h"

namespace testing_installer {
namespace {

using StartupTest = InstallerTest;

TEST_F(StartupTest, ProposesTheDirectoryOnTheWindowsDrive) {
  struct Row {
    const char* name;
    const char* windowsDirectory;
    fs::path startMenu;  // host folder of the Start Menu's Programs, or empty where there is none
    const char* proposed;
  } rows[] = {
      {"Windows on C: with a Start Menu", "C:\\WINDOWS", C("WINDOWS/Start Menu/Programs"), "C:\\Kestu"},
      {"Windows on D: without a Start Menu", "D:\\WINNT", {}, "D:\\Kestu"},
      {"Windows on a network share", "\\\\server\\share\\WINDOWS",
       prefix_.Base() / "share/WINDOWS/Start Menu/Programs", "\\\\server\\share\\Kestu"},
  };
  prefix_.MapDrive('d', prefix_.Base() / "d-drive");
  prefix_.MapShare("server", "share", prefix_.Base() / "share");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.startMenu.empty()) fs::create_directories(row.startMenu);
    prefix_.SetWindowsDirectory(row.windowsDirectory);
    Start();
    EXPECT_EQ(WindowsDir, row.windowsDirectory);
    EXPECT_EQ(InstallDir, row.proposed);
    EXPECT_EQ(EditText(), row.proposed);
    if (!row.startMenu.empty()) {
      EXPECT_TRUE(fs::is_directory(row.startMenu / "Kestu Graphics"));
    }
    EXPECT_TRUE(backend_.Dialogs().empty());
    Stop();
  }
  EXPECT_FALSE(fs::exists(prefix_.Base() / "d-drive" / "WINNT"));
}

TEST_F(StartupTest, AWindowsDirectoryTooLongForTheFirstQueryIsTakenWhole) {
  const std::string longName(160, 'w');
  prefix_.SetWindowsDirectory("C:\\" + longName);
  fs::create_directories(C(longName + "/Start Menu/Programs"));
  Start();
  EXPECT_EQ(WindowsDir, "C:\\" + longName);
  EXPECT_EQ(EditText(), "C:\\Kestu");
  EXPECT_TRUE(fs::is_directory(C(longName + "/Start Menu/Programs/Kestu Graphics")));
}

TEST_F(StartupTest, NoLinkObjectOutlivesTheProgram) {
  backend_.Post([&] { backend_.Click("Button2"); });
  EXPECT_EQ(RunInstaller(backend_, PlatformStartup()), 0);
  EXPECT_EQ(com::LiveObjectCount(), 0u);
}

}  // namespace
}  // namespace testing_installer
