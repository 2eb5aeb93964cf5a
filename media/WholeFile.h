// How the medium's build-time tools write their output: whole under its name
// or not there (written beside it, then renamed), never half a file that a
// later build would take as done.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace media {

// False, with the reason on standard error under the tool's name, where the
// file could not be written.
inline bool WriteWholeFile(const std::filesystem::path& output, const std::string& bytes, const char* tool) {
  const std::filesystem::path partial = output.string() + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      std::fprintf(stderr, "%s: cannot write %s\n", tool, partial.string().c_str());
      return false;
    }
  }
  std::error_code renamed;
  std::filesystem::rename(partial, output, renamed);
  if (renamed) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, output.string().c_str(), renamed.message().c_str());
    return false;
  }
  return true;
}

}  // namespace media
