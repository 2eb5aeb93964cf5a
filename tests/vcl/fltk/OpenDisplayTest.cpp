// Why there is no display, said in one line whatever DISPLAY holds.
#include "platform/vcl/fltk/FltkBackend.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ScopedVariable.h"

namespace {

using vcl::fltk::OpenDisplay;

TEST(OpenDisplayTest, NamesTheDisplayOnOneLineWithItsControlCharactersEscaped) {
  const struct {
    const char* name;
    const char* display;
    const char* shown;  // the name as the message quotes it
  } rows[] = {
      {"a newline", ":9999\nsecond line", ":9999\\nsecond line"},
      {"a carriage return, a tab and an escape", "\r\t\x1b[2J", "\\x0d\\x09\\x1b[2J"},
      {"delete", "host\x7f:0", "host\\x7f:0"},
      {"bytes of another script are no control characters", "h\xc3\xb4te:0", "h\xc3\xb4te:0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Sets DISPLAY to the row's value, which names a display that cannot be opened.
    const testing_support::ScopedVariable display("DISPLAY", row.display);
    const std::string problem = OpenDisplay();
    // The rows show a newline shown as \n, other control bytes and DEL as \x with two lowercase
    // hex digits, and bytes above 0x7F left as they are. The "[2J" after the escape stays, since
    // those characters are printable.
    EXPECT_EQ(problem, std::string("the X display \"") + row.shown +
                           "\" that DISPLAY names cannot be opened (no X server answers there, or it refuses this user)");
    // Checks directly that no raw control byte reaches the message.
    EXPECT_EQ(problem.find_first_of("\n\r\t\x1b\x7f"), std::string::npos);
  }
}

}  // namespace
