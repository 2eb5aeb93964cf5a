// The machine one test runs on, put back as it was afterwards, with the
// process's current folder.
//
// On Linux (TempPrefix.cpp) a fresh prefix of our layer in a temporary
// folder: WINEPREFIX points at it while the test runs, and the test has a home
// of its own there too (HOME, XDG_DATA_HOME, XDG_CONFIG_HOME), so that nothing
// it publishes reaches the user's menus or desktop, and no WINEDLLOVERRIDES of
// the caller's. Minimal is the prefix the layer lays out at first use; Wine is
// one of Wine's size and shape (tests/support/WinePrefix.h).
//
// On Windows (windows/TempPrefix.cpp) the real machine, the Wine prefix the
// test program runs in (tests/support/windows/run-under-wine.sh): drive C: is
// the real C:, and Minimal lays the minimal prefix's Start Menu, desktop and
// Shell Folders out on it. Whatever the test adds to C: and the registry goes
// again at the end, for the next test in the same prefix; what it removed of
// C:'s folders comes back. A test finding C: otherwise afterwards fails.
// Root, Home, DataHome, ConfigHome and SetWindowsDirectory name our layer's
// prefix and exist on Linux only; where the machine cannot do what a test
// asks (a share, a drive letter, a read-only file refused even to root), a
// static query says so, and the test says why it does not run.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

enum class PrefixLayout { Minimal, Wine };

// A value of the registry as a test sets it.
struct RegistryValue {
  enum class Type { String, ExpandString, Number };
  std::string name;
  Type type = Type::String;
  std::string text;        // String, ExpandString
  unsigned long number = 0;  // Number
};

class TempPrefix {
 public:
  explicit TempPrefix(PrefixLayout layout = PrefixLayout::Minimal);
  ~TempPrefix();
  TempPrefix(const TempPrefix&) = delete;
  TempPrefix& operator=(const TempPrefix&) = delete;

  // The temporary folder that holds the prefix (on Linux) and any other test folders.
  const std::filesystem::path& Base() const { return base_; }
  std::filesystem::path Root() const;
  // Where C:'s root is: the prefix's drive_c, or C:\ itself on Windows.
  std::filesystem::path DriveC() const;
  // The test's home folder and its XDG data and configuration folders.
  std::filesystem::path Home() const;
  std::filesystem::path DataHome() const;
  std::filesystem::path ConfigHome() const;

  // Maps a drive letter onto a host folder (created when missing) and returns
  // it. On Windows with DefineDosDeviceA, which Wine takes but does not
  // resolve file names through: DriveMappingsResolve then says so.
  std::filesystem::path MapDrive(char letter, const std::filesystem::path& hostFolder) const;
  // Whether files are reached through a letter MapDrive maps; where not, the
  // reason.
  static bool DriveMappingsResolve(std::string& whyNot);
  // Whether MapShare can make a share; where not, the reason.
  static bool SharesMap(std::string& whyNot);
  // Whether CopyFileA refuses to replace a read-only file, as Windows and our
  // layer do; where not, the reason (Wine, run as root, replaces it).
  static bool ReadOnlyRefusesCopies(std::string& whyNot);
  // Maps \\server\share onto a host folder (created when missing) and returns it.
  std::filesystem::path MapShare(std::string_view server, std::string_view share,
                                 const std::filesystem::path& hostFolder) const;
  // Writes system.reg with the SystemRoot value (the Windows directory).
  void SetWindowsDirectory(std::string_view windowsDirectory) const;
  // The current user's Shell Folders key holds just these values for the
  // rest of the test, or is not there at all for nullopt. On Linux the user
  // hive holds nothing else.
  void SetShellFolders(const std::optional<std::vector<RegistryValue>>& values) const;
  // The folder below which whatever the test makes lands: Base() on Linux,
  // C:\ on Windows.
  std::filesystem::path Machine() const;
  // The folders below Machine() that hold the system's own libraries, which
  // no test touches and a snapshot of the machine leaves out.
  std::vector<std::filesystem::path> SystemFolders() const;
  // Makes a host folder the process's current folder.
  void Enter(const std::filesystem::path& hostFolder) const;

 private:
  struct Saved;  // what the platform's part puts back at the end
  std::filesystem::path base_;
  std::unique_ptr<Saved> saved_;
};

// Writes a file with the given content, creating its folders.
void WriteFile(const std::filesystem::path& path, std::string_view content);
std::string ReadFile(const std::filesystem::path& path);
// Makes a file read-only: removes every write bit on Linux, the host form of
// the read-only attribute; sets the attribute on Windows.
void MakeReadOnly(const std::filesystem::path& path);

// Removes a file, or a folder with everything in it, read-only entries too.
void RemoveWhole(const std::filesystem::path& path);

// Whether the system under the test is Wine, whose messages and some codes
// differ from Windows' (and so from our layer's, which follows Windows).
bool RunsUnderWine();

// How many files and other objects the process holds open: its descriptors
// on Linux, its handles on Windows.
std::size_t OpenHandles();

// The user a test hands files to, as another user's: nobody's uid.
inline constexpr unsigned kOtherUser = 65534;
// Hands a file, or a folder and everything in it, to kOtherUser; false, with the reason,
// where this process may not (only root may, and not inside a user namespace).
bool GiveToAnotherUser(const std::filesystem::path& folder, std::string& whyNot);
// A folder another user owns: candidate handed to kOtherUser where this
// process may, else the root folder where it is not this process's (a
// normal user's, or a user namespace's). Nothing, with the reason, where
// neither is: as root inside a user namespace of its own.
std::optional<std::filesystem::path> FolderOfAnotherUser(const std::filesystem::path& candidate,
                                                         std::string& whyNot);
// A file's owner as messages name a user: "name (uid N)", "uid N" where the
// password database has no name for it.
std::string OwnerNameOf(const std::filesystem::path& path);

}  // namespace testing_support
