// Whole files written and read back, the same on both platforms.
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/TempPrefix.h"

namespace fs = std::filesystem;

namespace testing_support {

void WriteFile(const fs::path& path, std::string_view content) {
  // Missing parent folders are made first, so a test can write deep into a fresh prefix with one
  // call.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // Binary mode keeps line ends byte for byte on both platforms, and trunc drops any longer older
  // content.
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

}  // namespace testing_support
