/*
 * Builds a throwaway prefix and home under a mkdtemp folder, points the process's environment and
 * current folder at them, and puts everything back in the destructor; it also gives tests
 * host-side helpers for drives, shares, registry files, ownership and read-only files. The
 * constructor sets WINEPREFIX and the home variables before win32::Prefix::Current() lays the
 * prefix out, and enters drive_c last. Saved holds what the destructor restores, and dropping the
 * ScopedVariable guards restores each variable.
 */
#include "tests/support/TempPrefix.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

#include "platform/base/codepage.h"
#include "platform/win32/prefix.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/WinePrefix.h"

namespace fs = std::filesystem;

namespace testing_support {

// hadPrefix tells an unset WINEPREFIX from an empty one, so the destructor can unset it instead of
// leaving it empty.
struct TempPrefix::Saved {
  fs::path folder;
  std::string prefix;
  bool hadPrefix = false;
  std::vector<std::unique_ptr<ScopedVariable>> homeVariables;
};

TempPrefix::TempPrefix(PrefixLayout layout) : saved_(std::make_unique<Saved>()) {
  // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the path of the folder it
  // created.
  std::string pattern = (fs::temp_directory_path() / "kestu-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  base_ = pattern;
  saved_->folder = fs::current_path();
  if (const char* prefix = std::getenv("WINEPREFIX")) {
    saved_->hadPrefix = true;
    saved_->prefix = prefix;
  }
  ::setenv("WINEPREFIX", Root().c_str(), 1);
  fs::create_directories(Home());
  for (const auto& [name, value] : {std::pair{"HOME", Home()}, std::pair{"XDG_DATA_HOME", DataHome()},
                                    std::pair{"XDG_CONFIG_HOME", ConfigHome()}})
    saved_->homeVariables.push_back(std::make_unique<ScopedVariable>(name, value.c_str()));
  saved_->homeVariables.push_back(std::make_unique<ScopedVariable>("WINEDLLOVERRIDES", nullptr));
  if (layout == PrefixLayout::Wine) MakeWinePrefix(Root());
  win32::Prefix::Current();  // lays a minimal prefix out where there is none
  Enter(DriveC());
}

TempPrefix::~TempPrefix() {
  std::error_code ignored;
  // Every step takes an error_code, so cleanup carries on past a missing or half-made folder.
  fs::current_path(saved_->folder, ignored);
  if (saved_->hadPrefix)
    ::setenv("WINEPREFIX", saved_->prefix.c_str(), 1);
  else
    ::unsetenv("WINEPREFIX");
  // put back in the reverse order
  while (!saved_->homeVariables.empty()) saved_->homeVariables.pop_back();
  // Read-only entries would stop the removal of their folder's contents for a non-root user.
  for (auto it = fs::recursive_directory_iterator(base_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // Links are skipped because permissions would follow them to their targets, possibly outside
    // the folder.
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  fs::remove_all(base_, ignored);
}

fs::path TempPrefix::Root() const { return base_ / "prefix"; }
fs::path TempPrefix::DriveC() const { return Root() / "drive_c"; }
fs::path TempPrefix::Home() const { return base_ / "home"; }
fs::path TempPrefix::DataHome() const { return Home() / ".local/share"; }
fs::path TempPrefix::ConfigHome() const { return Home() / ".config"; }

// The layer resolves every letter through the prefix's dosdevices folder.
bool TempPrefix::DriveMappingsResolve(std::string& /*whyNot*/) { return true; }

// The layer refuses a read-only file to everyone, root too.
bool TempPrefix::ReadOnlyRefusesCopies(std::string& /*whyNot*/) { return true; }

fs::path TempPrefix::MapDrive(char letter, const fs::path& hostFolder) const {
  fs::create_directories(hostFolder);
  // Letters become lower-case names with a colon: D maps to dosdevices/d:. Any earlier link is
  // removed first, so mapping a letter again replaces it.
  const fs::path link = Root() / "dosdevices" / (std::string(1, win32::AnsiToLower(letter)) + ":");
  std::error_code ignored;
  fs::remove(link, ignored);
  // The target is made absolute, since a relative one would resolve against the dosdevices folder.
  fs::create_symlink(fs::absolute(hostFolder), link);
  return hostFolder;
}

fs::path TempPrefix::MapShare(std::string_view server, std::string_view share,
                              const fs::path& hostFolder) const {
  fs::create_directories(hostFolder);
  const fs::path serverFolder = Root() / "dosdevices" / "unc" / server;
  fs::create_directories(serverFolder);
  // No earlier link is removed here, so mapping the same share twice makes create_symlink throw.
  fs::create_symlink(fs::absolute(hostFolder), serverFolder / share);
  return hostFolder;
}

void TempPrefix::SetWindowsDirectory(std::string_view windowsDirectory) const {
  std::string escaped;
  for (char c : windowsDirectory) {
    // Backslashes and quotes are escaped for the REGEDIT4 string: C:\Windows is written as
    // C:\\Windows.
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  WriteFile(Root() / "system.reg",
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion]\n"
            "\"SystemRoot\"=\"" + escaped + "\"\n");
}

void TempPrefix::SetShellFolders(const std::optional<std::vector<RegistryValue>>& values) const {
  std::string hive = "WINE REGISTRY Version 2\n\n";
  const auto quoted = [](const std::string& text) {
    std::string escaped = "\"";
    for (char c : text) {
      if (c == '\\' || c == '"') escaped += '\\';
      escaped += c;
    }
    return escaped + "\"";
  };
  if (values) {
    // Key paths in this format have every backslash doubled.
    hive += "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 0\n";
    for (const RegistryValue& value : *values) {
      hive += quoted(value.name) + "=";
      switch (value.type) {
        case RegistryValue::Type::String: hive += quoted(value.text); break;
        // ExpandString takes the str(2): prefix; Number becomes dword: and eight hex digits, so 26
        // is written as dword:0000001a.
        case RegistryValue::Type::ExpandString: hive += "str(2):" + quoted(value.text); break;
        case RegistryValue::Type::Number: {
          char number[16];
          std::snprintf(number, sizeof number, "dword:%08lx", value.number);
          hive += number;
          break;
        }
      }
      hive += "\n";
    }
  }
  // user.reg is rewritten whole, so with nullopt it holds only the header and the key is absent.
  WriteFile(Root() / "user.reg", hive);
}

fs::path TempPrefix::Machine() const { return base_; }

// The layer's prefix holds no system libraries.
std::vector<fs::path> TempPrefix::SystemFolders() const { return {}; }

// Every server's shares are folders of the prefix's dosdevices/unc.
bool TempPrefix::SharesMap(std::string& /*whyNot*/) { return true; }

void TempPrefix::Enter(const fs::path& hostFolder) const { fs::current_path(hostFolder); }

bool GiveToAnotherUser(const fs::path& folder, std::string& whyNot) {
  if (::geteuid() != 0) {
    whyNot = "needs root, to hand files to another user";
    return false;
  }
  // lchown changes a link itself and not its target, so handing a tree over stays inside it.
  if (::lchown(folder.c_str(), kOtherUser, kOtherUser) != 0) {
    whyNot = "this process cannot hand files to uid " + std::to_string(kOtherUser) + " (a user namespace?)";
    return false;
  }
  if (!fs::is_directory(fs::symlink_status(folder))) return true;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Once the top entry has changed owner, a later failure is unexpected and throws.
    if (::lchown(entry.path().c_str(), kOtherUser, kOtherUser) != 0)
      throw std::runtime_error("cannot hand " + entry.path().string() + " to another user");
  }
  return true;
}

std::optional<fs::path> FolderOfAnotherUser(const fs::path& candidate, std::string& whyNot) {
  if (GiveToAnotherUser(candidate, whyNot)) return candidate;
  struct stat root {};
  // Falls back to / when its owner differs from the effective uid.
  if (::stat("/", &root) == 0 && root.st_uid != ::geteuid()) return fs::path("/");
  // The reason from GiveToAnotherUser is kept, with this appended.
  whyNot += "; and the root folder is this process's own";
  return std::nullopt;
}

std::string OwnerNameOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) throw std::runtime_error("cannot read the owner of " + path.string());
  const std::string number = "uid " + std::to_string(status.st_uid);
  const struct passwd* user = ::getpwuid(status.st_uid);
  // For a uid the database names, such as 0 named root, this gives "root (uid 0)".
  return user != nullptr ? std::string(user->pw_name) + " (" + number + ")" : number;
}

void RemoveWhole(const fs::path& path) { fs::remove_all(path); }

bool RunsUnderWine() { return false; }

std::size_t OpenHandles() {
  // Counts the entries of /proc/self/fd; the listing's own open descriptor is among them.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

void MakeReadOnly(const fs::path& path) {
  // Only the write bits go; read and execute bits stay as they were.
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

}  // namespace testing_support
