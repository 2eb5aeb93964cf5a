// The window's texts for the C++ tests, read from tests/support/window-texts.sh,
// the one statement of them that the end-to-end cases and the CI scripts
// source too: a changed text is one edit there.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace testing_support {

using WindowTextTable = std::map<std::string, std::string, std::less<>>;

// The texts of a file in window-texts.sh's form, read as bash reads it: each
// line that starts with NAME= assigns NAME what follows, a run of
// single-quoted pieces (taken as they stand) and backslash-escaped characters
// (so bash's '\'' gives a quote), up to a blank or a comment. Lines that are
// no such assignment (comments, blank lines, the shell function) are passed
// over. An assignment in any other form throws std::runtime_error naming its
// line, rather than be read otherwise than bash would.
WindowTextTable ParseWindowTexts(std::string_view source);

// Text `name` of the table with each {} replaced by the next fill, in order.
// Throws std::runtime_error naming the text where the table has no such name
// or where the fills and the {} do not pair one for one.
std::string FillWindowText(const WindowTextTable& table, std::string_view name,
                           std::span<const std::string_view> fills);

// tests/support/window-texts.sh in the source tree.
std::filesystem::path WindowTextsFile();

// The file's texts, read once; throws std::runtime_error where it cannot be read.
const WindowTextTable& WindowTexts();

// Text `name` of window-texts.sh with its {} filled in order, as the scripts'
// window_text prints it:
//   WindowText("TRANSFER_CAPTION", installDir)
//   WindowText("NOT_CREATED_MESSAGE", installDir, reason)
template <class... Fills>
std::string WindowText(std::string_view name, const Fills&... fills) {
  const std::array<std::string_view, sizeof...(Fills)> list{std::string_view(fills)...};
  return FillWindowText(WindowTexts(), name, list);
}

}  // namespace testing_support
