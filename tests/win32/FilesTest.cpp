/*
 * Tests the file-system, code-page and error calls of the win32 layer against a temporary prefix
 * whose drive C maps to a host folder. Tests set up host files through the fixture's C helper,
 * call the Windows API with Windows paths, and read the results back on the host. The constructor
 * clears the last error so each test starts from 0. The destructor removes any copy fault a test
 * installed, so a fault never carries into the next test. Code-page and error tests need no prefix
 * and run without the fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/hooks.h"
#include "platform/win32/paths.h"
#include "platform/win32/win32.h"
#include "tests/support/TempPrefix.h"

namespace fs = std::filesystem;
using testing_support::MakeReadOnly;
using testing_support::ReadFile;
using testing_support::TempPrefix;
using testing_support::WriteFile;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() { SetLastError(0); }
  ~FilesTest() override { win32::SetCopyFaultForTesting({}); }

  // Builds a host path under the prefix's drive C. Its separators are host separators, while the
  // API calls below take Windows paths such as C:\\.
  fs::path C(const fs::path& relative) const { return prefix_.DriveC() / relative; }
  // Names of the entries in a folder, hidden ones included.
  static std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Sorting makes the list independent of iteration order. The tests use it to show that no
    // temporary or duplicate entry was left in a folder.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempPrefix prefix_;
};

// Each row starts from the sentinel error 12345, so a failing call is seen to set its own code.
// The last error is not checked on success. Only C:\\new may appear afterwards, and the
// missing-parent row must not create its parent.
TEST_F(FilesTest, CreateDirectoryReportsEachOutcomeByItsCode) {
  fs::create_directories(C("existing"));
  WriteFile(C("file"), "x");
  struct Row {
    const char* name;
    const char* path;
    DWORD error;  // 0: created
  } rows[] = {
      {"new folder", "C:\\new", 0},
      {"existing folder, other case", "C:\\EXISTING", ERROR_ALREADY_EXISTS},
      {"existing file", "C:\\file", ERROR_ALREADY_EXISTS},
      {"drive root", "C:\\", ERROR_ALREADY_EXISTS},
      {"missing parent", "C:\\missing\\child", ERROR_PATH_NOT_FOUND},
      {"empty name", "", ERROR_PATH_NOT_FOUND},
      {"invalid name", "C:\\a|b", ERROR_INVALID_NAME},
      {"missing drive", "Q:\\x", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetLastError(12345);
    const BOOL created = CreateDirectoryA(row.path, nullptr);
    EXPECT_EQ(created, row.error == 0 ? TRUE : FALSE);
    if (row.error != 0) {
      EXPECT_EQ(GetLastError(), row.error);
    }
  }
  EXPECT_TRUE(fs::is_directory(C("new")));
  EXPECT_FALSE(fs::exists(C("missing")));
}

// The source is read-only and two days old. The destination differs from it in the case of its
// name and holds longer content. The copy must truncate the old content and keep the existing
// spelling DATA.BIN rather than add data.bin beside it. It must also carry over the modification
// time and leave the copy writable. LastCopyMethod only has to show that some method ran.
TEST_F(FilesTest, CopyReplacesTheDestinationKeepingTimeAndMakingItWritable) {
  WriteFile(C("src/data.bin"), "new content");
  MakeReadOnly(C("src/data.bin"));
  fs::last_write_time(C("src/data.bin"), fs::file_time_type::clock::now() - std::chrono::hours(48));
  WriteFile(C("dst/DATA.BIN"), "old content that is longer");

  ASSERT_TRUE(CopyFileA("C:\\src\\data.bin", "c:\\dst\\data.bin", FALSE));
  // The existing entry is replaced under its own name.
  EXPECT_EQ(ReadFile(C("dst/DATA.BIN")), "new content");
  EXPECT_EQ(Entries(C("dst")), std::vector<std::string>{"DATA.BIN"});
  EXPECT_EQ(fs::last_write_time(C("dst/DATA.BIN")), fs::last_write_time(C("src/data.bin")));
  EXPECT_FALSE(win32::IsReadOnly(C("dst/DATA.BIN")));
  EXPECT_NE(win32::LastCopyMethod(), win32::CopyMethod::None);
}

TEST_F(FilesTest, CopiesAndWritesFilesWhoseNameFillsTheHostLimit) {
  // The temporary file beside the destination must not outgrow the host's name limit.
  const std::string longName(250, 'n');
  WriteFile(C("src.txt"), "data");
  ASSERT_TRUE(CopyFileA("C:\\src.txt", ("C:\\" + longName).c_str(), FALSE)) << GetLastError();
  EXPECT_EQ(ReadFile(C(longName)), "data");
  win32::ResolvedPath path;
  // The name with 'x' appended does not exist yet, and ResolvePath accepts it. WriteFileAtomically
  // must then place its temporary file beside it without passing the host limit either.
  ASSERT_EQ(win32::ResolvePath("C:\\" + longName + "x", path), ERROR_SUCCESS);
  EXPECT_EQ(win32::WriteFileAtomically(path, "data"), ERROR_SUCCESS);
}

// Each failure has something it could damage: a read-only file, an existing file, a folder named
// like a file, and a FIFO. Afterwards both files still hold "kept", and none of new1 to new5 has
// appeared in dst.
TEST_F(FilesTest, CopyFailuresLeaveTheDestinationAsItWas) {
  WriteFile(C("src/file.txt"), "source");
  fs::create_directories(C("src/folder"));
  WriteFile(C("dst/readonly.txt"), "kept");
  MakeReadOnly(C("dst/readonly.txt"));
  WriteFile(C("dst/exists.txt"), "kept");
  fs::create_directories(C("dst/folder.txt"));
  ASSERT_EQ(::mkfifo(C("src/fifo").c_str(), 0644), 0);  // nobody writes to it or reads from it
  struct Row {
    const char* name;
    const char* source;
    const char* destination;
    BOOL failIfExists;
    DWORD error;
  } rows[] = {
      {"missing source", "C:\\src\\none.txt", "C:\\dst\\new1.txt", FALSE, ERROR_FILE_NOT_FOUND},
      {"source in a missing folder", "C:\\none\\file.txt", "C:\\dst\\new2.txt", FALSE, ERROR_PATH_NOT_FOUND},
      {"source is a folder", "C:\\src\\folder", "C:\\dst\\new3.txt", FALSE, ERROR_ACCESS_DENIED},
      {"destination is a folder", "C:\\src\\file.txt", "C:\\dst\\folder.txt", FALSE, ERROR_ACCESS_DENIED},
      {"read-only destination, also for root", "C:\\src\\file.txt", "C:\\dst\\readonly.txt", FALSE,
       ERROR_ACCESS_DENIED},
      {"fail-if-exists", "C:\\src\\file.txt", "C:\\dst\\exists.txt", TRUE, ERROR_FILE_EXISTS},
      {"missing destination folder", "C:\\src\\file.txt", "C:\\none\\file.txt", FALSE, ERROR_PATH_NOT_FOUND},
      {"destination on a missing drive", "C:\\src\\file.txt", "Q:\\file.txt", FALSE, ERROR_PATH_NOT_FOUND},
      {"source is a FIFO, which would block", "C:\\src\\fifo", "C:\\dst\\new4.txt", FALSE, ERROR_ACCESS_DENIED},
      {"source is a device that never ends", "Z:\\dev\\zero", "C:\\dst\\new5.txt", FALSE, ERROR_ACCESS_DENIED},
      {"destination is a FIFO", "C:\\src\\file.txt", "C:\\src\\fifo", FALSE, ERROR_ACCESS_DENIED},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(CopyFileA(row.source, row.destination, row.failIfExists));
    EXPECT_EQ(GetLastError(), row.error);
  }
  EXPECT_EQ(ReadFile(C("dst/readonly.txt")), "kept");
  EXPECT_EQ(ReadFile(C("dst/exists.txt")), "kept");
  EXPECT_EQ(Entries(C("dst")), (std::vector<std::string>{"exists.txt", "folder.txt", "readonly.txt"}));
}

// The source is 3 << 20 bytes. The fault predicate is true only for a written count of 0 and
// reports ERROR_DISK_FULL. The old destination must survive intact, and Entries shows that no
// temporary file remains in dst.
TEST_F(FilesTest, ACopyInterruptedMidwayLeavesTheOldFileWholeAndNoPartialFile) {
  WriteFile(C("src/big.bin"), std::string(3 << 20, 'n'));
  WriteFile(C("dst/big.bin"), "the old file");
  win32::SetCopyFaultForTesting({[](std::uint64_t written) { return written == 0; }, ERROR_DISK_FULL});

  EXPECT_FALSE(CopyFileA("C:\\src\\big.bin", "C:\\dst\\big.bin", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(ReadFile(C("dst/big.bin")), "the old file");
  EXPECT_EQ(Entries(C("dst")), std::vector<std::string>{"big.bin"});
}

// The pattern is upper case and the names are mixed, so matching ignores case while cFileName
// keeps the stored spelling. The loop ends when FindNextFileA fails with ERROR_NO_MORE_FILES. A
// pattern without wildcards finds a single folder or file, with its attributes and size. A missing
// file and a missing folder give different codes.
TEST_F(FilesTest, FindFirstFileSeesFilesAndFoldersWithWildcardsInAnyCase) {
  WriteFile(C("dir/One.DAT"), "1");
  WriteFile(C("dir/two.dat"), "22");
  WriteFile(C("dir/three.txt"), "333");
  fs::create_directories(C("dir/sub"));

  WIN32_FIND_DATAA data{};
  HANDLE find = FindFirstFileA("C:\\DIR\\*.dat", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::vector<std::string> found{data.cFileName};
  while (FindNextFileA(find, &data)) found.push_back(data.cFileName);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(find));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"One.DAT", "two.dat"}));

  find = FindFirstFileA("c:\\dir\\SUB", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  FindClose(find);

  find = FindFirstFileA("C:\\dir\\three.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 3u);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  FindClose(find);

  EXPECT_EQ(FindFirstFileA("C:\\dir\\none.txt", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA("C:\\nodir\\*.txt", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// Every name FindFirstFileA and FindNextFileA give for a pattern, sorted; an
// empty list where the call fails, with its code.
std::vector<std::string> FoundNames(const std::string& pattern, DWORD& error) {
  std::vector<std::string> found;
  WIN32_FIND_DATAA data{};
  // The error is cleared before FindFirstFileA and read right after it, so the code belongs to
  // that call alone and not to the FindNextFileA calls that follow.
  SetLastError(0);
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  error = GetLastError();
  if (find == INVALID_HANDLE_VALUE) return found;
  found.push_back(data.cFileName);
  while (FindNextFileA(find, &data)) found.push_back(data.cFileName);
  FindClose(find);
  std::sort(found.begin(), found.end());
  return found;
}

// The expected lists are in std::sort order, so README sorts before the lower-case names, and the
// dot entries come first. The rows pin down the Windows wildcard rules: '*' and '*.*' match the
// same entries, '*.' keeps names without a dot, and '?' may match nothing at the end but never a
// dot.
TEST_F(FilesTest, FindFirstFileMatchesAsWindowsWildcardsDo) {
  for (const char* name : {"read_me.txt", "README", "calendar.exe", "calendar.ex", "a.b.txt", "archive.tar.gz"})
    WriteFile(C("dir") / name, "x");
  fs::create_directories(C("dir/sub"));
  using Names = std::vector<std::string>;
  const Names all = {".", "..", "README", "a.b.txt", "archive.tar.gz", "calendar.ex", "calendar.exe", "read_me.txt", "sub"};
  struct Row {
    const char* name;
    std::string pattern;
    Names found;
    DWORD error;  // where nothing is found
  } rows[] = {
      {"a star lists the folder and its parent too", "C:\\dir\\*", all, 0},
      {"star-dot-star is a star: names without an extension too", "C:\\dir\\*.*", all, 0},
      {"star-dot is the names without an extension", "C:\\dir\\*.", {".", "..", "README", "sub"}, 0},
      {"star-dot-extension", "c:\\DIR\\*.TXT", {"a.b.txt", "read_me.txt"}, 0},
      {"a name and dot-star matches the bare name too", "C:\\dir\\readme.*", {"README"}, 0},
      {"a question mark at the end may match nothing", "C:\\dir\\calendar.ex?", {"calendar.ex", "calendar.exe"}, 0},
      {"a question mark does not match a dot", "C:\\dir\\a?b.txt", {}, ERROR_FILE_NOT_FOUND},
      {"a star before a dot stops at the last dot", "C:\\dir\\*.gz", {"archive.tar.gz"}, 0},
      {"the root of a drive lists no dot entries", "D:\\*", {"only.txt"}, 0},
      {"a trailing backslash names no file", "C:\\dir\\read_me.txt\\", {}, ERROR_FILE_NOT_FOUND},
      {"a trailing backslash after a folder", "C:\\dir\\", {}, ERROR_FILE_NOT_FOUND},
      {"a trailing forward slash", "C:/dir/sub/", {}, ERROR_FILE_NOT_FOUND},
      {"the folder without it is found", "C:\\dir\\sub", {"sub"}, 0},
  };
  // Drive D is mapped to its own folder holding a single file, so the drive-root row has a known
  // listing with no dot entries.
  WriteFile(prefix_.Base() / "d-drive" / "only.txt", "x");
  prefix_.MapDrive('d', prefix_.Base() / "d-drive");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DWORD error = 0;
    EXPECT_EQ(FoundNames(row.pattern, error), row.found);
    // The error is checked only where nothing is expected. On a match, error is whatever the
    // successful FindFirstFileA left, which is not pinned down.
    if (row.found.empty()) {
      EXPECT_EQ(error, row.error);
    }
  }
  // The dot entries are folders: the folder itself and its parent.
  WIN32_FIND_DATAA data{};
  HANDLE find = FindFirstFileA("C:\\dir\\*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, ".");
  EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  FindClose(find);
}

// Setting FILE_ATTRIBUTE_READONLY makes win32::IsReadOnly report the host file as read-only, and
// FILE_ATTRIBUTE_NORMAL undoes it. The attribute read back follows the same state. A missing file
// gives INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND.
TEST_F(FilesTest, ReadOnlyAttributeIsTheAbsenceOfWriteBits) {
  WriteFile(C("file.txt"), "x");
  EXPECT_EQ(GetFileAttributesA("C:\\file.txt") & FILE_ATTRIBUTE_READONLY, 0u);
  ASSERT_TRUE(SetFileAttributesA("C:\\file.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(win32::IsReadOnly(C("file.txt")));
  EXPECT_NE(GetFileAttributesA("C:\\file.txt") & FILE_ATTRIBUTE_READONLY, 0u);
  ASSERT_TRUE(SetFileAttributesA("C:\\file.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(win32::IsReadOnly(C("file.txt")));
  EXPECT_EQ(GetFileAttributesA("C:\\none.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The second write replaces the first entirely. Once the host file is read-only, the write fails
// with ERROR_ACCESS_DENIED and the old content stays. ResolvePath accepts a path in a missing
// folder, so the missing folder is reported only by the write, as ERROR_PATH_NOT_FOUND.
TEST_F(FilesTest, AtomicWriteReplacesWholeOrNotAtAll) {
  win32::ResolvedPath path;
  ASSERT_EQ(win32::ResolvePath("C:\\out.bin", path), ERROR_SUCCESS);
  EXPECT_EQ(win32::WriteFileAtomically(path, "first"), ERROR_SUCCESS);
  EXPECT_EQ(win32::WriteFileAtomically(path, "second"), ERROR_SUCCESS);
  EXPECT_EQ(ReadFile(C("out.bin")), "second");

  MakeReadOnly(C("out.bin"));
  EXPECT_EQ(win32::WriteFileAtomically(path, "third"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadFile(C("out.bin")), "second");

  ASSERT_EQ(win32::ResolvePath("C:\\none\\out.bin", path), ERROR_SUCCESS);
  EXPECT_EQ(win32::WriteFileAtomically(path, "x"), ERROR_PATH_NOT_FOUND);
}

// By default the directory is C:\\windows, and its length of 10 is returned without the NUL. After
// D:\\WINNT is set, the call returns 8. A buffer of 8 then gets nothing and the call returns 9,
// the NUL included; the 'x' fill shows no byte was written.
TEST_F(FilesTest, WindowsDirectoryComesFromTheSystemHiveOrDefaults) {
  char buffer[160];
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 10u);
  EXPECT_STREQ(buffer, "C:\\windows");

  prefix_.SetWindowsDirectory("D:\\WINNT");
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 8u);
  EXPECT_STREQ(buffer, "D:\\WINNT");

  // Too small a buffer: nothing written, the size needed returned.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(GetWindowsDirectoryA(buffer, 8), 9u);
  EXPECT_EQ(buffer[0], 'x');
}

TEST_F(FilesTest, ModuleFileNameIsTheProgramOnItsMappedDrive) {
  const fs::path program = fs::read_symlink("/proc/self/exe");
  prefix_.MapDrive('a', program.parent_path());
  char buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, length), "A:\\" + program.filename().string());

  char small[4];
  // A 4-byte buffer gets the name cut to 3 characters plus a NUL. The call returns the buffer size
  // of 4 and sets ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 4u);
  EXPECT_STREQ(small, "A:\\");
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// A length of -1 counts the terminator, so the 8 bytes of text plus the NUL give 9. A buffer of 8,
// one short, returns 0 with ERROR_INSUFFICIENT_BUFFER.
TEST(CodePageCallsTest, MultiByteToWideCharCountsConvertsAndRefusesSmallBuffers) {
  const char* text = "C:\\Caf\xE9\x80";
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 9);  // with its terminator
  WCHAR wide[9];
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 9), 9);
  EXPECT_EQ(std::u16string(wide), u"C:\\Caf\u00E9\u20AC");
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// Each row is converted twice, first with a null buffer to get the count and then into a 16-unit
// buffer. The byte length is passed explicitly, so no terminator is counted. Failing rows must
// return 0 both times and leave the row's code. Succeeding rows must give the same count both
// times, and the result is cut to that count before comparing.
TEST(CodePageCallsTest, MultiByteToWideCharConvertsEachCodePageOrFails) {
  struct Row {
    const char* name;
    UINT codePage;
    DWORD flags;
    std::string text;
    std::u16string converted;  // where it succeeds
    DWORD error;               // where it fails
  } rows[] = {
      {"UTF-8 of two and three bytes", CP_UTF8, 0, "Caf\xC3\xA9 \xE2\x82\xAC", u"Caf\u00E9 \u20AC", 0},
      {"UTF-8 beyond the BMP is a surrogate pair", CP_UTF8, 0, "\xF0\x9F\x93\x85", u"\U0001F4C5", 0},
      {"UTF-8 with no 1252 form", CP_UTF8, 0, "\xD0\x97", u"\u0417", 0},
      {"ill-formed UTF-8 becomes U+FFFD", CP_UTF8, 0, "a\xFF" "b", u"a\uFFFDb", 0},
      {"a cut sequence is one U+FFFD", CP_UTF8, 0, "a\xE2\x82" "b", u"a\uFFFDb", 0},
      {"an overlong form is a U+FFFD for each byte", CP_UTF8, 0, "\xC0\xAF", u"\uFFFD\uFFFD", 0},
      {"an encoded surrogate is ill-formed", CP_UTF8, 0, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", 0},
      {"ill-formed UTF-8 refused when asked", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF" "b", u"", ERROR_NO_UNICODE_TRANSLATION},
      {"well-formed UTF-8 with the check", CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3\xA9", u"\u00E9", 0},
      {"UTF-8 takes no other flag", CP_UTF8, MB_PRECOMPOSED, "a", u"", ERROR_INVALID_FLAGS},
      {"the OEM code page is 437", CP_OEMCP, 0, "\x82\x9C\xB0\xE1", u"\u00E9\u00A3\u2591\u00DF", 0},
      {"437 by its number", 437, MB_ERR_INVALID_CHARS, "\x80", u"\u00C7", 0},
      {"1252 with the precomposed flag", CP_ACP, MB_PRECOMPOSED, "\xE9", u"\u00E9", 0},
      {"1252 with the check: every byte has a character", CP_ACP, MB_ERR_INVALID_CHARS, "\x80\x81", u"\u20AC\u0081", 0},
      {"an unknown flag", CP_ACP, 0x100, "a", u"", ERROR_INVALID_FLAGS},
      {"precomposed and composite together", CP_ACP, MB_PRECOMPOSED | MB_COMPOSITE, "a", u"", ERROR_INVALID_FLAGS},
      {"composite forms are not made here", CP_ACP, MB_COMPOSITE, "\xE9", u"", ERROR_INVALID_PARAMETER},
      {"glyphs for control bytes are not made here", CP_OEMCP, MB_USEGLYPHCHARS, "\x01", u"", ERROR_INVALID_PARAMETER},
      {"a code page the layer does not have", 932, 0, "a", u"", ERROR_INVALID_PARAMETER},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SetLastError(0);
    const int needed = MultiByteToWideChar(row.codePage, row.flags, row.text.data(), static_cast<int>(row.text.size()),
                                           nullptr, 0);
    std::u16string converted(16, u'\0');
    const int written = MultiByteToWideChar(row.codePage, row.flags, row.text.data(),
                                            static_cast<int>(row.text.size()), converted.data(), 16);
    if (row.error != 0) {
      EXPECT_EQ(needed, 0);
      EXPECT_EQ(written, 0);
      EXPECT_EQ(GetLastError(), row.error);
      continue;
    }
    EXPECT_EQ(needed, static_cast<int>(row.converted.size()));
    ASSERT_EQ(written, static_cast<int>(row.converted.size()));
    converted.resize(static_cast<std::size_t>(written));
    EXPECT_EQ(converted, row.converted);
  }
}

// The FoldersOnTheWay argument decides only the ENOENT case. With the folders present, a missing
// entry is ERROR_FILE_NOT_FOUND; with a folder on the way missing, it is ERROR_PATH_NOT_FOUND.
// Every other row passes Exist.
TEST(ErrorsTest, HostErrorsMapToWin32Codes) {
  struct Row {
    int error;
    win32::FoldersOnTheWay folders;
    DWORD code;
  };
  constexpr auto Exist = win32::FoldersOnTheWay::Exist;
  constexpr auto Missing = win32::FoldersOnTheWay::Missing;
  const Row rows[] = {
      {ENOENT, Exist, ERROR_FILE_NOT_FOUND}, {ENOENT, Missing, ERROR_PATH_NOT_FOUND},
      {EACCES, Exist, ERROR_ACCESS_DENIED},  {EPERM, Exist, ERROR_ACCESS_DENIED},
      {EROFS, Exist, ERROR_ACCESS_DENIED},   {EEXIST, Exist, ERROR_ALREADY_EXISTS},
      {ENOSPC, Exist, ERROR_DISK_FULL},      {EMFILE, Exist, ERROR_TOO_MANY_OPEN_FILES},
      {ENAMETOOLONG, Exist, ERROR_FILENAME_EXCED_RANGE}, {EINVAL, Exist, ERROR_INVALID_PARAMETER},
      {EIO, Exist, ERROR_IO_DEVICE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    EXPECT_EQ(win32::ErrorFromErrno(row.error, row.folders), row.code);
  }
}

// The system text must end with its CRLF, and the returned count must be nonzero.
TEST(ErrorsTest, FormatMessageGivesTheSystemsReason) {
  char buffer[256];
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_PATH_NOT_FOUND, 0, buffer, sizeof buffer, nullptr),
            0u);
  EXPECT_STREQ(buffer, "The system cannot find the path specified.\r\n");
}

}  // namespace
