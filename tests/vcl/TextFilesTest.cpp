// Text-file output: the bytes written, and EInOutError with the system's code.
// What only our Linux layer has (devices, symbolic links, descriptors handed
// to programs) is tested in linux/TextFilesLinuxTest.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "platform/vcl/TextFiles.h"
#include "platform/windows_api.h"
#include "tests/vcl/TemporaryPrefix.h"

namespace testing_vcl {
namespace {

using vcl::EInOutError;
using vcl::InOutErrorMessage;
using vcl::TextFile;

namespace fs = std::filesystem;

// A name in capitals, as the system maps it.
std::string Upper(std::string name) {
  // Converts in place, byte for byte, so that the comparison below matches a file name whatever
  // its letter case.
  CharUpperBuffA(name.data(), static_cast<DWORD>(name.size()));
  return name;
}

using TextFileTest = TemporaryPrefixTest;

TEST_F(TextFileTest, WritesTheLineWithCarriageReturnAndLineFeedAndNothingElse) {
  fs::create_directories(driveC_ / "Kestu");
  // The backslashes and the slash must reach the file byte for byte, with no translation.
  const std::string line = "xcopy/y/I a:\\*.dat C:\\Kestu\\merge";
  {
    TextFile batch("C:\\Kestu\\Merge.bat");
    batch.Rewrite();
    batch.Writeln(line);
    batch.CloseFile();
    EXPECT_FALSE(batch.IsOpen());
  }
  // The file is read after CloseFile and after the object's destruction, so the destructor must
  // not add to or change what was written.
  EXPECT_EQ(testing_support::ReadFile(driveC_ / "Kestu" / "Merge.bat"), line + "\r\n");
}

TEST_F(TextFileTest, RewriteEmptiesAnExistingFileFoundInAnyLetterCase) {
  // The existing name is in capitals while the name opened below is in lower case, so Rewrite has
  // to find it case-insensitively.
  testing_support::WriteFile(driveC_ / "MERGE.BAT", "a much longer line from an earlier run\r\nsecond\r\n");
  TextFile batch("C:\\merge.bat");
  batch.Rewrite();
  // 0xE9 is a single byte above 0x7F, and the expectation shows it is not re-encoded as UTF-8.
  batch.Writeln("x\xE9");  // ANSI bytes go out unchanged
  batch.CloseFile();
  EXPECT_EQ(testing_support::ReadFile(driveC_ / "MERGE.BAT"), "x\xE9\r\n");
  // Every entry that matches MERGE.BAT in any case is gathered, so a second file named merge.bat
  // beside the first would show up here.
  std::vector<std::string> named;
  for (const auto& entry : fs::directory_iterator(driveC_))
    if (Upper(entry.path().filename().string()) == "MERGE.BAT")
      named.push_back(entry.path().filename().string());
  EXPECT_EQ(named, std::vector<std::string>{"MERGE.BAT"}) << "the existing file is reused, not a twin";
}

TEST_F(TextFileTest, RewriteFailureRaisesTheSystemsCodeAndLeavesNothingOpen) {
  fs::create_directories(driveC_ / "Folder.bat");
  testing_support::WriteFile(driveC_ / "ReadOnly.bat", "kept");
  testing_support::MakeReadOnly(driveC_ / "ReadOnly.bat");
  struct Row {
    const char* name;
    const char* fileName;
    DWORD code;
    const char* message;
  };
  // Wine gives a name on a drive it does not have ERROR_FILE_NOT_FOUND where
  // Windows, and our layer, give ERROR_PATH_NOT_FOUND.
  const Row unmappedDrive = testing_support::RunsUnderWine()
                                ? Row{"unmapped drive, under Wine", "Q:\\Merge.bat", 2, "File not found"}
                                : Row{"unmapped drive", "Q:\\Merge.bat", 3, "Invalid filename"};
  // The codes are Win32 codes: 5 is ERROR_ACCESS_DENIED, 3 is ERROR_PATH_NOT_FOUND and 123 is
  // ERROR_INVALID_NAME. Code 123 has no message of its own, so it takes the decimal form.
  const Row rows[] = {
      {"read-only file, refused also for root", "C:\\ReadOnly.bat", 5, "File access denied"},
      {"a folder of that name", "C:\\Folder.bat", 5, "File access denied"},
      {"missing folder", "C:\\Nowhere\\Merge.bat", 3, "Invalid filename"},
      unmappedDrive,
      {"invalid character in the name", "C:\\Mer<ge.bat", 123, "I/O error 123"},
      {"drive root", "C:\\", 5, "File access denied"},
  };
  // Comparing this count after every row checks that a failed Rewrite releases whatever it opened.
  const std::size_t handlesBefore = testing_support::OpenHandles();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TextFile batch(row.fileName);
    try {
      batch.Rewrite();
      // Non-fatal, so the rows after a wrong one still run.
      ADD_FAILURE() << "Rewrite succeeded";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.ErrorCode, row.code);
      EXPECT_EQ(error.Message(), row.message);
    }
    EXPECT_FALSE(batch.IsOpen());
  }
  EXPECT_EQ(testing_support::OpenHandles(), handlesBefore);
  // The refused Rewrite must not have emptied the read-only file.
  EXPECT_EQ(testing_support::ReadFile(driveC_ / "ReadOnly.bat"), "kept");
}

// Until CloseFile, the name still reads as the old file. An object destroyed without CloseFile
// leaves the old content as it was, with nothing else in the folder.
TEST_F(TextFileTest, TheNameHoldsTheOldFileUntilTheNewOneIsClosed) {
  const fs::path folder = driveC_ / "Kestu";
  fs::create_directories(folder);
  testing_support::WriteFile(folder / "Merge.bat", "the old line\r\n");
  {
    TextFile batch("C:\\Kestu\\Merge.bat");
    batch.Rewrite();
    batch.Writeln("xcopy/y/I a:\\*.dat C:\\Kestu\\merge");
    EXPECT_EQ(testing_support::ReadFile(folder / "Merge.bat"), "the old line\r\n");
  }  // never closed: given up
  EXPECT_EQ(testing_support::ReadFile(folder / "Merge.bat"), "the old line\r\n");
  // Counts the folder's entries: 1 means only Merge.bat remains, with nothing written beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "nothing left beside it";
}

// Without Rewrite, both Writeln and CloseFile throw, rather than doing nothing.
TEST(TextFile, UsingAFileThatIsNotOpenRaises) {
  TextFile never("C:\\Merge.bat");
  EXPECT_THROW(never.Writeln("x"), EInOutError);
  EXPECT_THROW(never.CloseFile(), EInOutError);
}

// Only the listed codes have words. 112 (ERROR_DISK_FULL) falls to the decimal form even though
// 101 reads "Disk full", and so does 103.
TEST(InOutErrorMessage, MessageByCode) {
  struct Row {
    const char* name;
    DWORD code;
    const char* message;
  };
  const Row rows[] = {
      {"file not found", 2, "File not found"},
      {"path not found", 3, "Invalid filename"},
      {"too many open files", 4, "Too many open files"},
      {"access denied", 5, "File access denied"},
      {"read past the end", 100, "Read beyond end of file"},
      {"short write", 101, "Disk full"},
      {"bad number", 106, "Invalid numeric input"},
      {"any other code in decimal", 112, "I/O error 112"},
      {"file not open", 103, "I/O error 103"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(InOutErrorMessage(row.code), row.message);
  }
}

}  // namespace
}  // namespace testing_vcl
