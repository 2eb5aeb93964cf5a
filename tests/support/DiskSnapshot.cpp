#include "tests/support/DiskSnapshot.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "tests/support/TempPrefix.h"

namespace fs = std::filesystem;

namespace testing_support {

DiskSnapshot SnapshotOf(const fs::path& folder) {
  DiskSnapshot snapshot;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const std::string name = it->path().lexically_relative(folder).string();
    if (it->is_symlink()) {
      snapshot[name] = "link to " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      snapshot[name] = "folder";
    } else {
      snapshot[name] = "file " + ReadFile(it->path());
    }
  }
  return snapshot;
}

OwnerSnapshot OwnersOf(const fs::path& folder) {
  OwnerSnapshot owners;
  const auto add = [&owners](const std::string& name, const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return;
    char text[64];
    std::snprintf(text, sizeof text, "uid %u gid %u mode %o", static_cast<unsigned>(status.st_uid),
                  static_cast<unsigned>(status.st_gid), static_cast<unsigned>(status.st_mode));
    owners[name] = text;
  };
  add(".", folder);
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    add(it->path().lexically_relative(folder).string(), it->path());
  return owners;
}

std::vector<std::string> TemporariesIn(const DiskSnapshot& snapshot) {
  std::vector<std::string> temporaries;
  for (const auto& [name, content] : snapshot) {
    const std::string last = fs::path(name).filename().string();
    if (last.starts_with(".kestu-copy-") || last.starts_with(".kestu-write-")) temporaries.push_back(name);
  }
  return temporaries;
}

}  // namespace testing_support
