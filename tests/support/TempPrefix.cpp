#include "tests/support/TempPrefix.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/base/codepage.h"
#include "platform/win32/prefix.h"
#include "tests/support/WinePrefix.h"

namespace fs = std::filesystem;

namespace testing_support {

TempPrefix::TempPrefix(PrefixLayout layout) {
  std::string pattern = (fs::temp_directory_path() / "kestu-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  base_ = pattern;
  savedFolder_ = fs::current_path();
  if (const char* prefix = std::getenv("WINEPREFIX")) {
    hadPrefix_ = true;
    savedPrefix_ = prefix;
  }
  ::setenv("WINEPREFIX", Root().c_str(), 1);
  fs::create_directories(Home());
  for (const auto& [name, value] : {std::pair{"HOME", Home()}, std::pair{"XDG_DATA_HOME", DataHome()},
                                    std::pair{"XDG_CONFIG_HOME", ConfigHome()}})
    homeVariables_.push_back(std::make_unique<ScopedVariable>(name, value.c_str()));
  homeVariables_.push_back(std::make_unique<ScopedVariable>("WINEDLLOVERRIDES", nullptr));
  if (layout == PrefixLayout::Wine) MakeWinePrefix(Root());
  win32::Prefix::Current();  // lays a minimal prefix out where there is none
  Enter(DriveC());
}

TempPrefix::~TempPrefix() {
  std::error_code ignored;
  fs::current_path(savedFolder_, ignored);
  if (hadPrefix_)
    ::setenv("WINEPREFIX", savedPrefix_.c_str(), 1);
  else
    ::unsetenv("WINEPREFIX");
  while (!homeVariables_.empty()) homeVariables_.pop_back();  // put back in the reverse order
  // Read-only entries would stop the removal of their folder's contents for a non-root user.
  for (auto it = fs::recursive_directory_iterator(base_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (!it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  fs::remove_all(base_, ignored);
}

fs::path TempPrefix::MapDrive(char letter, const fs::path& hostFolder) const {
  fs::create_directories(hostFolder);
  const fs::path link = Root() / "dosdevices" / (std::string(1, win32::AnsiToLower(letter)) + ":");
  std::error_code ignored;
  fs::remove(link, ignored);
  fs::create_symlink(fs::absolute(hostFolder), link);
  return hostFolder;
}

fs::path TempPrefix::MapShare(std::string_view server, std::string_view share,
                              const fs::path& hostFolder) const {
  fs::create_directories(hostFolder);
  const fs::path serverFolder = Root() / "dosdevices" / "unc" / server;
  fs::create_directories(serverFolder);
  fs::create_symlink(fs::absolute(hostFolder), serverFolder / share);
  return hostFolder;
}

void TempPrefix::SetWindowsDirectory(std::string_view windowsDirectory) const {
  std::string escaped;
  for (char c : windowsDirectory) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  WriteFile(Root() / "system.reg",
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion]\n"
            "\"SystemRoot\"=\"" + escaped + "\"\n");
}

void TempPrefix::Enter(const fs::path& hostFolder) const { fs::current_path(hostFolder); }

void WriteFile(const fs::path& path, std::string_view content) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool GiveToAnotherUser(const fs::path& folder, std::string& whyNot) {
  if (::geteuid() != 0) {
    whyNot = "needs root, to hand files to another user";
    return false;
  }
  if (::lchown(folder.c_str(), kOtherUser, kOtherUser) != 0) {
    whyNot = "this process cannot hand files to uid " + std::to_string(kOtherUser) + " (a user namespace?)";
    return false;
  }
  if (!fs::is_directory(fs::symlink_status(folder))) return true;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (::lchown(entry.path().c_str(), kOtherUser, kOtherUser) != 0)
      throw std::runtime_error("cannot hand " + entry.path().string() + " to another user");
  }
  return true;
}

std::optional<fs::path> FolderOfAnotherUser(const fs::path& candidate, std::string& whyNot) {
  if (GiveToAnotherUser(candidate, whyNot)) return candidate;
  struct stat root {};
  if (::stat("/", &root) == 0 && root.st_uid != ::geteuid()) return fs::path("/");
  whyNot += "; and the root folder is this process's own";
  return std::nullopt;
}

std::string OwnerNameOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) throw std::runtime_error("cannot read the owner of " + path.string());
  const std::string number = "uid " + std::to_string(status.st_uid);
  const struct passwd* user = ::getpwuid(status.st_uid);
  return user != nullptr ? std::string(user->pw_name) + " (" + number + ")" : number;
}

void MakeReadOnly(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

}  // namespace testing_support
