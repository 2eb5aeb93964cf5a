// The program's start-up and its end before any installation. Where the
// Windows directory comes from our layer's registry, linux/StartupLinuxTest.cpp.
#include <gtest/gtest.h>

#include "platform/shell_api.h"
#include "tests/installer/InstallerFixture.h"

namespace testing_installer {
namespace {

using StartupTest = InstallerTest;

// A drive letter yields the letter and colon; a UNC path yields \\server\share with whatever
// follows dropped; \\server alone stays whole; relative, rooted-without-drive and empty paths
// yield "".
TEST(DrivePartTest, TakesTheDriveOrTheShareOfAPath) {
  struct Row {
    const char* name;
    const char* path;
    const char* drivePart;
  } rows[] = {
      {"drive letter", "C:\\WINDOWS", "C:"},
      {"drive root", "D:\\", "D:"},
      {"share with a folder", "\\\\server\\share\\WINDOWS", "\\\\server\\share"},
      {"share root with its backslash", "\\\\server\\share\\", "\\\\server\\share"},
      {"share without a trailing backslash", "\\\\server\\share", "\\\\server\\share"},
      {"server alone", "\\\\server", "\\\\server"},
      {"no drive", "WINDOWS", ""},
      {"rooted without a drive", "\\WINDOWS", ""},
      {"empty", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DrivePart(row.path), row.drivePart);
  }
}

TEST_F(StartupTest, LeavesTheWindowReadyWithOkHiddenAndASecondStartSilent) {
  // The second Start follows a Stop and finds the group folder already made, yet must still raise
  // no dialog and leave the window as on a first start.
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    Start();
    EXPECT_TRUE(fs::is_directory(C("windows/Start Menu/Programs/Kestu Graphics")));
    EXPECT_EQ(Caption(), WindowText("ENTER_CAPTION"));
    EXPECT_FALSE(State("Button3").Visible);
    EXPECT_FALSE(State("Button3").Enabled);
    EXPECT_TRUE(State("Button1").Visible && State("Button1").Enabled);
    EXPECT_TRUE(State("Button2").Visible && State("Button2").Enabled);
    EXPECT_FALSE(State("Edit1").ReadOnly);
    EXPECT_TRUE(backend_.Dialogs().empty());
    // PathBufA must still be null after start-up.
    EXPECT_EQ(PathBufA, nullptr);
    Stop();
  }
}

// OLE is up from before the window is made until after it is gone.
TEST_F(StartupTest, TheProgramHoldsOleForTheLifeOfItsWindow) {
  // Creating a ShellLink object succeeds only while OLE is initialised on this thread; the object
  // is released at once and only the HRESULT is returned.
  auto linkObjectCreation = [] {
    IShellLinkA* link = nullptr;
    const HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                            reinterpret_cast<void**>(&link));
    if (link != nullptr) link->Release();
    return result;
  };
  HRESULT whileRunning = E_FAIL;
  // The posted work runs inside the program's loop, where OLE must be up; clicking Button2 then
  // ends the run.
  backend_.Post([&] {
    whileRunning = linkObjectCreation();
    backend_.Click("Button2");
  });
  EXPECT_EQ(RunInstaller(backend_, PlatformStartup()), 0);
  EXPECT_EQ(whileRunning, S_OK);
  // After RunInstaller returns, the same creation fails with CO_E_NOTINITIALIZED, so OLE is no
  // longer up on this thread once the program has ended.
  EXPECT_EQ(linkObjectCreation(), CO_E_NOTINITIALIZED);
}

// Both ways out must come through the program's own quit, not a loop that ran dry; the group
// folder made at start stays, while C:\Kestu is never made.
TEST_F(StartupTest, CancelAndTheCloseBoxEndTheProgramHavingChangedNothingButTheGroupFolder) {
  for (const char* how : {"Cancel", "close box"}) {
    SCOPED_TRACE(how);
    const bool cancel = std::string(how) == "Cancel";
    backend_.Post([this, cancel] {
      if (cancel)
        backend_.Click("Button2");
      else
        backend_.CloseBox("Form1");
    });
    EXPECT_EQ(RunInstaller(backend_, PlatformStartup()), 0);
    EXPECT_TRUE(backend_.QuitCalled());
    EXPECT_FALSE(backend_.LoopRanDry());
    EXPECT_TRUE(fs::is_directory(C("windows/Start Menu/Programs/Kestu Graphics")));
    EXPECT_FALSE(fs::exists(C("Kestu")));
  }
}

}  // namespace
}  // namespace testing_installer
