// The system's text for an error code, as FormatMessageA words it: Windows'
// words, which our layer keeps, or Wine's own where the test runs under Wine.
#pragma once

#include <stdexcept>
#include <string>

#include "tests/support/TempPrefix.h"

namespace testing_support {

struct SystemMessageRow {
  unsigned long code;
  const char* windows;
  const char* wine;
};

inline constexpr SystemMessageRow kSystemMessages[] = {
    {2, "The system cannot find the file specified.", "File not found."},
    {3, "The system cannot find the path specified.", "Path not found."},
    {5, "Access is denied.", "Access denied."},
    {123, "The filename, directory name, or volume label syntax is incorrect.", "Invalid name."},
    {206, "The filename or extension is too long.", "File name is too long."},
};

inline std::string SystemText(unsigned long code) {
  for (const auto& row : kSystemMessages)
    if (row.code == code) return RunsUnderWine() ? row.wine : row.windows;
  throw std::invalid_argument("no system text for code " + std::to_string(code));
}

}  // namespace testing_support
