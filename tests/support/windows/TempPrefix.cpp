// The Windows side of the test fixture: the real machine, through the real
// calls, put back as it was after each test.
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// Both keys are under HKEY_CURRENT_USER. The constructor and SetShellFolders change them, and the
// destructor expects each to read back as it did at the start.
constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kUserShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The minimal prefix's folders of the Start menu and the desktop, as our
// layer lays them out at first use, by their Shell Folders names.
struct MinimalFolder {
  const char* name;
  const char* path;
};
// Each name is written into both keys, as REG_SZ under Shell Folders and REG_EXPAND_SZ under User
// Shell Folders.
constexpr MinimalFolder kMinimalFolders[] = {
    {"Desktop", "C:\\windows\\desktop"},
    {"Programs", "C:\\windows\\Start Menu\\Programs"},
    {"Start Menu", "C:\\windows\\Start Menu"},
};

// Carries the failed call and its Win32 or registry status, so a failed setup or undo ends the
// test with the reason.
[[noreturn]] void Fail(const std::string& what, DWORD code) {
  throw std::runtime_error(what + " failed with error " + std::to_string(code));
}

// Unique within the process by a counter and across processes by the process id, e.g. the third
// folder of process 412 is kestu-test-412-3.
std::string UniqueFolderName() {
  static unsigned made = 0;
  return "kestu-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made);
}

// Every entry below a folder by its path relative to it, and whether it is a
// folder. A Wine prefix's C: holds some thousand entries: listing it whole
// before and after each test is quick.
std::map<std::wstring, bool> ListingOf(const fs::path& folder) {
  std::map<std::wstring, bool> listing;
  std::error_code error;
  // Folders the walk may not enter are skipped; any other error ends the walk with what was
  // listed. A folder's key sorts before every key inside it, since it is their prefix.
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    listing[it->path().lexically_relative(folder).wstring()] = it->is_directory(error);
  return listing;
}

// Removes what RemoveWhole does, leaving anything it cannot remove.
void RemoveWhatCanBe(const fs::path& path) {
  std::error_code ignored;
  if (fs::is_directory(path, ignored)) {
    // Clearing the attributes, read-only among them, lets remove_all delete what Windows would
    // otherwise refuse; errors are ignored throughout.
    for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
      SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  // The top itself, which the walk does not visit.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove_all(path, ignored);
}

// A folder of its own under the system's temporary folder.
fs::path NewTemporaryFolder() {
  char buffer[MAX_PATH + 1];
  // The length excludes the null; a result larger than the buffer is the size the buffer would
  // need.
  const DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length > sizeof buffer) Fail("GetTempPathA", GetLastError());
  // The temporary path ends in a backslash; the unique name goes below it.
  const fs::path folder = fs::path(std::string(buffer, length)) / UniqueFolderName();
  // A name already taken fails here rather than being reused.
  if (!CreateDirectoryA(folder.string().c_str(), nullptr)) Fail("CreateDirectoryA " + folder.string(), GetLastError());
  return folder;
}

// A value of the current user's as it stood before the test changed it.
struct SavedValue {
  std::string key;
  std::string name;
  // False when the key or the value was missing; PutBack then deletes the value instead of writing
  // it.
  bool existed = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;

  // Compares key, name, type and bytes, so SavedKey equality tells a restored key from a changed
  // one.
  bool operator==(const SavedValue&) const = default;
};

// Two queries: the first gives type and size, the second the bytes, trimmed to the size it
// returned.
SavedValue ReadValue(const std::string& key, const std::string& name) {
  SavedValue saved;
  saved.key = key;
  saved.name = name;
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return saved;
  DWORD size = 0;
  if (RegQueryValueExA(handle, name.c_str(), nullptr, &saved.type, nullptr, &size) == ERROR_SUCCESS) {
    saved.data.resize(size);
    saved.existed = RegQueryValueExA(handle, name.c_str(), nullptr, &saved.type, saved.data.data(), &size) ==
                    ERROR_SUCCESS;
    saved.data.resize(size);
  }
  RegCloseKey(handle);
  return saved;
}

// Creates the key when absent; the handle is closed before a failed write is thrown.
void WriteValue(const std::string& key, const std::string& name, DWORD type, const BYTE* data, DWORD size) {
  HKEY handle = nullptr;
  LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                                nullptr);
  if (status != ERROR_SUCCESS) Fail("RegCreateKeyExA " + key, static_cast<DWORD>(status));
  status = RegSetValueExA(handle, name.c_str(), 0, type, data, size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) Fail("RegSetValueExA " + key + "\\" + name, static_cast<DWORD>(status));
}

// Undoes one change: the old type and bytes are written back, or the value is deleted if it did
// not exist. A key that will not open holds nothing to delete.
void PutBack(const SavedValue& saved) {
  if (saved.existed) {
    WriteValue(saved.key, saved.name, saved.type, saved.data.data(), static_cast<DWORD>(saved.data.size()));
    return;
  }
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, saved.key.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return;
  RegDeleteValueA(handle, saved.name.c_str());
  RegCloseKey(handle);
}

// A key's values as they stood before the test replaced the key.
struct SavedKey {
  // False when the key was absent; PutBack then only removes it.
  bool existed = false;
  std::vector<SavedValue> values;  // in the key's order

  bool operator==(const SavedKey&) const = default;
};

// Enumerates values by index until RegEnumValueA stops succeeding, reading each twice as ReadValue
// does: size first, then bytes.
SavedKey ReadKey(const std::string& key) {
  SavedKey saved;
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return saved;
  saved.existed = true;
  for (DWORD index = 0;; ++index) {
    // 16384 characters covers the registry's longest value name.
    char name[16384];
    DWORD nameLength = sizeof name;
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegEnumValueA(handle, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    SavedValue value;
    value.key = key;
    value.name.assign(name, nameLength);
    value.existed = true;
    value.type = type;
    value.data.resize(size);
    // The first call overwrote it with the name's length, so it is reset to the buffer size.
    nameLength = sizeof name;
    if (RegEnumValueA(handle, index, name, &nameLength, nullptr, &value.type, value.data.data(), &size) !=
        ERROR_SUCCESS)
      Fail("RegEnumValueA " + key, GetLastError());
    value.data.resize(size);
    saved.values.push_back(std::move(value));
  }
  RegCloseKey(handle);
  return saved;
}

// Takes subkeys with it; an absent key counts as removed.
void RemoveKey(const std::string& key) {
  const LONG status = RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) Fail("RegDeleteTreeA " + key, static_cast<DWORD>(status));
}

void CreateKey(const std::string& key) {
  HKEY handle = nullptr;
  const LONG status =
      RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) Fail("RegCreateKeyExA " + key, static_cast<DWORD>(status));
  RegCloseKey(handle);
}

// Restores a key whole: removed, then, if it existed, recreated with its values written in the
// saved order.
void PutBack(const SavedKey& saved, const std::string& key) {
  RemoveKey(key);
  if (!saved.existed) return;
  CreateKey(key);
  for (const SavedValue& value : saved.values)
    WriteValue(key, value.name, value.type, value.data.data(), static_cast<DWORD>(value.data.size()));
}

}  // namespace

// What the fixture changes, held so the destructor can undo it.
struct TempPrefix::Saved {
  std::string folder;                   // the current folder
  std::map<std::wstring, bool> driveC;  // what C:\ held
  std::vector<SavedValue> values;       // in the order they were changed
  std::vector<std::string> drives;      // letters defined, as "X:"
  std::optional<SavedKey> shellFolders;  // the key before SetShellFolders first replaced it
  SavedKey shellFoldersAtStart;         // to check that both keys are put back
  SavedKey userShellFoldersAtStart;
};

// Saves the current folder, the listing of C: and both keys before any change, so the destructor
// compares against the untouched state. The minimal layout then adds its folders and values, and
// the test starts in C:\.
TempPrefix::TempPrefix(PrefixLayout layout) : saved_(std::make_unique<Saved>()) {
  char buffer[MAX_PATH + 1];
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  // Same length check as for GetTempPathA.
  if (length == 0 || length > sizeof buffer) Fail("GetCurrentDirectoryA", GetLastError());
  saved_->folder.assign(buffer, length);
  base_ = NewTemporaryFolder();
  saved_->driveC = ListingOf(DriveC());
  saved_->shellFoldersAtStart = ReadKey(kShellFolders);
  saved_->userShellFoldersAtStart = ReadKey(kUserShellFolders);

  if (layout == PrefixLayout::Minimal) {
    // Made after the listing, so the destructor removes them again where they were absent before.
    fs::create_directories("C:\\windows\\Start Menu\\Programs");
    fs::create_directories("C:\\windows\\desktop");
    for (const auto& folder : kMinimalFolders) {
      for (const auto& [key, type] : {std::pair{kShellFolders, REG_SZ}, std::pair{kUserShellFolders, REG_EXPAND_SZ}}) {
        // Each value is saved before its write and in order, so the destructor can undo the writes
        // in reverse.
        saved_->values.push_back(ReadValue(key, folder.name));
        WriteValue(key, folder.name, type, reinterpret_cast<const BYTE*>(folder.path),
                   static_cast<DWORD>(std::string_view(folder.path).size() + 1));
      }
    }
  }
  Enter(DriveC());
}

TempPrefix::~TempPrefix() {
  // Leaves C: and any test folder first, so none is current when removed.
  SetCurrentDirectoryA(saved_->folder.c_str());
  for (const std::string& drive : saved_->drives) DefineDosDeviceA(DDD_REMOVE_DEFINITION, drive.c_str(), nullptr);
  // The whole key comes back before single values are undone. It was saved after the minimal
  // layout's writes, and undoing the values then removes those writes too.
  if (saved_->shellFolders) PutBack(*saved_->shellFolders, kShellFolders);
  for (auto value = saved_->values.rbegin(); value != saved_->values.rend(); ++value) PutBack(*value);
  // What the test added goes, outermost first; folders it removed come back
  // (the files in them, and files it changed, do not: no test does that to
  // what was there before it).
  const std::map<std::wstring, bool> now = ListingOf(DriveC());
  fs::path removed;
  // Each new entry is removed with everything below it; entries under the last one removed are
  // skipped.
  for (const auto& [name, isFolder] : now) {
    const fs::path entry(name);
    if (saved_->driveC.contains(name) || (!removed.empty() && entry.native().starts_with(removed.native() + L"\\")))
      continue;
    RemoveWhatCanBe(DriveC() / entry);
    removed = entry;
  }
  std::error_code ignored;
  // Only folders are made again, and empty.
  for (const auto& [name, isFolder] : saved_->driveC)
    if (isFolder && !now.contains(name)) fs::create_directories(DriveC() / name, ignored);
  std::wstring left;
  // Anything left that was not there before fails the test, and so does a saved folder that is
  // missing, marked with a minus.
  for (const auto& [name, isFolder] : ListingOf(DriveC()))
    if (!saved_->driveC.contains(name)) left += L" " + name;
  for (const auto& [name, isFolder] : saved_->driveC)
    if (isFolder && !fs::is_directory(DriveC() / name, ignored)) left += L" -" + name;
  if (!left.empty()) ADD_FAILURE() << "C: was not put back as it was:" << fs::path(left).string();
  EXPECT_TRUE(ReadKey(kShellFolders) == saved_->shellFoldersAtStart) << "Shell Folders was not put back";
  EXPECT_TRUE(ReadKey(kUserShellFolders) == saved_->userShellFoldersAtStart) << "User Shell Folders was not put back";
  // The test's own temporary folder, with errors ignored.
  RemoveWhatCanBe(base_);
}

fs::path TempPrefix::DriveC() const { return "C:\\"; }

// The probe runs once per process; its answer is kept for every later call.
bool TempPrefix::DriveMappingsResolve(std::string& whyNot) {
  // Probed once: a letter mapped onto a folder that holds a file, and the file
  // looked up through the letter.
  static const std::string reason = [] {
    const fs::path probe = NewTemporaryFolder();
    WriteFile(probe / "probe.txt", "probe");
    std::string why;
    char letter[] = "P:";
    // Looks down from P: for a letter GetLogicalDrives does not report, stopping at D: whatever
    // its state; e.g. with P: and O: in use, N: is tried.
    for (; letter[0] > 'D' && GetLogicalDrives() & (1u << (letter[0] - 'A')); --letter[0]) {
    }
    if (!DefineDosDeviceA(0, letter, probe.string().c_str())) {
      why = "DefineDosDeviceA failed with error " + std::to_string(GetLastError());
    } else {
      if (GetFileAttributesA((std::string(letter) + "\\probe.txt").c_str()) == INVALID_FILE_ATTRIBUTES)
        why = "DefineDosDeviceA takes the letter, but file names are not resolved through it (so under Wine, "
              "which resolves them through the prefix's dosdevices folder)";
      // Removed again once it is defined.
      DefineDosDeviceA(DDD_REMOVE_DEFINITION, letter, nullptr);
    }
    RemoveWhole(probe);
    return why;
  }();
  whyNot = reason;
  return reason.empty();
}

bool TempPrefix::ReadOnlyRefusesCopies(std::string& whyNot) {
  // Probed once: a read-only file, and a copy onto it.
  static const std::string reason = [] {
    const fs::path probe = NewTemporaryFolder();
    WriteFile(probe / "source.txt", "new");
    WriteFile(probe / "read-only.txt", "old");
    MakeReadOnly(probe / "read-only.txt");
    std::string why;
    // Overwriting is allowed by FALSE, so only the read-only attribute can stop the copy.
    if (CopyFileA((probe / "source.txt").string().c_str(), (probe / "read-only.txt").string().c_str(), FALSE))
      why = "CopyFileA replaced a read-only file (so does Wine when it runs as root)";
    RemoveWhole(probe);
    return why;
  }();
  whyNot = reason;
  return reason.empty();
}

// Drops any earlier definition of the letter, points it at the absolute host folder and records it
// for the destructor. Returns the host folder, not the drive path.
fs::path TempPrefix::MapDrive(char letter, const fs::path& hostFolder) const {
  fs::create_directories(hostFolder);
  const std::string drive{letter, ':'};
  DefineDosDeviceA(DDD_REMOVE_DEFINITION, drive.c_str(), nullptr);
  if (!DefineDosDeviceA(0, drive.c_str(), fs::absolute(hostFolder).string().c_str()))
    Fail("DefineDosDeviceA " + drive, GetLastError());
  saved_->drives.push_back(drive);
  return hostFolder;
}

// Replaces Shell Folders whole with the given values, or leaves it absent when given none. The key
// is saved at the first call only, so the destructor restores the state before the test's first
// change. Numbers become REG_DWORD, String becomes REG_SZ and any other type REG_EXPAND_SZ.
void TempPrefix::SetShellFolders(const std::optional<std::vector<RegistryValue>>& values) const {
  if (!saved_->shellFolders) saved_->shellFolders = ReadKey(kShellFolders);
  RemoveKey(kShellFolders);
  if (!values) return;
  CreateKey(kShellFolders);
  for (const RegistryValue& value : *values) {
    if (value.type == RegistryValue::Type::Number) {
      // Copied into a DWORD to pass its four bytes.
      const DWORD number = value.number;
      WriteValue(kShellFolders, value.name, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    } else {
      WriteValue(kShellFolders, value.name, value.type == RegistryValue::Type::String ? REG_SZ : REG_EXPAND_SZ,
                 reinterpret_cast<const BYTE*>(value.text.c_str()), static_cast<DWORD>(value.text.size() + 1));
    }
  }
}

// Here the machine root is C: itself.
fs::path TempPrefix::Machine() const { return DriveC(); }

std::vector<fs::path> TempPrefix::SystemFolders() const {
  return {DriveC() / "windows" / "system32", DriveC() / "windows" / "winsxs"};
}

// Never available here, so MapShare must not be called.
bool TempPrefix::SharesMap(std::string& whyNot) {
  whyNot = "a test cannot make a network share on this machine (Wine answers \\\\server\\share from its prefix's "
           "dosdevices folder alone)";
  return false;
}

fs::path TempPrefix::MapShare(std::string_view server, std::string_view share, const fs::path&) const {
  throw std::logic_error("no share \\\\" + std::string(server) + "\\" + std::string(share) +
                         " can be made here: ask SharesMap first");
}

void TempPrefix::Enter(const fs::path& hostFolder) const {
  if (!SetCurrentDirectoryA(hostFolder.string().c_str()))
    Fail("SetCurrentDirectoryA " + hostFolder.string(), GetLastError());
}

// Throws only when the top path survives.
void RemoveWhole(const fs::path& path) {
  RemoveWhatCanBe(path);
  if (fs::exists(path)) throw std::runtime_error("cannot remove " + path.string());
}

bool RunsUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  // Wine's ntdll exports wine_get_version; that of Windows does not.
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Counts every handle the process holds, of any kind.
std::size_t OpenHandles() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) Fail("GetProcessHandleCount", GetLastError());
  return count;
}

void MakeReadOnly(const fs::path& path) {
  // Adds the flag to the attributes already set.
  const DWORD attributes = GetFileAttributesA(path.string().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !SetFileAttributesA(path.string().c_str(), attributes | FILE_ATTRIBUTE_READONLY))
    Fail("making " + path.string() + " read-only", GetLastError());
}

}  // namespace testing_support
