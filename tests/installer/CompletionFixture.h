// The installer started, for the tests of its completion: the window's texts
// for an installation in C:\\Kestu, and the window as a finished or a failed
// run leaves it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/installer/InstallerFixture.h"

namespace testing_installer {

class CompletionTest : public InstallerTest {
 protected:
  CompletionTest() { Start(); }

  // The window's texts for an installation in C:\Kestu.
  const std::string installed_ = WindowText("INSTALLED_CAPTION", "C:\\Kestu");
  const std::string useStartMenuOrDesktop_ = WindowText("ADVICE_START_MENU_AND_ICON");
  const std::string useStartMenu_ = WindowText("ADVICE_START_MENU");
  const std::string mayRun_ = WindowText("MAY_RUN_REPORT");
  const std::string willNotRun_ = WindowText("WILL_NOT_RUN_REPORT");
  const std::string desktopQuestion_ = WindowText("DESKTOP_ICON_QUESTION");

  fs::path ProgramsFolder() const { return C("windows/Start Menu/Programs/Kestu Graphics"); }
  fs::path DesktopLink() const { return C("windows/desktop/Calendar.lnk"); }
  bool HasFolderLink(const char* name) const { return fs::exists(ProgramsFolder() / name); }
  // Texts of the dialogs shown so far, from the first-th on.
  std::vector<std::string> DialogTexts(std::size_t first = 0) const {
    std::vector<std::string> texts;
    for (std::size_t i = first; i < backend_.Dialogs().size(); ++i) texts.push_back(backend_.Dialogs()[i].Request.Text);
    return texts;
  }
  void ExpectFinished() const {
    EXPECT_FALSE(State("Button1").Visible || State("Button1").Enabled);
    EXPECT_FALSE(State("Button2").Visible || State("Button2").Enabled);
    EXPECT_TRUE(State("Button3").Visible && State("Button3").Enabled);
    EXPECT_TRUE(State("Edit1").ReadOnly);
    ASSERT_FALSE(backend_.Repaints().empty());
    EXPECT_EQ(backend_.Repaints().back().Texts.at("Edit1"), EditText());
    EXPECT_EQ(backend_.Repaints().back().Texts.at("GroupBox1"), Caption());
  }
  // After an exception: the report as it stood, Install still there, OK not.
  void ExpectFailedState() const {
    EXPECT_TRUE(State("Button1").Visible && State("Button1").Enabled);
    EXPECT_FALSE(State("Button2").Visible);
    EXPECT_FALSE(State("Button3").Visible || State("Button3").Enabled);
    EXPECT_FALSE(State("Edit1").ReadOnly);
  }
};

}  // namespace testing_installer
