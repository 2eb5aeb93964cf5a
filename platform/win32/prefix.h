// The machine the Windows personality runs on: a host folder laid out like a
// Wine prefix (dosdevices links for the drives, drive_c, the registry hives).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace win32 {

// Where a host path lies in the machine: the drive whose root holds it and
// the host entries below that root.
struct HostLocation {
  char drive = 'z';
  std::filesystem::path belowRoot;
};

// The user's home folder: HOME where it is a full path, else the one the
// password database gives, as Wine takes it. Empty where neither names one.
std::filesystem::path HomeFolder();

// Who owns what the process would write below a host folder: the folder
// itself, or where it does not exist yet, the nearest folder on its way
// that does. Ours where that folder is the process's user's, or the
// superuser's and sticky (as /tmp is), where whatever is made stays its
// maker's. A process run by root must not make root's files in a person's home.
struct FolderOwner {
  bool ours = false;
  uid_t owner = 0;
  std::filesystem::path folder;  // the folder whose owner it is; empty where none could be read
};
FolderOwner OwnerOnTheWay(const std::filesystem::path& folder);

// Why nothing is to be published to the home folder's menus and desktop: it,
// or the nearest folder on its way, is another user's (root run with a
// person's HOME, as sudo -E does), in ANSI. Empty where it is the process's
// user's, or no home folder is known.
std::string HomeRefusal();

// A user by name and number as the password database has them, "name (uid N)",
// in ANSI; "uid N" where it has no name.
std::string UserName(uid_t uid);

class Prefix {
 public:
  // The prefix that WINEPREFIX names (default ~/.wine), created at first use.
  // Changing WINEPREFIX between calls switches to the other prefix.
  static const Prefix& Current();
  // The folder WINEPREFIX names, else .wine in the home folder: HOME, else the
  // one the password database gives, as Wine takes it. Empty where no home
  // folder is known. Lays nothing out.
  static std::filesystem::path ChosenRoot();

  // Opens the prefix at root, laying out a minimal one where it has no user
  // hive yet; the hive is written only once the rest is laid out. An empty or
  // relative root, one another user owns, or a new one whose nearest folder
  // on the way is another user's (OwnerOnTheWay), gives no prefix: no drives,
  // no hives, nothing written.
  explicit Prefix(std::filesystem::path root);

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path DosDevices() const { return InPrefix("dosdevices"); }
  std::filesystem::path UserHive() const { return InPrefix("user.reg"); }
  std::filesystem::path SystemHive() const { return InPrefix("system.reg"); }
  // Why no prefix could be laid out or used (a folder another user owns), or
  // what of it is missing, naming its folder and the reason, in ANSI; empty
  // where it was laid out, or was there already.
  const std::string& CreationFailure() const { return creationFailure_; }

  // Host folder that is the root of a drive; nothing for an unmapped letter.
  std::optional<std::filesystem::path> DriveRoot(char letter) const;
  // Host folder of \\server\share; nothing where it is not mapped.
  std::optional<std::filesystem::path> ShareRoot(std::string_view server,
                                                 std::string_view share) const;
  // The drive whose root is the longest prefix of a host path (Z: where
  // nothing closer matches), and the rest of the path below it.
  HostLocation Locate(const std::filesystem::path& hostPath) const;
  // Windows form of a host path: its location, with backslashes. ANSI text;
  // a name with no faithful ANSI form holds a '?' (WindowsNameOfHostEntry).
  std::string HostToWindows(const std::filesystem::path& hostPath) const;

  // The Windows directory: SystemRoot from system.reg, else C:\windows.
  std::string WindowsDirectory() const;

 private:
  void CreateMinimal();
  void Failed(const std::filesystem::path& folder, const std::string& reason);
  // Where there is no prefix, nothing is looked up in the current folder instead.
  std::filesystem::path InPrefix(const char* name) const {
    return root_.empty() ? std::filesystem::path() : root_ / name;
  }
  std::filesystem::path root_;
  std::string creationFailure_;
};

}  // namespace win32
