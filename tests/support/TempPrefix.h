// A fresh prefix in a temporary folder for one test: WINEPREFIX points at it
// while the test runs, and the process's folder is restored afterwards. The
// test has a home of its own there too (HOME, XDG_DATA_HOME, XDG_CONFIG_HOME),
// so that nothing it publishes reaches the user's menus or desktop, and no
// WINEDLLOVERRIDES of the caller's.
// Minimal is the prefix the layer lays out at first use; Wine is one of
// Wine's size and shape (tests/support/WinePrefix.h).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ScopedVariable.h"

namespace testing_support {

enum class PrefixLayout { Minimal, Wine };

class TempPrefix {
 public:
  explicit TempPrefix(PrefixLayout layout = PrefixLayout::Minimal);
  ~TempPrefix();
  TempPrefix(const TempPrefix&) = delete;
  TempPrefix& operator=(const TempPrefix&) = delete;

  // The temporary folder that holds the prefix and any other test folders.
  const std::filesystem::path& Base() const { return base_; }
  std::filesystem::path Root() const { return base_ / "prefix"; }
  std::filesystem::path DriveC() const { return Root() / "drive_c"; }
  // The test's home folder and its XDG data and configuration folders.
  std::filesystem::path Home() const { return base_ / "home"; }
  std::filesystem::path DataHome() const { return Home() / ".local/share"; }
  std::filesystem::path ConfigHome() const { return Home() / ".config"; }

  // Maps a drive letter onto a host folder (created when missing) and returns it.
  std::filesystem::path MapDrive(char letter, const std::filesystem::path& hostFolder) const;
  // Maps \\server\share onto a host folder (created when missing) and returns it.
  std::filesystem::path MapShare(std::string_view server, std::string_view share,
                                 const std::filesystem::path& hostFolder) const;
  // Writes system.reg with the SystemRoot value (the Windows directory).
  void SetWindowsDirectory(std::string_view windowsDirectory) const;
  // Makes a host folder the process's current folder.
  void Enter(const std::filesystem::path& hostFolder) const;

 private:
  std::filesystem::path base_;
  std::filesystem::path savedFolder_;
  std::string savedPrefix_;
  bool hadPrefix_ = false;
  std::vector<std::unique_ptr<ScopedVariable>> homeVariables_;
};

// Writes a file with the given content, creating its folders.
void WriteFile(const std::filesystem::path& path, std::string_view content);
std::string ReadFile(const std::filesystem::path& path);
// Removes every write bit, the host form of the read-only attribute.
void MakeReadOnly(const std::filesystem::path& path);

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
