/*
 * Walks a folder recursively into a sorted map from relative path to a description of each entry,
 * and picks the names of the layer's temporaries out of such a map. SnapshotOfTheMachine applies
 * SnapshotOf to the fixture's Machine() and skips its SystemFolders().
 */
#include "tests/support/DiskSnapshot.h"

#include <algorithm>
#include <vector>

#include "tests/support/TempPrefix.h"

namespace fs = std::filesystem;

namespace testing_support {

DiskSnapshot SnapshotOf(const fs::path& folder, const std::vector<fs::path>& leftOut) {
  DiskSnapshot snapshot;
  std::error_code error;
  // An error opening or advancing the walk ends it quietly with what was read so far; a missing
  // folder gives an empty snapshot.
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (std::find(leftOut.begin(), leftOut.end(), it->path()) != leftOut.end()) {
      // A left-out path must equal the iterator's path exactly, and its subtree is not entered.
      it.disable_recursion_pending();
      continue;
    }
    const std::string name = it->path().lexically_relative(folder).string();
    // Links are tested first; the iterator does not follow them, so a link to a folder is recorded
    // as a link and not descended into.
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

DiskSnapshot SnapshotOfTheMachine(const TempPrefix& prefix) {
  return SnapshotOf(prefix.Machine(), prefix.SystemFolders());
}

std::vector<std::string> TemporariesIn(const DiskSnapshot& snapshot) {
  std::vector<std::string> temporaries;
  for (const auto& [name, content] : snapshot) {
    const std::string last = fs::path(name).filename().string();
    // Only the last component is tested, so a folder with such a name counts as well as a file.
    if (last.starts_with(".kestu-copy-") || last.starts_with(".kestu-write-")) temporaries.push_back(name);
  }
  return temporaries;
}

}  // namespace testing_support
