#include "tests/installer/InstallerFixture.h"

namespace testing_installer {

const std::vector<std::pair<std::string, std::string>> kMediumFiles = {
    {"read_me.txt", "Sample read-me of the calendar program.\r\n"},
    {"calendar.exe", std::string("MZ sample program\0\x01\x02", 20)},
    {"calendar.hlp", "Sample help file.\r\n"},
    {"printcal.txt", "Sample printing notes.\r\n"},
    {"calendar.dat", "1999-01-01 Sample reminder\r\n"},
};

InstallerTest::InstallerTest(testing_support::PrefixLayout layout) : prefix_(layout) {
  backend_.SetUnexpectedDialogHandler([](const vcl::DialogRequest& request) {
    ADD_FAILURE() << "unexpected dialog \"" << request.Title << "\": " << request.Text;
  });
  EnterMedium();
}

InstallerTest::~InstallerTest() {
  Stop();
  EXPECT_EQ(backend_.PendingAnswers(), 0u) << "dialogs that were expected did not come";
}

void InstallerTest::EnterMedium() {
  for (const auto& [name, content] : kMediumFiles) testing_support::WriteFile(Medium() / name, content);
  prefix_.MapDrive('a', Medium());
  prefix_.Enter(Medium());
}

void InstallerTest::StartApplication() { run_.emplace(backend_, vcl::RunHostStartup); }

void InstallerTest::Start() {
  if (!run_) StartApplication();
  form_ = &run_->Start();
}

void InstallerTest::Stop() {
  run_.reset();
  form_ = nullptr;
}

void InstallerTest::Install(const std::string& directory) {
  backend_.Type("Edit1", directory);
  backend_.Click("Button1");
}

std::vector<std::string> InstallerTest::DialogTitles() const {
  std::vector<std::string> titles;
  for (const auto& dialog : backend_.Dialogs()) titles.push_back(dialog.Request.Title);
  return titles;
}

}  // namespace testing_installer
