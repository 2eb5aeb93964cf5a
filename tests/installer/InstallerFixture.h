// The installer started headless in a prefix of its own, from a medium folder
// holding the five program files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/Installu.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/headless/HeadlessBackend.h"
#include "tests/support/DiskSnapshot.h"
#include "tests/support/TempPrefix.h"
#include "tests/support/WindowTexts.h"

namespace testing_installer {

namespace fs = std::filesystem;

using testing_support::DiskSnapshot;
using testing_support::MakeReadOnly;
using testing_support::PrefixLayout;
using testing_support::ReadFile;
using testing_support::SnapshotOf;
using testing_support::WindowText;
using testing_support::WriteFile;
using vcl::mrCancel;
using vcl::mrNo;
using vcl::mrOk;
using vcl::mrYes;

// The program files of the test's medium, by name: those media/medium-files.txt
// lists, in its order, each with a content of its own (a program's holds a NUL
// and bytes of no text, so that only a copy byte for byte passes).
const std::vector<std::pair<std::string, std::string>>& MediumFiles();
// The platform's start-up step the program's entry passes to RunInstaller:
// the Linux one, or none on Windows (linux/ and windows/HostStartupStep.cpp).
HostStartupStep PlatformStartup();

// The content MediumFiles gives a file of the medium.
const std::string& MediumFileContent(std::string_view name);
// Whether a row that needs CopyFileA to refuse a read-only file runs here;
// where it does not (Wine run as root replaces such a file), says so on the
// output, naming the row.
bool ReadOnlyRowRuns(std::string_view rowName);

class InstallerTest : public ::testing::Test {
 public:
  fs::path C(const fs::path& relative) const { return prefix_.DriveC() / relative; }
  fs::path Medium() const { return prefix_.Base() / "medium"; }
  // The root of the drive the medium is on: the medium itself where it is
  // drive A:, else the root of the folder's drive (under Wine, C:).
  fs::path MediumDriveRoot() const;

 protected:
  explicit InstallerTest(testing_support::PrefixLayout layout = testing_support::PrefixLayout::Minimal);
  ~InstallerTest() override;

  // Lays out the medium as drive A: and makes it the current folder.
  void EnterMedium();
  // The class library's start-up alone: the application object and the
  // platform's start-up step, with what it tells before the window.
  void StartApplication();
  // The program's start-up up to its message loop; after StartApplication, the rest of it.
  void Start();
  // Ends the program as its shut-down does (the exit steps, then the application object).
  void Stop();
  // Types into the path edit and presses Install.
  void Install(const std::string& directory);
  void Answer(vcl::ModalResult answer) { backend_.QueueAnswer(answer); }

  TForm1& Form() { return *form_; }
  const vcl::headless::PeerState& State(const std::string& name) const { return backend_.State(name); }
  std::string EditText() const { return State("Edit1").Text; }
  std::string Caption() const { return State("GroupBox1").Text; }
  // Titles of the dialogs shown so far, in order.
  std::vector<std::string> DialogTitles() const;

  testing_support::TempPrefix prefix_;
  vcl::headless::HeadlessBackend backend_;
  std::optional<InstallerRun> run_;
  TForm1* form_ = nullptr;
};

}  // namespace testing_installer
