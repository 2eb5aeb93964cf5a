// Owners and modes, which only the Linux side has.
#include <sys/stat.h>

#include <cstdio>

#include "tests/support/DiskSnapshot.h"

namespace fs = std::filesystem;

namespace testing_support {

// Maps the folder, as ".", and each entry below it, by relative path, to its numeric owner, group
// and mode.
OwnerSnapshot OwnersOf(const fs::path& folder) {
  OwnerSnapshot owners;
  const auto add = [&owners](const std::string& name, const fs::path& path) {
    struct stat status {};
    // lstat reads a symbolic link itself; an entry it cannot read is left out.
    if (::lstat(path.c_str(), &status) != 0) return;
    char text[64];
    // Octal mode with its type bits, e.g. 100644 for a plain file.
    std::snprintf(text, sizeof text, "uid %u gid %u mode %o", static_cast<unsigned>(status.st_uid),
                  static_cast<unsigned>(status.st_gid), static_cast<unsigned>(status.st_mode));
    owners[name] = text;
  };
  add(".", folder);
  std::error_code error;
  // The walk ends at its first error, keeping what it listed.
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    add(it->path().lexically_relative(folder).string(), it->path());
  return owners;
}

}  // namespace testing_support
