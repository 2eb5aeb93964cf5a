// The reader of tests/support/window-texts.sh, held against bash, which the
// scripts read the same file with.
#include "tests/support/WindowTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/ScopedVariable.h"
#include "tests/support/TempPrefix.h"

namespace testing_installer {
namespace {

namespace fs = std::filesystem;
using testing_support::FillWindowText;
using testing_support::ParseWindowTexts;
using testing_support::WindowTextTable;

// A small table in the file's form: a fill, two fills, a backslash, a quote
// in bash's '\'' form, a trailing blank, a comment after the text, and a
// shell function whose lines are no texts.
constexpr const char* kSmallTable =
    "# a comment, NOT_A_TEXT='x'\n"
    "PLAIN='Enter the path.'\n"
    "\n"
    "ONE_FILL='Copying to [{}]'\n"
    "TWO_FILLS='Directory {} could not be created. {}'\n"
    "BACKSLASH='such as C:\\Kestu.'\n"
    "QUOTE='the user'\\''s calendar'\n"
    "TRAILING_BLANK='Installation ' # the title keeps its blank\n"
    "EMPTY=\n"
    "shown() {\n"
    "  local text=${!1}\n"
    "}\n";

// What bash prints for `window_text name fills...` after sourcing `table`
// together with the real file's window_text, its closing newline dropped.
// The values reach bash through the environment, never through its command line.
std::string BashWindowText(const fs::path& table, const std::string& name, const std::vector<std::string>& fills) {
  // Fills reach bash through these environment variables, in order, so at most three fills can be
  // passed; a fourth would have no variable to carry it.
  static const char* const kFillVariables[] = {"WINDOW_TEXT_FILL_1", "WINDOW_TEXT_FILL_2", "WINDOW_TEXT_FILL_3"};
  if (fills.size() > std::size(kFillVariables)) throw std::logic_error("too many fills for BashWindowText");
  // A deque never moves its elements when one is added at the end, so each ScopedVariable stays
  // where it was built. All of them are held until this function returns, which is after bash has
  // run and exited.
  std::deque<testing_support::ScopedVariable> variables;
  variables.emplace_back("WINDOW_TEXTS_FILE", testing_support::WindowTextsFile().c_str());
  variables.emplace_back("WINDOW_TEXT_TABLE", table.c_str());
  variables.emplace_back("WINDOW_TEXT_NAME", name.c_str());
  // popen hands the command to /bin/sh -c. The single quotes keep the $ references unexpanded
  // until bash itself runs, and the values never appear in the command text. A fill such as "100%
  // 'sure' {}" therefore cannot break the quoting.
  std::string command =
      "bash --noprofile --norc -c '. \"$WINDOW_TEXTS_FILE\" && . \"$WINDOW_TEXT_TABLE\" && "
      "window_text \"$WINDOW_TEXT_NAME\"";
  // Fill i becomes the argument "$WINDOW_TEXT_FILL_i". For example, two fills make the call
  // window_text "$WINDOW_TEXT_NAME" "$WINDOW_TEXT_FILL_1" "$WINDOW_TEXT_FILL_2".
  for (std::size_t i = 0; i < fills.size(); ++i) {
    variables.emplace_back(kFillVariables[i], fills[i].c_str());
    command += std::string(" \"$") + kFillVariables[i] + "\"";
  }
  command += "'";
  // The "e" mode asks glibc to open the pipe close-on-exec. The pclose deleter closes the pipe if
  // a throw leaves the function early.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "re"), ::pclose);
  if (!pipe) throw std::runtime_error("cannot run bash");
  std::string output;
  char buffer[4096];
  while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, read);
  // release hands the stream over so the deleter does not close it a second time. A non-zero wait
  // status from pclose means bash failed, and what bash printed goes into the message.
  if (::pclose(pipe.release()) != 0) throw std::runtime_error("bash failed for " + name + ": " + output);
  // window_text must end its line with a newline. Exactly one newline is dropped, so an empty text
  // comes back as "" and the blank at the end of "Installation " is kept.
  if (output.empty() || output.back() != '\n') throw std::runtime_error("no line from bash for " + name);
  output.pop_back();
  return output;
}

class WindowTextsTest : public ::testing::Test {
 protected:
  // Every call writes to the same texts.sh under the prefix's base, replacing the earlier table,
  // and returns the path for bash to source.
  fs::path WriteTable(const std::string& text) const {
    const fs::path table = prefix_.Base() / "texts.sh";
    testing_support::WriteFile(table, text);
    return table;
  }

  testing_support::TempPrefix prefix_;
};

TEST_F(WindowTextsTest, ReadsAndFillsASmallTableAsBashDoes) {
  const fs::path table = WriteTable(kSmallTable);
  // The C++ reader parses the same string that was written to the file, so both readers see
  // identical text.
  const WindowTextTable texts = ParseWindowTexts(kSmallTable);
  struct Row {
    const char* name;
    const char* text;
    std::vector<std::string> fills;
    std::string expected;
  } rows[] = {
      {"a plain text", "PLAIN", {}, "Enter the path."},
      {"one fill", "ONE_FILL", {"C:\\Kestu"}, "Copying to [C:\\Kestu]"},
      {"two fills, in order", "TWO_FILLS", {"C:\\missing\\Kestu", "The system cannot find the path specified."},
       "Directory C:\\missing\\Kestu could not be created. The system cannot find the path specified."},
      {"a fill holding {}, a per cent sign and a quote is not filled in again", "TWO_FILLS",
       {"C:\\{}", "100% 'sure' {}"}, "Directory C:\\{} could not be created. 100% 'sure' {}"},
      {"a backslash in the text stays", "BACKSLASH", {}, "such as C:\\Kestu."},
      {"a quote in bash's form", "QUOTE", {}, "the user's calendar"},
      {"a trailing blank stays, the comment after the text goes", "TRAILING_BLANK", {}, "Installation "},
      {"an empty text", "EMPTY", {}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The views point into row.fills, which outlives the call.
    const std::vector<std::string_view> fills(row.fills.begin(), row.fills.end());
    // Both readers must give the same expected text, so any case where they disagree fails one of
    // the two checks.
    EXPECT_EQ(FillWindowText(texts, row.text, fills), row.expected);
    EXPECT_EQ(BashWindowText(table, row.text, row.fills), row.expected);
  }
  // The comment and the function hold no texts.
  std::vector<std::string> names;
  // The expected names are in alphabetical order, which the table's iteration must give.
  // NOT_A_TEXT from the comment and the function's local text must be absent.
  for (const auto& [name, text] : texts) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"BACKSLASH", "EMPTY", "ONE_FILL", "PLAIN", "QUOTE", "TRAILING_BLANK",
                                             "TWO_FILLS"}));
}

TEST_F(WindowTextsTest, FailsLoudlyOnAnUnknownNameOrFillsThatDoNotPair) {
  const WindowTextTable texts = ParseWindowTexts(kSmallTable);
  struct Row {
    const char* name;
    const char* text;
    std::vector<std::string_view> fills;
    const char* said;  // part of the message
  } rows[] = {
      {"an unknown name", "NO_SUCH_TEXT", {}, "no window text named NO_SUCH_TEXT"},
      {"a name in another letter case", "plain", {}, "no window text named plain"},
      {"a name only in a comment", "NOT_A_TEXT", {}, "no window text named NOT_A_TEXT"},
      {"a {} left unfilled", "TWO_FILLS", {"C:\\Kestu"}, "TWO_FILLS has more {}"},
      {"a fill with no {} for it", "PLAIN", {"C:\\Kestu"}, "PLAIN has fewer {}"},
  };
  // Every row must throw a runtime_error whose message contains the row's text. Returning normally
  // is recorded as a failure. Names are matched in their exact letter case, so "plain" is not
  // found.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      FillWindowText(texts, row.text, row.fills);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(row.said), std::string::npos) << error.what();
    }
  }
}

TEST_F(WindowTextsTest, RefusesAssignmentsBashWouldReadOtherwise) {
  struct Row {
    const char* name;
    const char* line;
  } rows[] = {
      {"double quotes", "TEXT=\"Proceed?\"\n"},
      {"an unquoted word", "TEXT=Proceed\n"},
      {"a quote left open", "TEXT='Proceed?\n"},
      {"a second word", "TEXT='Proceed' 'with installation?'\n"},
      {"a dollar sign outside quotes", "TEXT='Path '$HOME\n"},
      {"a backslash that continues the line", "TEXT='Proceed'\\\n"},
      {"a carriage return after the text", "TEXT='Proceed?'\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      ParseWindowTexts(row.line);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("line 1"), std::string::npos) << error.what();
    }
  }
}

// Every text of window-texts.sh as bash holds it, and the first one filled.
TEST_F(WindowTextsTest, TheRealFileReadsAsBashReadsIt) {
  const WindowTextTable& texts = testing_support::WindowTexts();
  // The check fails at once on an empty table, so the loop below cannot pass having checked
  // nothing.
  ASSERT_FALSE(texts.empty());
  // The table file is empty, so bash knows only the names that the real file defines.
  const fs::path none = WriteTable("");
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    EXPECT_EQ(BashWindowText(none, name, {}), text) << "window_text with no fill prints the text as it stands";
  }
  // The one filled case, TRANSFER_CAPTION with a single fill, read through both the C++ reader and
  // bash.
  EXPECT_EQ(testing_support::WindowText("TRANSFER_CAPTION", "C:\\Kestu"),
            BashWindowText(none, "TRANSFER_CAPTION", {"C:\\Kestu"}));
}

}  // namespace
}  // namespace testing_installer
