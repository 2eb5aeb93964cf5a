/*
 * Provides the shared pieces of the installer tests: the contents of the medium's files, a
 * once-per-process probe for read-only copies, and the run lifecycle. The constructor lays out the
 * medium before any test body runs, Start creates the run when needed, and Stop, which the
 * destructor also calls, ends it before a check that every queued answer was used.
 */
#include "tests/installer/InstallerFixture.h"

#include <iostream>
#include <stdexcept>

#include "media/MediumFiles.h"

namespace testing_installer {

// Made at first use: the rows of some tables are made before main, from it.
const std::vector<std::pair<std::string, std::string>>& MediumFiles() {
  static const auto files = [] {
    std::vector<std::pair<std::string, std::string>> made;
    for (std::string_view name : media::kMediumFiles) {
      // The length 20 is given so the string keeps its NUL and the two bytes after it: 17
      // characters, then \0, \x01 and \x02.
      made.emplace_back(name, name.ends_with(".exe") ? std::string("MZ sample program\0\x01\x02", 20)
                                                     : "Sample " + std::string(name) + " of the test's medium.\r\n");
    }
    return made;
  }();
  return files;
}

const std::string& MediumFileContent(std::string_view name) {
  for (const auto& [file, content] : MediumFiles())
    if (file == name) return content;
  // A name that is not on the medium throws, so a test cannot compare against an empty content by
  // accident.
  throw std::invalid_argument("the medium has no file " + std::string(name));
}

bool ReadOnlyRowRuns(std::string_view rowName) {
  static std::string whyNot;
  // The probe runs once per process, while the message naming the skipped row prints on every
  // call.
  static const bool refuses = testing_support::TempPrefix::ReadOnlyRefusesCopies(whyNot);
  if (!refuses) std::cout << "row \"" << rowName << "\" not run: " << whyNot << "\n";
  return refuses;
}

InstallerTest::InstallerTest(testing_support::PrefixLayout layout) : prefix_(layout) {
  // Any dialog that has no queued answer fails the test instead of blocking it.
  backend_.SetUnexpectedDialogHandler([](const vcl::DialogRequest& request) {
    ADD_FAILURE() << "unexpected dialog \"" << request.Title << "\": " << request.Text;
  });
  EnterMedium();
}

InstallerTest::~InstallerTest() {
  Stop();
  // This runs after Stop, so answers the shutdown might still use are spent before the count is
  // checked.
  EXPECT_EQ(backend_.PendingAnswers(), 0u) << "dialogs that were expected did not come";
}

fs::path InstallerTest::MediumDriveRoot() const {
  std::string whyNot;
  return testing_support::TempPrefix::DriveMappingsResolve(whyNot) ? Medium() : Medium().root_path();
}

void InstallerTest::EnterMedium() {
  for (const auto& [name, content] : MediumFiles()) testing_support::WriteFile(Medium() / name, content);
  prefix_.MapDrive('a', Medium());
  prefix_.Enter(Medium());
}

void InstallerTest::StartApplication() { run_.emplace(backend_, PlatformStartup()); }

void InstallerTest::Start() {
  // Start reuses a run that StartApplication made, so tests of the pre-window boxes can continue
  // into the window.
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
