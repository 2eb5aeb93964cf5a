/*
 * Exercises the shell link object and the COM runtime it rests on: which HRESULT CoCreateInstance
 * gives for each OLE state, class and interface, how references are counted across interfaces, and
 * what the link's setters keep. The saving tests check each written .lnk three ways: its raw
 * bytes, lnkinfo and exiftool. OnNewThread gives a test a thread whose OLE state starts fresh, and
 * TempPrefix lays out the drives, folders and shares that the link paths resolve to. Every test
 * calls OleInitialize before creating an object and releases every reference before
 * OleUninitialize. ShellLinkSaveTest keeps that order in SetUp and TearDown, and fails any test
 * that leaks a live object.
 */
#include <gtest/gtest.h>

#include <langinfo.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "platform/com/ComPtr.h"
#include "platform/com/objbase.h"
#include "platform/com/shlobj.h"
#include "platform/base/codepage.h"
#include "tests/support/LinkReaders.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempPrefix.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempPrefix;

// Runs on a thread of its own, so OLE's per-thread state starts fresh.
void OnNewThread(const std::function<void()>& body) { std::thread(body).join(); }

TEST(ComTest, CoCreateInstanceResults) {
  // One id that matches no class or interface, used as the CLSID in one row and as the IID in
  // another, so each failing row differs from a succeeding one in a single field.
  const IID unknownId = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  struct Row {
    const char* name;
    bool oleInitialized;
    CLSID clsid;
    IID iid;
    HRESULT expected;
  };
  const Row rows[] = {
      {"a thread without OLE", false, CLSID_ShellLink, IID_IShellLinkA, CO_E_NOTINITIALIZED},
      {"a class nobody registered", true, unknownId, IID_IShellLinkA, REGDB_E_CLASSNOTREG},
      {"an interface the link lacks", true, CLSID_ShellLink, unknownId, E_NOINTERFACE},
      {"the link's own interface", true, CLSID_ShellLink, IID_IShellLinkA, S_OK},
      {"its file interface", true, CLSID_ShellLink, IID_IPersistFile, S_OK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OnNewThread([&] {
      if (row.oleInitialized) OleInitialize(nullptr);
      // Seeded with a non-null value so that the check below proves a failed call writes nullptr
      // into the out pointer instead of leaving it as it was.
      void* object = reinterpret_cast<void*>(1);
      EXPECT_EQ(CoCreateInstance(row.clsid, nullptr, CLSCTX_INPROC_SERVER, row.iid, &object),
                row.expected);
      // A result of S_OK and a non-null object must go together, in both directions.
      EXPECT_EQ(object != nullptr, row.expected == S_OK);
      if (object != nullptr) static_cast<IUnknown*>(object)->Release();
      // After the release no object may remain, and a failed call must not have made one at all.
      EXPECT_EQ(com::LiveObjectCount(), 0u);
      if (row.oleInitialized) OleUninitialize();
    });
  }
}

// OLE initialisation is counted per thread. The first OleInitialize returns S_OK and the second
// S_FALSE, so the count is 2. A nested thread still sees no OLE. One OleUninitialize brings the
// count to 1, so creation still works; the second brings it to 0, and creation fails with
// CO_E_NOTINITIALIZED.
TEST(ComTest, OleStateIsCountedPerThread) {
  OnNewThread([] {
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    OnNewThread([] {
      void* object = nullptr;
      EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object),
                CO_E_NOTINITIALIZED);
    });
    OleUninitialize();
    com::ComPtr<IShellLinkA> link;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid()),
              S_OK);
    // The link is released before the last OleUninitialize, so that no reference outlives OLE on
    // this thread.
    link.Reset();
    OleUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid()),
              CO_E_NOTINITIALIZED);
  });
}

// Release returns the count that is left. Creation gives 1; the QueryInterface for IPersistFile
// brings it to 2, and the two for IUnknown bring it to 4. The releases below then return 3, 2, 1
// and 0. The object lives until the last reference goes, whichever interface that reference came
// through.
TEST(ComTest, ReferencesAreCountedAcrossInterfaces) {
  OnNewThread([] {
    OleInitialize(nullptr);
    IShellLinkA* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    EXPECT_EQ(com::LiveObjectCount(), 1u);
    IPersistFile* file = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    IUnknown* fromLink = nullptr;
    IUnknown* fromFile = nullptr;
    link->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromLink));
    file->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromFile));
    // Both interfaces give the same IUnknown pointer, so the object's identity is the same
    // whichever interface it is reached through.
    EXPECT_EQ(fromLink, fromFile);  // one object behind both
    EXPECT_EQ(fromFile->Release(), 3u);
    EXPECT_EQ(fromLink->Release(), 2u);
    EXPECT_EQ(link->Release(), 1u);
    // One reference is left, held through file, so the object still counts as live.
    EXPECT_EQ(com::LiveObjectCount(), 1u);
    EXPECT_EQ(file->Release(), 0u);
    EXPECT_EQ(com::LiveObjectCount(), 0u);
    OleUninitialize();
  });
}

// Runs on the test's own thread. The inner block ends, and the ComPtr releases the link, before
// OleUninitialize runs.
TEST(ComTest, LinkPropertiesReadBack) {
  TempPrefix prefix;
  OleInitialize(nullptr);
  {
    com::ComPtr<IShellLinkA> link;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid()),
              S_OK);
    char text[16];
    // A link that has no target yet returns S_FALSE from GetPath, not an error.
    EXPECT_EQ(link->GetPath(text, sizeof text, nullptr, 0), S_FALSE);  // no target yet
    // SetPath normalises the path: the drive letter becomes upper case and "kestu\.." drops out,
    // so the folder keeps the case that follows it.
    EXPECT_EQ(link->SetPath("c:\\kestu\\..\\Kestu\\Calendar.exe"), S_OK);
    char path[MAX_PATH];
    EXPECT_EQ(link->GetPath(path, MAX_PATH, nullptr, 0), S_OK);
    EXPECT_STREQ(path, "C:\\Kestu\\Calendar.exe");
    EXPECT_EQ(link->SetDescription("A long description"), S_OK);
    EXPECT_EQ(link->GetDescription(text, sizeof text), S_OK);
    // "A long description" has 18 characters. The 16-byte buffer holds 15 of them and the
    // terminator, and the call still returns S_OK, so the cut is not reported.
    EXPECT_STREQ(text, "A long descript");  // cut to the buffer with its terminator
    // A null working directory is refused, while an empty string is accepted (see
    // EmptyStringsWriteNoStrings).
    EXPECT_EQ(link->SetWorkingDirectory(nullptr), E_INVALIDARG);
  }
  OleUninitialize();
}

// A link saved through the object, with every field checked by both readers.
class ShellLinkSaveTest : public ::testing::Test {
 protected:
  // An ASSERT that fails in SetUp stops the test before its body runs, so the body can rely on
  // both interfaces being there.
  void SetUp() override {
    OleInitialize(nullptr);
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link_.PutVoid()),
              S_OK);
    ASSERT_EQ(link_->QueryInterface(IID_IPersistFile, file_.PutVoid()), S_OK);
  }
  // file_ and link_ are released first, so that LiveObjectCount can catch any reference a test
  // left behind before OLE is shut down.
  void TearDown() override {
    file_.Reset();
    link_.Reset();
    EXPECT_EQ(com::LiveObjectCount(), 0u);
    OleUninitialize();
  }
  // IPersistFile::Save takes a UTF-16 name, so the ANSI name is converted first. TRUE makes the
  // saved file the object's current file.
  HRESULT Save(const std::string& ansiName) {
    const std::u16string name = win32::AnsiToUtf16(ansiName);
    return file_->Save(name.c_str(), TRUE);
  }

  // Built before SetUp runs, so the drives that the saved names resolve to already exist.
  TempPrefix prefix_;
  com::ComPtr<IShellLinkA> link_;
  com::ComPtr<IPersistFile> file_;
};

TEST_F(ShellLinkSaveTest, ReadersSeeTargetFolderAndDescription) {
  // 1234 bytes, so that the TargetFileSize of the first row can be checked against a known size.
  testing_support::WriteFile(prefix_.DriveC() / "Kestu" / "Calendar.exe", std::string(1234, 'x'));
  testing_support::WriteFile(prefix_.Base() / "floppy" / "read_me.txt", "hello");
  prefix_.MapDrive('a', prefix_.Base() / "floppy");
  testing_support::WriteFile(prefix_.Base() / "server" / "apps" / "tool.exe", "tool");
  prefix_.MapShare("fileserver", "share", prefix_.Base() / "server");
  fs::create_directories(prefix_.DriveC() / "links");

  // One saved link per row, and the values each of the two readers should report for it.
  struct Row {
    const char* name;
    const char* target;
    const char* workingDirectory;
    const char* description;
    // What lnkinfo and exiftool say.
    const char* lnkinfoPath;  // "Local path", or "Network path" for a share
    const char* lnkinfoDrive;
    const char* exiftoolDrive;
    const char* netName;  // exiftool's NetName; nullptr for a drive
    const char* fileSize;
    const char* attributes;
  };
  // The third row shows that a link can be saved to a target that does not exist: it gets size 0
  // and no attributes.
  const Row rows[] = {
      {"an existing program on C:", "C:\\Kestu\\Calendar.exe", "C:\\Kestu", "C:\\Kestu",
       "C:\\Kestu\\Calendar.exe", "Fixed (3)", "Fixed Disk", nullptr, "1234", "Archive"},
      {"a file on the floppy drive", "a:\\read_me.txt", "A:\\", "Read me", "A:\\read_me.txt",
       "Removable (2)", "Removable Media", nullptr, "5", "Archive"},
      {"a target that does not exist yet", "C:\\Later\\prog.exe", "C:\\Later", "Later",
       "C:\\Later\\prog.exe", "Fixed (3)", "Fixed Disk", nullptr, "0", "(none)"},
      {"a program on a network share", "\\\\fileserver\\share\\apps\\tool.exe",
       "\\\\fileserver\\share\\apps", "On the server", "\\\\fileserver\\share\\apps\\tool.exe",
       nullptr, nullptr, "\\\\fileserver\\share", "4", "Archive"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(link_->SetPath(row.target), S_OK);
    ASSERT_EQ(link_->SetWorkingDirectory(row.workingDirectory), S_OK);
    ASSERT_EQ(link_->SetDescription(row.description), S_OK);
    // Every row saves under the same name, so each save replaces the file the row before wrote.
    ASSERT_EQ(Save("C:\\links\\shortcut.lnk"), S_OK);
    const fs::path saved = prefix_.DriveC() / "links" / "shortcut.lnk";

    const std::string bytes = testing_support::ReadFile(saved);
    ASSERT_GE(bytes.size(), 76u);
    EXPECT_EQ(bytes.substr(0, 20),
              std::string("\x4c\0\0\0\x01\x14\x02\0\0\0\0\0\xc0\0\0\0\0\0\0\x46", 20));
    // HasLinkInfo, HasName, HasWorkingDir, IsUnicode.
    EXPECT_EQ(bytes.substr(20, 4), std::string("\x96\0\0\0", 4));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));  // terminal block

    // Two independent parsers of the same file, so a field only one of them accepts is caught.
    const auto lnkinfo = testing_support::ReadWithLnkinfo(saved);
    const auto exiftool = testing_support::ReadWithExiftool(saved);
    EXPECT_EQ(lnkinfo.at("Working directory"), row.workingDirectory);
    EXPECT_EQ(exiftool.at("WorkingDirectory"), row.workingDirectory);
    EXPECT_EQ(lnkinfo.at("Description"), row.description);
    EXPECT_EQ(exiftool.at("Description"), row.description);
    EXPECT_EQ(exiftool.at("TargetFileSize"), row.fileSize);
    EXPECT_EQ(exiftool.at("FileAttributes"), row.attributes);
    // A drive target is checked by its local path and drive type, a share target by its network
    // path and NetName.
    if (row.netName == nullptr) {
      EXPECT_EQ(lnkinfo.at("Local path"), row.lnkinfoPath);
      EXPECT_EQ(exiftool.at("LocalBasePath"), row.lnkinfoPath);
      EXPECT_EQ(lnkinfo.at("Drive type"), row.lnkinfoDrive);
      EXPECT_EQ(exiftool.at("DriveType"), row.exiftoolDrive);
    } else {
      EXPECT_EQ(lnkinfo.at("Network path"), row.lnkinfoPath);
      EXPECT_EQ(exiftool.at("NetName"), row.netName);
    }
  }
  // Each save replaced the last one in a single step: nothing else is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(prefix_.DriveC() / "links"), fs::directory_iterator()), 1);
}

TEST_F(ShellLinkSaveTest, EmptyStringsWriteNoStrings) {
  ASSERT_EQ(link_->SetPath("C:\\prog.exe"), S_OK);
  ASSERT_EQ(link_->SetWorkingDirectory(""), S_OK);
  ASSERT_EQ(Save("C:\\bare.lnk"), S_OK);
  const fs::path saved = prefix_.DriveC() / "bare.lnk";
  // With an empty working directory and no description, the flags word differs from the one the
  // full save writes, and lnkinfo below finds neither string.
  EXPECT_EQ(testing_support::ReadFile(saved).substr(20, 4), std::string("\x82\0\0\0", 4));
  const auto lnkinfo = testing_support::ReadWithLnkinfo(saved);
  EXPECT_EQ(lnkinfo.count("Working directory"), 0u);
  EXPECT_EQ(lnkinfo.count("Description"), 0u);
  EXPECT_EQ(lnkinfo.at("Local path"), "C:\\prog.exe");
}

// Every row must fail with its own STG_E code, and leave the disk as it was: no folder created,
// the read-only file unchanged, and no stray file next to the two entries already in the locked
// folder.
TEST_F(ShellLinkSaveTest, FailedSavesWriteNothing) {
  ASSERT_EQ(link_->SetPath("C:\\prog.exe"), S_OK);
  testing_support::WriteFile(prefix_.DriveC() / "locked" / "old.lnk", "old");
  testing_support::MakeReadOnly(prefix_.DriveC() / "locked" / "old.lnk");
  // A folder named folder.lnk makes that save's name refer to a folder.
  fs::create_directories(prefix_.DriveC() / "locked" / "folder.lnk");
  struct Row {
    const char* name;
    std::string fileName;
    HRESULT expected;
  };
  const Row rows[] = {
      {"a missing folder", "C:\\missing\\new.lnk", STG_E_PATHNOTFOUND},
      {"a read-only shortcut", "C:\\locked\\old.lnk", STG_E_ACCESSDENIED},
      {"a name that is a folder", "C:\\locked\\folder.lnk", STG_E_ACCESSDENIED},
      {"an empty name", "", STG_E_INVALIDNAME},
      {"a name with a wildcard", "C:\\locked\\a?b.lnk", STG_E_INVALIDNAME},
      {"an unmapped drive", "Q:\\new.lnk", STG_E_PATHNOTFOUND},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Save(row.fileName), row.expected);
  }
  EXPECT_FALSE(fs::exists(prefix_.DriveC() / "missing"));
  EXPECT_EQ(testing_support::ReadFile(prefix_.DriveC() / "locked" / "old.lnk"), "old");
  // 2 is old.lnk and the folder.lnk folder, so no failed save left a partial or temporary file
  // here.
  EXPECT_EQ(std::distance(fs::directory_iterator(prefix_.DriveC() / "locked"), fs::directory_iterator()), 2);
}

// Turkish in ISO-8859-9 for the process, built into a folder of the test's
// own (LOCPATH), the system's locales untouched; the one before comes back.
class TurkishLocale {
 public:
  // LOCPATH is set in the member initialiser, before the body runs, so localedef writes the locale
  // into the folder where setlocale will look for it. localedef -c writes the locale even when it
  // has warnings. If any step fails, whyNot_ says why and the locale is left as it was.
  explicit TurkishLocale(const fs::path& folder) : locales_("LOCPATH", folder.c_str()) {
    // The name is copied into a string because the C library may overwrite the buffer it returns
    // on the next setlocale call.
    saved_ = std::setlocale(LC_ALL, nullptr);
    fs::create_directories(folder);
    const std::string build = "localedef -c -i tr_TR -f ISO-8859-9 '" + (folder / "tr_TR.ISO-8859-9").string() +
                              "' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0) {
      whyNot_ = "localedef could not build tr_TR.ISO-8859-9 (the locales package has its definition)";
      return;
    }
    if (std::setlocale(LC_ALL, "tr_TR.ISO-8859-9") == nullptr) whyNot_ = "setlocale refused tr_TR.ISO-8859-9";
  }
  // The body runs before the members are destroyed, so the old locale comes back while LOCPATH
  // still points at the folder.
  ~TurkishLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  TurkishLocale(const TurkishLocale&) = delete;
  TurkishLocale& operator=(const TurkishLocale&) = delete;
  const std::string& WhyNot() const { return whyNot_; }

 private:
  testing_support::ScopedVariable locales_;
  std::string saved_;
  std::string whyNot_;
};

// Under ISO-8859-9, lowering 'I' gives a dotless i, not 'i'. A drive letter folded through the C
// locale would therefore miss the mapping of drive i. Both rows must find the same fixed drive: a
// non-zero serial number and the target's size show that it was resolved.
TEST_F(ShellLinkSaveTest, ADriveIIsTheSameDriveUnderATurkishLocale) {
  testing_support::WriteFile(prefix_.Base() / "i-drive" / "Kestu" / "Calendar.exe", "program");
  prefix_.MapDrive('i', prefix_.Base() / "i-drive");
  fs::create_directories(prefix_.DriveC() / "links");
  struct Row {
    const char* name;
    const char* target;
    const char* localPath;
  } rows[] = {
      {"an upper-case I, which the locale lowers to a dotless i", "I:\\Kestu\\Calendar.exe", "I:\\Kestu\\Calendar.exe"},
      {"a lower-case i", "i:\\Kestu\\Calendar.exe", "I:\\Kestu\\Calendar.exe"},
  };
  // Created inside the test, so the locale is switched back when the test ends and before TearDown
  // runs.
  const TurkishLocale turkish(prefix_.Base() / "locales");
  if (!turkish.WhyNot().empty()) GTEST_SKIP() << turkish.WhyNot();
  // Confirms that the process really runs in the Turkish code set, and not in one whose folding of
  // 'I' is the plain one.
  ASSERT_STREQ(::nl_langinfo(CODESET), "ISO-8859-9");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(link_->SetPath(row.target), S_OK);
    ASSERT_EQ(Save("C:\\links\\i.lnk"), S_OK);
    const auto lnkinfo = testing_support::ReadWithLnkinfo(prefix_.DriveC() / "links" / "i.lnk");
    EXPECT_EQ(lnkinfo.at("Local path"), row.localPath);
    EXPECT_EQ(lnkinfo.at("Drive type"), "Fixed (3)");
    EXPECT_NE(lnkinfo.at("Drive serial number"), "0x00000000");
    const auto exiftool = testing_support::ReadWithExiftool(prefix_.DriveC() / "links" / "i.lnk");
    // 7 is the length of "program", the content written to the target.
    EXPECT_EQ(exiftool.at("TargetFileSize"), "7") << "the target was found";
  }
}

// SetPath normalises a path even when no drive or share resolves it: forward slashes become
// backslashes, "." and ".." are resolved, the drive letter is upper-cased, and a bare name is
// joined to the current folder, here C:\. The saved link keeps the same form.
TEST_F(ShellLinkSaveTest, SetPathKeepsTheWindowsFormWhetherOrNotTheDriveIsMapped) {
  fs::create_directories(prefix_.DriveC() / "links");
  struct Row {
    const char* name;
    const char* target;
    const char* kept;
  };
  const Row rows[] = {
      {"an unmapped drive with forward slashes", "E:/Kestu/Calendar.exe", "E:\\Kestu\\Calendar.exe"},
      {"dots on an unmapped drive", "e:\\a\\..\\Kestu\\.\\Calendar.exe", "E:\\Kestu\\Calendar.exe"},
      {"an unmapped share", "//other/share/apps/tool.exe", "\\\\other\\share\\apps\\tool.exe"},
      {"a name in the current folder", "Calendar.exe", "C:\\Calendar.exe"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(link_->SetPath(row.target), S_OK);
    char path[MAX_PATH];
    EXPECT_EQ(link_->GetPath(path, MAX_PATH, nullptr, 0), S_OK);
    EXPECT_STREQ(path, row.kept);
    ASSERT_EQ(Save("C:\\links\\target.lnk"), S_OK);
    const fs::path saved = prefix_.DriveC() / "links" / "target.lnk";
    const auto lnkinfo = testing_support::ReadWithLnkinfo(saved);
    // A second character of '\' marks a share (\\server...); a drive path has ':' there.
    const bool share = row.kept[1] == '\\';
    EXPECT_EQ(lnkinfo.at(share ? "Network path" : "Local path"), row.kept);
  }
}

// SetPath accepts each of these targets, yet the save fails with STG_E_INVALIDPARAMETER and no
// file is written. Each row uses a fresh object, so no path from an earlier row carries over. The
// last row has "C:\" and 260 characters, 263 in all.
TEST_F(ShellLinkSaveTest, ALinkWithoutATargetIsNotSaved) {
  fs::create_directories(prefix_.DriveC() / "links");
  struct Row {
    const char* name;
    std::optional<std::string> target;  // nothing: SetPath never called
  };
  const Row rows[] = {
      {"no path set", std::nullopt},
      {"an empty path", ""},
      {"an invalid name", "C:\\Ke|stu\\Calendar.exe"},
      {"a device name", "C:\\Kestu\\CON"},
      {"a share without its name", "\\\\server"},
      {"a path over 259 characters", "C:\\" + std::string(260, 'x')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    com::ComPtr<IShellLinkA> link;
    com::ComPtr<IPersistFile> file;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid()),
              S_OK);
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, file.PutVoid()), S_OK);
    // With no target at all, SetPath is skipped altogether, which is a different case from an
    // empty path.
    if (row.target) {
      EXPECT_EQ(link->SetPath(row.target->c_str()), S_OK);
    }
    const std::u16string name = win32::AnsiToUtf16("C:\\links\\none.lnk");
    EXPECT_EQ(file->Save(name.c_str(), TRUE), STG_E_INVALIDPARAMETER);
  }
  // No row, whatever its failure, left a file in the folder.
  EXPECT_TRUE(fs::is_empty(prefix_.DriveC() / "links"));
}

}  // namespace
