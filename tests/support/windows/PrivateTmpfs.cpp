// Windows has no tmpfs that one test may mount and fill: a full disk, or a
// medium that cannot be written, is not made there.
#include "tests/support/PrivateTmpfs.h"

#include <stdexcept>

namespace testing_support {

namespace {

constexpr const char* kWhyNot = "Windows has no private tmpfs for a test to fill or make read-only";

}  // namespace

bool EnterPrivateMountNamespace(std::string& whyNot) {
  whyNot = kWhyNot;
  return false;
}

PrivateTmpfs::PrivateTmpfs(const std::filesystem::path& folder, std::size_t /*bytes*/)
    : folder_(folder), whyNot_(kWhyNot) {}

PrivateTmpfs::~PrivateTmpfs() = default;

void PrivateTmpfs::Fill(const std::filesystem::path& /*filler*/) const { throw std::logic_error(kWhyNot); }

bool PrivateTmpfs::Remount(Access /*access*/) const { return false; }

}  // namespace testing_support
